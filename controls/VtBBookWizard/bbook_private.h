#pragma once
// Shared by the control's sources: where its procedures report a trapped failure.

#include "controls/VtBBookWizard/bbook_wizard.h"

#include "runtime/trap.h"

namespace vt::bbookwizard {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmBriefingBookWizardCtrl", owner}; }

// The per-user switch of the welcome step.
inline constexpr const char* kDefaultsKey = "Software\\Vantrel\\Defaults";
inline constexpr const char* kShowWelcomeValue = "ShowBookWizardStep1";

}  // namespace vt::bbookwizard
