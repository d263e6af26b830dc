/*
 * Moves settings between registry values under HKCU and the controls of a tabbed dialog. Form_Load
 * and butClose_Click mirror each other, so a setting added to one needs its counterpart in the
 * other. Switches go through readFlag and writeFlag, and the menu items share one loop that forms
 * the value names from the index. The autosave interval is kept in seconds in the registry but in
 * minutes on the form. The administration tab is guarded at the moment it is selected, by way of
 * askPassword.
 */
#include "addin/frm_preferences.h"

#include "addin/admin_password.h"
#include "addin/frm_password.h"
#include "addin/menu_access.h"
#include "addin/product_picture.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

#include <algorithm>

namespace vt::vtmain {

namespace {

const QString kHKCU = QStringLiteral("HKCU");
// Counts from 0 and must match the page that build() fills with the menu rows.
constexpr int kAdministrationTab = 2;

// Serves both the New and the Open frame through i % 6. The position decides which stored flags a
// row shows, so reordering the names would attach them to the flags of other items.
const char* const kMenuNames[6] = {"Cube Wizard",  "Data Entry Worksheet",    "Data Loading Profile",
                                   "PivotTable Wizard", "Formatted Report Wizard", "Briefing Book Wizard"};

// butWiz_Click writes the same value under each name, so the order has no effect.
const char* const kSplashValues[6] = {"ShowCubeWizardStep1",  "ShowDataEntryWizardStep1", "ShowDataLoadingWizardStep1",
                                      "ShowPivotWizardStep1", "ShowBookWizardStep1",      "ShowReportWizardStep1"};

// Two passages of an information text, the second pushed to a new line by a run of blanks.
QString passages(const char* first, int blanks, const char* second) {
    // The line break comes from word wrapping alone, so the label must have it turned on, and the
    // number of blanks depends on the label's width and text.
    return QString::fromLatin1(first) + QString(blanks, u' ') + QString::fromLatin1(second);
}

// Any number other than zero counts as on, both the -1 from writeFlag and a 1. Empty, non-numeric
// and zero values read as off, which is why the return code is not tested.
bool readFlag(const QString& key, const QString& name) {
    Variant v;
    common::fReadValue(kHKCU, key, name, QStringLiteral("D"), false, v);
    return !v.isEmpty() && v.isNumeric() && v.toDouble() != 0;
}

void writeFlag(const QString& key, const QString& name, bool on) {
    // On is stored as -1, the numeric value of True in Visual Basic.
    common::fWriteValue(kHKCU, key, name, QStringLiteral("D"), Variant(int32_t(on ? -1 : 0)));
}

}  // namespace

void frmPreferences::build() {
    setCaption(QStringLiteral("Vantrel Tessivo Preferences"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(7440, 5400);

    add(SSTab1, {120, 120, 7200, 4680});
    SSTab1->setTabs(4);
    SSTab1->setTabCaption(0, QStringLiteral("Cube Editor"));
    SSTab1->setTabCaption(1, QStringLiteral("Quillfold"));
    SSTab1->setTabCaption(2, QStringLiteral("&Menu Administration"));
    SSTab1->setTabCaption(3, QStringLiteral("General"));
    const QImage picture = productPicture();

    // Cube Editor
    ui::TabPage* page = SSTab1->page(0);
    add(Image1, {240, 600, 480, 720}, page)->setPicture(picture);
    add(Label3, {960, 600, 5520, 1200}, page)
        ->setCaption(passages("The autosave functionality will protect your cube from any application errors.", 62,
                              "Please set the interval in minutes to change how often the cube will be saved."));
    Label3->setWordWrap(true);
    add(Frame1, {240, 2040, 6240, 1560}, page);
    add(chkAutoSave, {240, 360, 4200, 255}, Frame1)->setCaption(QStringLiteral("Enable Autosave in Cube Wizard"));
    add(Label1, 1, {240, 840, 2040, 255}, Frame1)->setCaption(QStringLiteral("Frequency (Minutes)"));
    add(lblFreq, {2400, 840, 480, 255}, Frame1)->setCaption(QStringLiteral("1"));
    add(UpDown1, {2880, 780, 255, 375}, Frame1);
    UpDown1->setMin(1);
    UpDown1->setMax(60);
    // The up-down writes its value into the label's caption, so no handler is needed to show the
    // minutes.
    UpDown1->setBuddy(lblFreq, QStringLiteral("Caption"));
    UpDown1->setValue(1);

    // Quillfold
    page = SSTab1->page(1);
    add(Image2, {240, 600, 480, 720}, page)->setPicture(picture);
    add(Label4, {960, 600, 5520, 1560}, page)
        ->setCaption(passages("Checking this option will not load the quillfold module until it is required.", 76,
                              "If this option is left unchecked, the quillfold module must be enabled via Tools|Add-Ins..  "
                              "This will load the quillfold module every time Excel starts."));
    Label4->setWordWrap(true);
    add(chkLoad, {960, 2400, 5520, 255}, page)->setCaption(QStringLiteral("Load and unload Report Wizard on demand"));

    // Menu Administration: rows of a name, a "Display" box and an "Access" box per menu item.
    page = SSTab1->page(2);
    add(fraNew, 0, {120, 480, 3420, 2400}, page)->setCaption(QStringLiteral("New"));
    add(fraNew, 1, {3660, 480, 3420, 2400}, page)->setCaption(QStringLiteral("Open"));
    add(Frame2, {120, 3000, 3420, 1080}, page)->setCaption(QStringLiteral("Administration"));
    ui::Frame* headings[3] = {fraNew(0), fraNew(1), Frame2};
    // Index 1 of Label1 is already taken by the frequency label, so the "Display" headings use 0,
    // 2 and 3.
    const int displayLabel[3] = {0, 2, 3};
    for (int f = 0; f < 3; ++f) {
        add(Label1, displayLabel[f], {2280, 240, 600, 255}, headings[f])->setCaption(QStringLiteral("Display"));
        add(Label2, f, {2880, 240, 540, 255}, headings[f])->setCaption(QStringLiteral("Access"));
    }
    for (int i = 0; i < kMenuItemCount; ++i) {
        // Items 0 to 5 belong to New, 6 to 11 to Open, and 12 stands alone under Administration.
        ui::Frame* frame = i < 6 ? fraNew(0) : i < 12 ? fraNew(1) : Frame2.get();
        const int row = i < 12 ? i % 6 : 0;
        // Item 8 lands in the Open frame on row 2 at 540 + 2 * 300 = 1140 and is named "Data
        // Loading Profile". The last row starts at 2040 and still fits the frame's height of 2400.
        const int top = 540 + row * 300;
        const QString name = i < 12 ? QString::fromLatin1(kMenuNames[i % 6]) : QStringLiteral("Organize");
        add(lblMenuName, i, {120, top, 2160, 255}, frame)->setCaption(name);
        add(chkDisplay, i, {2400, top, 255, 255}, frame);
        add(chkAccess, i, {3000, top, 255, 255}, frame);
    }
    add(butPassword, {3660, 3360, 1560, 375}, page)->setCaption(QStringLiteral("Set Password"));

    // General
    page = SSTab1->page(3);
    add(Image3, {240, 600, 480, 720}, page)->setPicture(picture);
    add(Label5, {960, 600, 5520, 1560}, page)
        ->setCaption(passages("By clicking on 'Reset Splash Screens' all the wizard splash screens will be shown.", 61,
                              "Use this option is you have previously selected 'Skip this screen in the future' on any "
                              "wizard, and you wish to see the splash screen again."));
    Label5->setWordWrap(true);
    add(butWiz, {960, 2400, 2280, 375}, page)->setCaption(QStringLiteral("Reset Splash Screens"));

    add(butClose, {4920, 4920, 1095, 375})->setCaption(QStringLiteral("Save"));
    add(butCancel, {6120, 4920, 1095, 375})->setCaption(QStringLiteral("Cancel"));

    // The index is captured by value, so each box reports its own number to the shared handler.
    chkDisplay.wire([this](ui::CheckBox* c, int i) { c->Click = [this, i] { chkDisplay_Click(i); }; });
    SSTab1->TabClick = [this](int16_t previous) { SSTab1_Click(previous); };
    butClose->Click = [this] { butClose_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    butWiz->Click = [this] { butWiz_Click(); };
    butPassword->Click = [this] { butPassword_Click(); };
}

void frmPreferences::Form_Load() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub Form_Load()", [&] {
        // Raises the window above the others without moving or resizing it; the zeros are ignored.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        chkAutoSave->setValue(readFlag(kPreferencesKey, QStringLiteral("AutosaveActive")) ? 1 : 0);

        Variant frequency;
        common::fReadValue(kHKCU, kPreferencesKey, QStringLiteral("AutosaveFrequency"), QStringLiteral("D"), 0, frequency);
        double seconds = frequency.isNumeric() ? frequency.toDouble() : 0;
        // A missing, non-numeric or zero interval becomes one minute. The clamp below limits the
        // result to between -60 and 3600 minutes before the conversion to an integer. For example,
        // 90 seconds is 1.5 and becomes 2, and 150 seconds is 2.5 and also becomes 2; a later save
        // then stores 120.
        if (seconds == 0) seconds = 60;
        // Minutes, halves to the even neighbour; the up-down keeps it within its range.
        UpDown1->setValue(Variant(std::clamp(seconds, -3600.0, 3600.0 * 60) / 60).toInt32());

        chkLoad->setValue(readFlag(kPreferencesKey, QStringLiteral("ReportOnDemand")) ? 1 : 0);
        for (int i = 0; i < kMenuItemCount; ++i) {
            chkDisplay(i)->setValue(readFlag(kMenuKey, QStringLiteral("display%1").arg(i)) ? 1 : 0);
            // Called directly so that the Access box is enabled or disabled to suit the loaded
            // value. It must run before the stored access flag is set, because it resets that box
            // to 0 when Display is off.
            chkDisplay_Click(i);
            chkAccess(i)->setValue(readFlag(kMenuKey, QStringLiteral("access%1").arg(i)) ? 1 : 0);
        }
    });
}

void frmPreferences::Form_Activate() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        if (shell().excelApp) shell().excelApp->setScreenUpdating(true);
    });
}

// Makes Access depend on Display. Clearing Display also clears Access, and ticking Display again
// enables the box but does not bring the earlier tick back.
void frmPreferences::chkDisplay_Click(int Index) {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub chkDisplay_Click(Index As Integer)", [&] {
        if (chkDisplay(Index)->value() == 1) {
            chkAccess(Index)->setEnabled(true);
        } else {
            chkAccess(Index)->setEnabled(false);
            chkAccess(Index)->setValue(0);
        }
    });
}

void frmPreferences::SSTab1_Click(int16_t PreviousTab) {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub SSTab1_Click(PreviousTab As Integer)", [&] {
        // The tab has already changed when this runs, so the current tab is tested, and a refused
        // entry has to move the user away again.
        if (SSTab1->tab() != kAdministrationTab) return;
        // As long as no password is set, the tab opens without a question.
        if (!adminPasswordSet()) return;
        // Cancel gives "", which is then checked like any other entry.
        const QString entered = askPassword(QStringLiteral("Administration Password"), QStringLiteral("Please enter password"));
        if (!adminPasswordMatches(entered)) {
            ui::MsgBox(QStringLiteral("Invalid Password"), ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                       QStringLiteral("Error"));
            // Should this raise TabClick again, the first test ends that call, since the tab is
            // then 0.
            SSTab1->setTab(0);
        }
    });
}

// Handler of the button captioned "Save". Minutes are turned back into seconds, so 5 is stored as
// 300; the up-down's range of 1 to 60 gives 60 to 3600.
void frmPreferences::butClose_Click() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub butClose_Click()", [&] {
        writeFlag(kPreferencesKey, QStringLiteral("AutosaveActive"), chkAutoSave->value() == 1);
        common::fWriteValue(kHKCU, kPreferencesKey, QStringLiteral("AutosaveFrequency"), QStringLiteral("D"),
                            Variant(int32_t(UpDown1->value() * 60)));
        writeFlag(kPreferencesKey, QStringLiteral("ReportOnDemand"), chkLoad->value() == 1);
        for (int i = 0; i < kMenuItemCount; ++i) {
            // Item 7 is stored as display7 and access7, the names Form_Load reads.
            writeFlag(kMenuKey, QStringLiteral("display%1").arg(i), chkDisplay(i)->value() == 1);
            writeFlag(kMenuKey, QStringLiteral("access%1").arg(i), chkAccess(i)->value() == 1);
        }
        // Runs after the writes, so that the new flags are already in the registry when the menus
        // are set.
        setMenus();
        unload();
    });
}

void frmPreferences::butCancel_Click() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub butCancel_Click()", [&] { unload(); });
}

void frmPreferences::butWiz_Click() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub butWiz_Click()", [&] {
        // These values are written as the text "True" with type "S", unlike the numeric flags, so
        // writeFlag does not fit here.
        for (const char* name : kSplashValues)
            common::fWriteValue(kHKCU, kDefaultsKey, QString::fromLatin1(name), QStringLiteral("S"), QStringLiteral("True"));
        ui::MsgBox(QStringLiteral("All Wizard Splash Screens have been restored"),
                   ui::vbInformation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Information"));
    });
}

void frmPreferences::butPassword_Click() {
    trap({deliverable(), "frmPreferences.frm", this}, "Private Sub butPassword_Click()", [&] {
        const QString first = askPassword(QStringLiteral("Password Change"), QStringLiteral("Please enter new password"));
        // Asked even if the first prompt was cancelled. The empty caption keeps the designed
        // "Password Change".
        const QString second = askPassword(QString(), QStringLiteral("Please confirm the new password"));
        const int style = ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
        // Inequality is tested before emptiness: "abc" followed by "" is reported as incorrect,
        // while two empty entries, such as two cancelled prompts, are reported as invalid. An
        // empty password therefore never reaches setAdminPassword here.
        if (first != second) {
            ui::MsgBox(QStringLiteral("Incorrect password.  Password not changed"), style, QStringLiteral("Error"));
        } else if (first.isEmpty()) {
            ui::MsgBox(QStringLiteral("Invalid password.  Password not changed"), style, QStringLiteral("Error"));
        } else {
            setAdminPassword(first);
        }
    });
}

}  // namespace vt::vtmain
