#pragma once
// The events an application raised and the values set of its ScreenUpdating, StatusBar, Cursor,
// DisplayAlerts and Calculation, recorded for the tests (sheet/events.h: eventRaised), one record
// per application, off until a test turns it on; the first record adds the recording to the test
// programs' watcher (runtime/testing/watch_hub.h).
//
//   sheet::eventRecord(*app).setEnabled(true);
//   ... the person's actions ...
//   EXPECT_EQ(sheet::eventRecord(*app).lines("Application"), QStringList({"Application.SheetChange(Sheet1, $B$2)"}));
//   EXPECT_EQ(sheet::eventRecord(*app).history("ScreenUpdating"), QStringList({"False", "True"}));

#include "sheet/events.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace vt::sheet {

class EventRecord {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    const std::vector<LoggedEvent>& events() const { return events_; }
    // The texts of the recorded events, optionally only those of one source.
    QStringList lines(const QString& source = QString()) const;
    // Every value set while recording, in order.
    QStringList history(const QString& setting) const { return history_.value(setting); }
    // The application's contained failures of event handlers.
    const QStringList& failures() const;
    // Forgets the events, the values and the application's failures.
    void clear();

private:
    friend class EventRecording;
    friend EventRecord& eventRecord(Application& app);
    Application* app_ = nullptr;
    bool enabled_ = false;
    std::vector<LoggedEvent> events_;
    QHash<QString, QStringList> history_;
};

EventRecord& eventRecord(Application& app);

}  // namespace vt::sheet
