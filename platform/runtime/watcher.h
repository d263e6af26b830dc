#pragma once
// The one place where the program lets its tests watch it at work or make it fail on purpose: every
// point at which the program tells of its work is a member of Watcher below, and the program calls
// it through watcher(), which is null in every program a person runs. Nothing of the program
// installs a watcher; the test programs do (runtime/testing/watch_hub.h), and the test libraries
// add their parts to it. A point costs the program one test of a null pointer.
//
// A point that may fail says so: the watcher raises an error there, which the operation meets as
// any failure at that place. No point changes what the program does otherwise.
//
// The layers above the runtime tell of their work through their own small functions, which forward
// here (runtime/passing_points.h, ui/shown.h, olap/k_metadata.h: memberSetRead, sheet/events.h:
// recordsEvents, eventRaised, settingSet); the application store and pivot tables call watcher()
// themselves.

class QString;
class QWidget;

namespace vt {

namespace olap {
enum class MemberSetRead;
}
namespace storehooks {
struct StoreCall;
}
namespace sheet {
class Application;
struct LoggedEvent;
}  // namespace sheet

class Watcher {
public:
    virtual ~Watcher() = default;

    // ---- runtime
    // A named point of an operation that must leave its files whole wherever it stops or fails (a
    // data entry commit, a load into a cube, each operation of the database layer). May fail.
    virtual void passPoint(const char* operation, const QString& point) {}

    // ---- ui
    // A form or a prompt's dialog has been shown (or reshaped) in front of the person.
    virtual void windowShown(QWidget* window) {}

    // ---- olap
    // A member set was read from an open cube (KLevel::members, KMember::children).
    virtual void memberSetRead(olap::MemberSetRead which) {}

    // ---- appstore
    // An operation of the application store is called, with its arguments, before it touches
    // anything. May fail.
    virtual void storeCalling(const storehooks::StoreCall& call) {}

    // ---- sheet: pivot tables
    // A pivot table opened its cube (to draw, or to read its fields).
    virtual void pivotCubeOpened() {}
    // CreatePivotTable is about to make a table. May fail.
    virtual void pivotTableCreating() {}
    // A table's Format is about to apply. May fail.
    virtual void pivotFormatting() {}
    // A text is about to be resolved as a member name of a pivot field (Drilled, Hidden,
    // HiddenItemsList), whether the table then takes it or refuses it.
    virtual void pivotMemberNamed(const QString& name) {}

    // ---- sheet: the application's events and settings
    // Whether the application's events and settings are to be told below (putting them into words
    // costs the program something, so it asks first).
    virtual bool recordsEvents(const sheet::Application& app) const { return false; }
    // An event the application raised, after its handlers ran.
    virtual void eventRaised(sheet::Application& app, const sheet::LoggedEvent& event) {}
    // A value set of ScreenUpdating, StatusBar, Cursor, DisplayAlerts or Calculation.
    virtual void settingSet(sheet::Application& app, const QString& setting, const QString& value) {}
};

// The watcher in place: none (nullptr) in the program.
Watcher* watcher();
// Puts a watcher in place (not owned); nullptr takes it away. Only test programs call it.
void setWatcher(Watcher* w);

}  // namespace vt
