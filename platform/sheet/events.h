#pragma once
// Events. Code receives events the way the old platform's event variables did: a handler object
// implements one of the sink interfaces below and holds the source in a WithEvents variable.
// Assigning the variable subscribes, assigning nullptr unsubscribes. Several variables may hold
// one source; each receives every event, in the order they subscribed, and one unsubscribed in
// the middle of a dispatch receives nothing more. An exception thrown by a handler is contained:
// it is recorded in the application's event log and the next handler still runs.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vt::sheet {

class Application;
class Sheet;
class Workbook;
class Range;
class CommandBarControl;
using SheetRef = std::shared_ptr<Sheet>;
using WorkbookRef = std::shared_ptr<Workbook>;
using RangeRef = std::shared_ptr<Range>;
using ControlRef = std::shared_ptr<CommandBarControl>;

class ApplicationEvents {
public:
    virtual ~ApplicationEvents() = default;
    virtual void SheetActivate(const SheetRef& Sh) {}
    virtual void SheetDeactivate(const SheetRef& Sh) {}
    virtual void SheetChange(const SheetRef& Sh, const RangeRef& Target) {}
    virtual void SheetSelectionChange(const SheetRef& Sh, const RangeRef& Target) {}
    virtual void SheetBeforeDoubleClick(const SheetRef& Sh, const RangeRef& Target, bool& Cancel) {}
    virtual void WorkbookActivate(const WorkbookRef& Wb) {}
    virtual void WorkbookDeactivate(const WorkbookRef& Wb) {}
    virtual void WorkbookOpen(const WorkbookRef& Wb) {}
    virtual void WorkbookBeforeClose(const WorkbookRef& Wb, bool& Cancel) {}
    virtual void WorkbookBeforeSave(const WorkbookRef& Wb, bool SaveAsUI, bool& Cancel) {}
};

class WorkbookEvents {
public:
    virtual ~WorkbookEvents() = default;
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void BeforeClose(bool& Cancel) {}
    virtual void BeforeSave(bool SaveAsUI, bool& Cancel) {}
    virtual void SheetActivate(const SheetRef& Sh) {}
    virtual void SheetDeactivate(const SheetRef& Sh) {}
    virtual void SheetChange(const SheetRef& Sh, const RangeRef& Target) {}
    virtual void SheetSelectionChange(const SheetRef& Sh, const RangeRef& Target) {}
    virtual void SheetBeforeDoubleClick(const SheetRef& Sh, const RangeRef& Target, bool& Cancel) {}
};

class WorksheetEvents {
public:
    virtual ~WorksheetEvents() = default;
    virtual void Activate() {}
    virtual void Deactivate() {}
    virtual void Change(const RangeRef& Target) {}
    virtual void SelectionChange(const RangeRef& Target) {}
    virtual void BeforeDoubleClick(const RangeRef& Target, bool& Cancel) {}
};

class CommandBarButtonEvents {
public:
    virtual ~CommandBarButtonEvents() = default;
    virtual void Click(const ControlRef& Ctrl, bool& CancelDefault) {}
};

// The subscribers of one source.
template <class Sink>
class EventSource {
public:
    struct Entry {
        Sink* sink;
        bool active = true;
    };
    using Token = std::shared_ptr<Entry>;

    Token subscribe(Sink* sink) {
        auto e = std::make_shared<Entry>(Entry{sink});
        entries_.push_back(e);
        return e;
    }
    void unsubscribe(const Token& t) {
        if (!t) return;
        t->active = false;
        std::erase(entries_, t);
    }
    bool empty() const { return entries_.empty(); }
    // Calls f for each subscriber still subscribed; failures go to onFailure.
    void dispatch(const std::function<void(Sink&)>& f, const std::function<void(const QString&)>& onFailure) const {
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (!e->active) continue;
            try {
                f(*e->sink);
            } catch (const std::exception& ex) {
                onFailure(QString::fromUtf8(ex.what()));
            } catch (...) {
                onFailure(QStringLiteral("unknown failure"));
            }
        }
    }

private:
    std::vector<Token> entries_;
};

// An event variable: holds a source object and subscribes its owner to it.
//   class Handler : public WorksheetEvents { WithEvents<Worksheet> sheet{this}; ... };
//   handler.sheet = someSheet;   // subscribes
//   handler.sheet = nullptr;     // unsubscribes
template <class Source>
class WithEvents {
public:
    using Sink = typename Source::Sink;
    explicit WithEvents(Sink* owner) : owner_(owner) {}
    WithEvents(const WithEvents&) = delete;
    WithEvents& operator=(const WithEvents&) = delete;
    ~WithEvents() { reset(); }

    WithEvents& operator=(std::shared_ptr<Source> source) {
        reset();
        source_ = std::move(source);
        if (source_) token_ = source_->events().subscribe(owner_);
        return *this;
    }
    WithEvents& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    Source* operator->() const { return source_.get(); }
    const std::shared_ptr<Source>& get() const { return source_; }
    explicit operator bool() const { return static_cast<bool>(source_); }

private:
    void reset() {
        if (source_) source_->events().unsubscribe(token_);
        token_.reset();
        source_.reset();
    }
    Sink* owner_;
    std::shared_ptr<Source> source_;
    typename EventSource<Sink>::Token token_;
};

// An event raised, as the application tells of it (eventRaised below).
struct LoggedEvent {
    QString source;     // "Application", a workbook name, "Book1!Sheet1", a control caption
    QString name;       // "SheetChange", "BeforeClose", ...
    QStringList args;   // sheet and workbook names, addresses, SaveAsUI
    bool cancel = false;  // Cancel (or CancelDefault) after the handlers
    QString text() const;  // "Application.SheetChange(Sheet1, $A$1)", with " Cancel" when set
};

// The failures thrown by event handlers and contained, the most recent 1000.
class EventLog {
public:
    void addFailure(const QString& where, const QString& what) {
        if (failures_.size() >= 1000) failures_.removeFirst();
        failures_ << where + QStringLiteral(": ") + what;
    }
    const QStringList& failures() const { return failures_; }
    void clear() { failures_.clear(); }

private:
    QStringList failures_;
};

// Each event an application raises, and each value set of its ScreenUpdating, StatusBar, Cursor,
// DisplayAlerts and Calculation, is told here while someone records them: the tests' watcher
// (runtime/watcher.h; the program has none, so recordsEvents answers false and nothing is put into
// words).
bool recordsEvents(const Application& app);
void eventRaised(Application& app, const LoggedEvent& event);
void settingSet(Application& app, const QString& setting, const QString& value);

}  // namespace vt::sheet
