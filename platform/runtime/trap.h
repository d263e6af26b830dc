#pragma once
// The error trap and its variants. A trapped procedure runs its body; when the body fails (a
// VtError, or any other std::exception taken as one), the trap hands the module name, the
// procedure's declaration and the error's description, number, source and last system error to the
// deliverable's report form, closes the owner window (a form itself, a user control its host
// form), shows the report (modal when the modeless show fails with 401) and sets `errorShown`.
// Then the procedure ends normally and its caller carries on; a function returns what its result
// held at the failure, its empty value when it was never set.
//
// A site names where procedures live: the deliverable, the module's file name and the owner
// window (none for classes and plain modules).
//
//   // a class method that returns a value: the result so far is returned after a failure
//   Dimension* Cube::addDimension(const QString& name) {
//       return vt::trapResult<Dimension*>({deliverable(), "Cube.cls"},
//           "Public Function addDimension(aName As String) As Dimension", [&](Dimension*& result) {
//               ...
//               result = dim;
//           });
//   }
//
//   // an event handler of a form (the form implements ClosableOwner through the ui layer)
//   void frmWizard::butNext_Click() {
//       vt::trap({deliverable(), "frmWizard.frm", this}, "Private Sub butNext_Click()", [&] { ... });
//   }
//
//   // one statement whose failure is passed over
//   vt::ignoreErrors([&] { vt::deleteFile(zipPath); });
//   if (auto failed = vt::ignoreErrors([&] { list.setPath(folder); })) { ... failed->number() ... }
//
//   // a silent trap: from here on a failure ends the procedure without a report
//   vt::silentTrap([&] { ... });
//
//   // a local handler for one region: its own message, recovery or result
//   vt::onError([&] { ... }, [&](const vt::VtError& e) { result = false; });

#include "runtime/deliverable.h"
#include "runtime/error.h"

#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace vt {

struct TrapSite {
    DeliverableContext& context;
    const char* moduleName;
    ClosableOwner* owner = nullptr;
};

// The error a failure of the body stands for: a VtError as it is; out of memory as error 7; any
// other std::exception as error 51 "Internal error" with its text.
VtError errorFromCurrentException();

namespace detail {
template <class Body>
std::optional<VtError> run(Body& body) {
    try {
        body();
    } catch (const VtError& e) {
        return e;
    } catch (const std::exception&) {
        return errorFromCurrentException();
    }
    return std::nullopt;
}
}  // namespace detail

// A trapped procedure. Answers true when the body completed, false after a trapped failure.
template <class Body>
bool trap(const TrapSite& site, const char* procedure, Body&& body) {
    ProjectScope scope(site.context);
    std::optional<VtError> failure = detail::run(body);
    if (!failure) return true;
    site.context.runTrap(*failure, site.moduleName, procedure, site.owner);
    return false;
}

// A trapped function: the body fills `result`; after a failure the result as it stood is returned.
template <class R, class Body>
R trapResult(const TrapSite& site, const char* procedure, Body&& body) {
    R result{};
    trap(site, procedure, [&] { body(result); });
    return result;
}

// One call with errors ignored: the error, when the call failed.
template <class Body>
std::optional<VtError> ignoreErrors(Body&& body) {
    return detail::run(body);
}

// A silent trap: a failure ends the body without a report. Answers true when the body completed.
template <class Body>
bool silentTrap(Body&& body) {
    return !detail::run(body).has_value();
}

// A local handler: a failure of the body goes to the handler (which may raise again to pass it on).
template <class Body, class Handler>
void onError(Body&& body, Handler&& handler) {
    if (std::optional<VtError> failure = detail::run(body)) handler(*failure);
}

}  // namespace vt
