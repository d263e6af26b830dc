/*
 * Lets many parts listen where only one watcher can be in place. addWatcher lists the part and
 * installs the hub, whose overrides then repeat each call to the listed parts. The list holds
 * plain pointers, so a part must be removed before it is destroyed. Removing the last part leaves
 * the hub installed with nobody to tell.
 */
#include "runtime/testing/watch_hub.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace vt::testkit {
namespace {

// Tells each part in the order they came; a copy of the list, as a part may take itself away.
class Hub : public Watcher {
public:
    std::vector<Watcher*> parts;

    void passPoint(const char* operation, const QString& point) override {
        // The copy lasts for the whole loop: a part added meanwhile hears only the next point, and
        // one removed meanwhile still hears this one.
        for (Watcher* p : std::vector(parts)) p->passPoint(operation, point);
    }
    void windowShown(QWidget* window) override {
        for (Watcher* p : std::vector(parts)) p->windowShown(window);
    }
    void memberSetRead(olap::MemberSetRead which) override {
        for (Watcher* p : std::vector(parts)) p->memberSetRead(which);
    }
    void storeCalling(const storehooks::StoreCall& call) override {
        for (Watcher* p : std::vector(parts)) p->storeCalling(call);
    }
    void pivotCubeOpened() override {
        for (Watcher* p : std::vector(parts)) p->pivotCubeOpened();
    }
    void pivotTableCreating() override {
        for (Watcher* p : std::vector(parts)) p->pivotTableCreating();
    }
    void pivotFormatting() override {
        for (Watcher* p : std::vector(parts)) p->pivotFormatting();
    }
    void pivotMemberNamed(const QString& name) override {
        for (Watcher* p : std::vector(parts)) p->pivotMemberNamed(name);
    }
    bool recordsEvents(const sheet::Application& app) const override {
        // One part that records is enough for a yes, and eventRaised then tells all parts,
        // including those that answered no. This goes through the list itself, so a part must not
        // add or remove parts while answering.
        return std::any_of(parts.begin(), parts.end(), [&](const Watcher* p) { return p->recordsEvents(app); });
    }
    void eventRaised(sheet::Application& app, const sheet::LoggedEvent& event) override {
        for (Watcher* p : std::vector(parts)) p->eventRaised(app, event);
    }
    void settingSet(sheet::Application& app, const QString& setting, const QString& value) override {
        for (Watcher* p : std::vector(parts)) p->settingSet(app, setting, value);
    }
};

// Never destroyed: a point passed while the program ends still finds it.
Hub& hub() {
    static Hub* h = new Hub;
    return *h;
}

}  // namespace

void addWatcher(Watcher* part) {
    Hub& h = hub();
    if (std::find(h.parts.begin(), h.parts.end(), part) == h.parts.end()) h.parts.push_back(part);
    // Done even for a part already listed, which brings the hub back if another watcher was set
    // since.
    setWatcher(&h);
}

// A part that is not listed is ignored.
void removeWatcher(Watcher* part) { std::erase(hub().parts, part); }

}  // namespace vt::testkit
