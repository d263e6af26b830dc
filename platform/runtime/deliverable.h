#pragma once
// The per-deliverable context: one object per deliverable (library or program) holding what the
// old platform kept once per library: its project name and version texts, the error report slot
// and the `errorShown` flag of the error trap (trap.h), and the library's own singletons.
//
// A deliverable gets its context from CMake, in its CMakeLists.txt:
//
//   vt_deliverable_context(VtSupport NAMESPACE vt::model PROJECT VtSupport
//                          PRODUCT "Vantrel Tessivo" COPYRIGHT "..." VERSION 1.2.3)
//
// which defines `vt::DeliverableContext& vt::model::deliverable()` (created on first use, build
// date and time stamped when the deliverable is linked). The deliverable declares that function in one of its headers:
//
//   namespace vt::model { vt::DeliverableContext& deliverable(); }
//
// and uses it:
//
//   void frmHost::Form_Activate() {
//       if (deliverable().skipActivation()) return;     // the activation rule of the trap
//       ...
//   }
//   auto& tip = deliverable().singleton<HotTipState>();  // "once per library" state
//
// The common library gives every deliverable its error report form with setReporterProvider().

#include "runtime/error.h"

#include <QString>
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>

namespace vt {

struct DeliverableInfo {
    QString projectName;   // source of old-runtime errors; default message title
    QString productName;
    QString copyright;
    int major = 0;
    int minor = 0;
    int revision = 0;
    QString buildDate;     // "dd/mm/yyyy hh:mm:ss"
};

// The receiver of a trapped failure: the deliverable's error report form. The trap hands it the six
// facts in this order, then asks it to show itself modeless; when that raises error 401 (a modal
// window is up) it asks for the modal show instead.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void setErrModName(const QString& moduleName) = 0;
    virtual void setErrProcName(const QString& procedure) = 0;
    virtual void setVtErrDescription(const QString& description) = 0;
    virtual void setVtErrNumber(int32_t number) = 0;
    virtual void setVtErrSource(const QString& source) = 0;
    virtual void setVtErrLastDllError(int32_t lastDllError) = 0;
    virtual void showModeless() = 0;  // raises VtError 401 when a modal window prevents it
    virtual void showModal() = 0;
};

// The window a trapped procedure belongs to, closed by the trap before the report shows: a form
// unloads itself, a user control unloads the form that hosts it. Classes and plain modules have no
// owner. The ui layer implements it for forms and user controls.
class ClosableOwner {
public:
    virtual ~ClosableOwner() = default;
    virtual void closeAfterError() = 0;
};

// What the last trap of a deliverable handed over (for tests and diagnostics).
struct TrapRecord {
    QString moduleName;
    QString procedure;
    QString description;
    int32_t number = 0;
    QString source;
    int32_t lastDllError = 0;
};

class DeliverableContext {
public:
    explicit DeliverableContext(DeliverableInfo info);
    ~DeliverableContext();
    DeliverableContext(const DeliverableContext&) = delete;
    DeliverableContext& operator=(const DeliverableContext&) = delete;

    const DeliverableInfo& info() const { return info_; }
    const QString& projectName() const { return info_.projectName; }
    // "major.minor.revision"
    QString versionText() const;

    // The error trap's flag: set by every trap, cleared by the next form activation.
    bool errorShown() const { return errorShown_; }
    void setErrorShown(bool shown) { errorShown_ = shown; }
    // The activation rule: when errorShown is set, clears it and answers true (the handler does
    // nothing else); otherwise answers false.
    bool skipActivation();

    // The reporter slot: a function that gives the deliverable's report form, creating it when
    // none exists yet. Without a provider (or when it gives none) a trap writes the six facts to
    // the log and goes on with the other steps.
    void setReporterProvider(std::function<ErrorReporter*()> provider);
    ErrorReporter* reporter() const;

    // A per-library singleton of type T, default-constructed on first use.
    template <class T>
    T& singleton() {
        auto it = singletons_.find(std::type_index(typeid(T)));
        if (it == singletons_.end())
            it = singletons_.emplace(std::type_index(typeid(T)), std::make_any<std::shared_ptr<T>>(std::make_shared<T>())).first;
        return *std::any_cast<std::shared_ptr<T>&>(it->second);
    }

    // The trap protocol for one failure (trap.h calls it): the six facts to the reporter, the owner
    // closed, the report shown (modal when the modeless show raises 401), errorShown set. A wait
    // the person cancelled (err::UserInterrupt) is no failure: the procedure ends without any of it.
    void runTrap(const VtError& error, const char* moduleName, const char* procedure, ClosableOwner* owner);

    int trapCount() const { return trapCount_; }
    const std::optional<TrapRecord>& lastTrap() const { return lastTrap_; }

    // Drops the singletons of every context; the program calls it before its application object
    // goes away, so that singletons holding windows are gone while the toolkit still runs.
    static void releaseAllSingletons();
    // Every live context.
    static void forEach(const std::function<void(DeliverableContext&)>& f);

private:
    // Drops this context's singletons.
    void releaseSingletons();
    // Brings a library back to its state when fresh: errorShown cleared, singletons dropped, trap
    // records cleared; the reporter provider stays. Defined by the test kit, which does it between
    // tests (runtime/testing/fresh_start.h).
    friend void freshStart(DeliverableContext& context);

    DeliverableInfo info_;
    bool errorShown_ = false;
    std::function<ErrorReporter*()> reporterProvider_;
    std::map<std::type_index, std::any> singletons_;
    int trapCount_ = 0;
    std::optional<TrapRecord> lastTrap_;
};

// While alive, old-runtime errors carry the deliverable's project name as their source. The trap
// sets one up around every trapped procedure; entry points without a trap can set one up
// themselves.
class ProjectScope {
public:
    explicit ProjectScope(const DeliverableContext& context);
    ~ProjectScope();
    ProjectScope(const ProjectScope&) = delete;
    ProjectScope& operator=(const ProjectScope&) = delete;

private:
    QString previous_;
};

}  // namespace vt
