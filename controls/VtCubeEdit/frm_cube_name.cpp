/*
 * Lets the user type a cube name and closes only on an acceptable name or on Cancel. Both buttons
 * hide the form instead of unloading it, so that the text and the cancelled flag can still be read
 * afterwards. OK goes through validateCubeName, which shows a message for the first rule a name
 * breaks; Cancel skips the check and empties the box.
 */
#include "controls/VtCubeEdit/frm_cube_name.h"

#include "controls/VtCubeEdit/cube_edit_private.h"
#include "ui/windows.h"

namespace vt::cubeedit {
namespace {

const char* const kModule = "frmCubeName";
// The longest name accepted: 24 passes, 25 is refused. QString counts UTF-16 units, so a character
// outside the basic plane, such as an emoji, counts as two.
constexpr int kMaxLength = 24;

}  // namespace

void frmCubeName::build() {
    setCaption(QStringLiteral("New Cube"));
    setBorderStyle(ui::vbFixedDialog);
    // Without a control box there is no close button in the title bar, which leaves OK and Cancel
    // as the ways out.
    setControlBox(false);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    resizeClient(4095, 1080);
    add(Label1, {120, 180, 1335, 255})->setCaption(QStringLiteral("Enter Cube Name:"));
    add(edtCubeName, {1560, 120, 2415, 375})->setTabIndex(0);
    add(butOK, {1680, 600, 1095, 375})->setCaption(QStringLiteral("OK"));
    butOK->setDefault(true);
    butOK->setTabIndex(1);
    butOK->Click = [this] { butOK_Click(); };
    add(butCancel, {2880, 600, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butCancel->setCancel(true);
    butCancel->setTabIndex(2);
    butCancel->Click = [this] { butCancel_Click(); };
}

void frmCubeName::Form_Load() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Load()", [&] {
        // The flag is reset on load only, so a form that was merely hidden and is shown again
        // still has its last value.
        cancelled = false;
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

void frmCubeName::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        edtCubeName->setFocus();
    });
}

bool frmCubeName::validateCubeName(const QString& aName) {
    return trapResult<bool>({deliverable(), kModule, this}, "Private Function validateCubeName(aName As String) As Boolean",
                            [&](bool& result) {
                                // Unlike the refusal in frmAddItem, this one keeps the typed text,
                                // so the user can correct it.
                                auto refuse = [](const QString& text) { ui::MsgBox(text, kWarningStyle, kErrorTitle); };
                                if (aName.size() > kMaxLength) {
                                    refuse(QStringLiteral("The cube name must be shorter that 24 characters."));
                                    return;
                                }
                                // The same string serves for the test and for the message, so the
                                // user sees exactly the characters that are refused.
                                const QString forbidden = forbiddenNameCharacters();
                                for (const QChar c : aName)
                                    if (forbidden.contains(c)) {
                                        refuse(QStringLiteral("The cube name must not contain any of the following characters\r\n") +
                                               forbidden);
                                        return;
                                    }
                                // The cube's name becomes the name of its files: no control characters.
                                for (const QChar c : aName)
                                    if (c.unicode() < 32 || c.unicode() == 127) {
                                        // Reached for codes 0 to 31 and for 127 (DEL); a pasted
                                        // tab, code 9, is an example.
                                        refuse(QStringLiteral("The cube name must not contain control characters."));
                                        return;
                                    }
                                // The whole name is compared without regard to case: "untitled" is
                                // refused, "Untitled 2" passes.
                                if (aName.toUpper() == QLatin1String("UNTITLED")) {
                                    refuse(QStringLiteral("Please give this cube a meaningful name"));
                                    return;
                                }
                                // Set only after the last test, so each refusal above returns
                                // without reporting success. An empty name gets here too, as it
                                // breaks none of the rules.
                                result = true;
                            });
}

void frmCubeName::butOK_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butOK_Click()", [&] {
        if (validateCubeName(edtCubeName->text())) hide();
    });
}

void frmCubeName::butCancel_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butCancel_Click()", [&] {
        // The box and the flag are set before hide(), because hiding ends the modal display and
        // the caller may then read them.
        edtCubeName->setText(QString());
        cancelled = true;
        hide();
    });
}

}  // namespace vt::cubeedit
