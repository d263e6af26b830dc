#pragma once
// Shared by the wizard's sources: the error path, the registry values and the message styles.

#include "controls/VtDataEntry/data_entry.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"

namespace vt::dataentry {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmDataEntryCtrl", owner}; }

inline const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");
inline const QString kPreferencesKey = QStringLiteral("Software\\Vantrel\\Preferences");
inline const QString kShowWelcomeValue = QStringLiteral("ShowDataEntryWizardStep1");

// Message box styles: system-modal and brought to the foreground, with or without an icon.
constexpr int kPlain = ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
constexpr int kRefusal = kPlain + ui::vbExclamation;
constexpr int kNotice = kPlain + ui::vbInformation;
constexpr int kQuestion = ui::vbYesNo + ui::vbInformation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;

// Line break within a message.
inline const QString kNewLine = QStringLiteral("\r\n");

// The ProgIDs of the hosted controls.
inline const QString kStoreListProgId = QStringLiteral("VmStoreLoad.VmStoreLoadCtrl");
inline const QString kDimEditProgId = QStringLiteral("VmDimEdit.VmDimEditCtrl");
inline const QString kMemberTreeProgId = QStringLiteral("KDimTreeCtrl.KDimTree");

// The provider the cube builder uses.
inline const QString kBuildProvider = QStringLiteral("MSOLAP.2");

}  // namespace vt::dataentry
