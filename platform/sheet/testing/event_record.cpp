/*
 * Keeps one event record per application and fills it from the test programs' watcher. eventRecord
 * creates a record on first request and registers the watcher; afterwards the watcher's callbacks
 * look the record up and append to it only while it is enabled. All of them share the map behind
 * records().
 */
#include "sheet/testing/event_record.h"

#include "runtime/testing/watch_hub.h"
#include "sheet/application.h"

#include <map>
#include <memory>

namespace vt::sheet {
namespace {

// The records, by application; one whose application is gone is dropped when another takes its
// place.
struct Entry {
    // Weak, so that a record does not keep its application alive.
    std::weak_ptr<Application> app;
    std::unique_ptr<EventRecord> record;
};
std::map<const Application*, Entry>& records() {
    static std::map<const Application*, Entry> all;
    return all;
}

EventRecord* existing(const Application& app) {
    auto it = records().find(&app);
    if (it == records().end()) return nullptr;
    // The map is keyed by address, and a new application may be given the address of a destroyed
    // one. The expired pointer reveals that, so the new one does not inherit old events.
    if (it->second.app.expired()) {
        records().erase(it);
        return nullptr;
    }
    return it->second.record.get();
}

}  // namespace

// The records' part of the test programs' watcher (events.h).
class EventRecording : public Watcher {
public:
    bool recordsEvents(const Application& app) const override {
        const EventRecord* r = existing(app);
        return r && r->enabled();
    }
    void eventRaised(Application& app, const LoggedEvent& event) override {
        EventRecord* r = existing(app);
        if (r && r->enabled_) r->events_.push_back(event);
    }
    void settingSet(Application& app, const QString& setting, const QString& value) override {
        EventRecord* r = existing(app);
        if (r && r->enabled_) r->history_[setting] << value;
    }
};

QStringList EventRecord::lines(const QString& source) const {
    QStringList out;
    // A null source selects every event; otherwise the source must match exactly.
    for (const LoggedEvent& e : events_)
        if (source.isNull() || e.source == source) out << e.text();
    return out;
}

const QStringList& EventRecord::failures() const { return app_->eventLog().failures(); }

// Leaves enabled_ as it was, so recording continues after a clear.
void EventRecord::clear() {
    events_.clear();
    history_.clear();
    app_->eventLog().clear();
}

EventRecord& eventRecord(Application& app) {
    static EventRecording* recording = new EventRecording;  // never destroyed, as the hub
    testkit::addWatcher(recording);
    if (EventRecord* r = existing(app)) return *r;
    // shared_from_this needs the application to be owned by a shared_ptr already.
    Entry entry{app.shared_from_this(), std::make_unique<EventRecord>()};
    entry.record->app_ = &app;
    // Moving the entry into the map moves only the pointer to the record, so this reference stays
    // valid.
    EventRecord& made = *entry.record;
    records()[&app] = std::move(entry);
    return made;
}

}  // namespace vt::sheet
