#include "runtime/deliverable.h"

#include "runtime/trap.h"

#include <QLoggingCategory>
#include <algorithm>
#include <vector>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcTrap, "vt.trap")

// Every live context. Never destroyed, so that contexts that are statics
// of their libraries can leave it in any order.
std::vector<DeliverableContext*>& contexts() {
    static auto* all = new std::vector<DeliverableContext*>();
    return *all;
}

// A step of the trap that fails is not handled further: it is logged and the next step runs.
template <class Step>
void step(const char* what, Step&& body) {
    if (auto failure = ignoreErrors(body))
        qCWarning(lcTrap) << "error trap:" << what << "failed:" << failure->number() << failure->description();
}

}  // namespace

VtError errorFromCurrentException() {
    try {
        throw;
    } catch (const VtError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return VtError(7);
    } catch (const std::exception& e) {
        return VtError(51, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return VtError(51);
    }
}

DeliverableContext::DeliverableContext(DeliverableInfo info) : info_(std::move(info)) { contexts().push_back(this); }

DeliverableContext::~DeliverableContext() {
    auto& all = contexts();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

QString DeliverableContext::versionText() const {
    return QStringLiteral("%1.%2.%3").arg(info_.major).arg(info_.minor).arg(info_.revision);
}

bool DeliverableContext::skipActivation() {
    if (!errorShown_) return false;
    errorShown_ = false;
    return true;
}

void DeliverableContext::setReporterProvider(std::function<ErrorReporter*()> provider) {
    reporterProvider_ = std::move(provider);
}

ErrorReporter* DeliverableContext::reporter() const { return reporterProvider_ ? reporterProvider_() : nullptr; }

void DeliverableContext::runTrap(const VtError& error, const char* moduleName, const char* procedure,
                                 ClosableOwner* owner) {
    // The person stopped a wait: nothing failed, the procedure just ends.
    if (error.number() == err::UserInterrupt) return;
    TrapRecord record{QString::fromUtf8(moduleName), QString::fromUtf8(procedure), error.description(),
                      error.number(),                error.source(),               error.lastDllError()};
    ++trapCount_;
    lastTrap_ = record;

    // 1. the deliverable's report form, created when none exists yet
    ErrorReporter* form = nullptr;
    step("obtaining the report form", [&] { form = reporter(); });

    // 2. the six facts, in this order
    step("handing over the error", [&] {
        if (!form) {
            qCWarning(lcTrap).noquote() << info_.projectName << record.moduleName << record.procedure << record.number
                                        << record.description << record.source << record.lastDllError;
            return;
        }
        form->setErrModName(record.moduleName);
        form->setErrProcName(record.procedure);
        form->setVtErrDescription(record.description);
        form->setVtErrNumber(record.number);
        form->setVtErrSource(record.source);
        form->setVtErrLastDllError(record.lastDllError);
    });

    // 3. close the failing window by the kind of the procedure's owner
    if (owner) step("closing the failing window", [&] { owner->closeAfterError(); });

    // 4. the pending error is cleared: it was caught. 5. show modeless, modal when that fails.
    if (form) {
        step("showing the report form", [&] {
            try {
                form->showModeless();
            } catch (const VtError& e) {
                if (e.number() != err::CantShowNonModal) throw;
                form->showModal();
            }
        });
    }

    // 6. the flag that the next activation of a form of this deliverable clears
    errorShown_ = true;
}

void DeliverableContext::releaseSingletons() {
    // Moved out first: a singleton's destructor may still reach this context.
    std::map<std::type_index, std::any> old = std::move(singletons_);
    singletons_.clear();
    old.clear();
}

void DeliverableContext::releaseAllSingletons() {
    for (DeliverableContext* c : contexts()) c->releaseSingletons();
}

void DeliverableContext::forEach(const std::function<void(DeliverableContext&)>& f) {
    for (DeliverableContext* c : contexts()) f(*c);
}

ProjectScope::ProjectScope(const DeliverableContext& context) : previous_(currentProjectName()) {
    setCurrentProjectName(context.projectName());
}

ProjectScope::~ProjectScope() { setCurrentProjectName(previous_); }

}  // namespace vt
