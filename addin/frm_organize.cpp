/*
 * Builds the organizer window around a hosted control and passes toolbar clicks on to that control
 * by method name. A table of buttons fills the toolbar, and the key of the clicked button selects
 * the call. Loading gives the control the spreadsheet application and the store path, and
 * unloading takes the application back. The tooltip of the ninth button also serves as state:
 * loading writes it, and the click handler reads it to decide whether there is an autosave to
 * restore.
 */
#include "addin/frm_organize.h"

#include "addin/command_support.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "ui/msgbox.h"

#include <QPainter>

namespace vt::vtmain {

namespace {

// Both a tooltip and a marker: Form_Load stores it when there is no description, and the LASTCUBE
// branch compares the tooltip with it. Both places must keep using this one constant.
const QString kNoAutosave = QStringLiteral("No Autosaved Cube Available");

struct ToolCommand {
    const char* key;
    const char* caption;
    const char* toolTip;
    // Counts from 1 in the order build() adds the pictures, so DUPLICATE with 6 gets the tile
    // lettered C.
    int image;
};

// LASTCUBE must stay ninth, because other code reaches it as button 9. The keys must match those
// tested in Toolbar1_ButtonClick.
const ToolCommand kButtons[9] = {
    {"IMPORT", "Import", "Import Single File", 1},
    {"EXPORT", "Export", "Export Selected Items", 2},
    {"BACKUP", "Backup", "Backup Selected", 3},
    {"RESTORE", "Restore", "Restore From...", 4},
    {"DELETE", "Delete", "Delete Selected Items", 5},
    {"DUPLICATE", "Duplicate", "Duplicate Selected Items", 6},
    {"AUDIT", "Audit Trail", "Show Selected Audit Trail", 7},
    {"DOCUMENT", "Document", "Document the selected cube", 8},
    {"LASTCUBE", "Autosave", "Restore the last autosaved cube", 1},
};

// The toolbar's pictures: a coloured tile with the command's initial.
QImage toolPicture(QColor colour, QChar letter) {
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting; the corners outside
    // the rounded tile stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(colour);
    p.setPen(colour.darker());
    // The outline is drawn on the far edge as well, so a size of 15 fills all 16 pixels.
    p.drawRoundedRect(0, 0, 15, 15, 3, 3);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(letter));
    return image;
}

}  // namespace

void frmOrganize::build() {
    setCaption(QStringLiteral("Organize Application"));
    setBorderStyle(ui::vbFixedSingle);
    setMaxButton(false);
    // The width 7620 returns in the toolbar, in both lines and in the button size. Nine buttons of
    // 7620 / 9 = 846 take 7614 of it, which leaves no room for a tenth.
    resizeClient(7620, 4950);

    add(ImageList1);
    const QColor colours[8] = {QColor(40, 120, 60),  QColor(40, 90, 170), QColor(120, 80, 160), QColor(160, 110, 40),
                               QColor(170, 40, 40), QColor(60, 140, 140), QColor(100, 100, 100), QColor(30, 60, 120)};
    const char letters[8] = {'I', 'E', 'B', 'R', 'D', 'C', 'A', 'T'};
    for (int i = 0; i < 8; ++i) ImageList1->add(toolPicture(colours[i], QChar::fromLatin1(letters[i])));
    add(Toolbar1, {0, 0, 7620, 630});
    Toolbar1->setImageList(ImageList1);
    // All nine buttons share the form's width in one row, so none wraps or falls out of sight.
    Toolbar1->setButtonSize(7620 / 9, 540);
    for (const ToolCommand& b : kButtons)
        Toolbar1->addButton(QString::fromLatin1(b.key), QString::fromLatin1(b.caption), b.image,
                            QString::fromLatin1(b.toolTip));
    // Import and Export are for support work: shown only when the `debug` preference asks for them.
    Toolbar1->button(QStringLiteral("IMPORT"))->setVisible(false);
    Toolbar1->button(QStringLiteral("EXPORT"))->setVisible(false);

    add(Line1)->setPoints(0, 660, 7620, 660);
    createHostedControl({120, 720, 7380, 3375});
    add(Line2)->setPoints(0, 4170, 7620, 4170);
    add(Frame1, {120, 4230, 6000, 600});
    Frame1->setBorderStyle(0);
    // Placed inside Frame1, so its position counts from the corner of the frame and not of the
    // form.
    add(Label1, {0, 0, 6000, 600}, Frame1)
        ->setCaption(QStringLiteral("NOTE: 'Audit Trail' and 'Document' require just one item to be highlighted.  "
                                    "All other operations require items to be checked."));
    Label1->setWordWrap(true);
    add(butClose, {6360, 4440, 1095, 375})->setCaption(QStringLiteral("Close"));

    Toolbar1->ButtonClick = [this](ui::ToolButton* b) { Toolbar1_ButtonClick(b); };
    butClose->Click = [this] { butClose_Click(); };
}

void frmOrganize::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] {
        Variant debug;
        // The two buttons appear only if the read returns 0 and the value is a number equal to 1.
        // A failed read, a text or a 2 leaves them hidden.
        if (common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("debug"),
                               QStringLiteral("D"), 0, debug) == 0 &&
            debug.isNumeric() && debug.toDouble() == 1) {
            Toolbar1->button(QStringLiteral("IMPORT"))->setVisible(true);
            Toolbar1->button(QStringLiteral("EXPORT"))->setVisible(true);
        }
        Hourglass hourglass;
        hourglass.wait();
        centreOnScreen();
        if (control()) {
            // The application and the store are handed over before the control is asked for its
            // autosave description below.
            letTool("theXLApp", Variant(shell().excelApp));
            callTool("setApp", {shell().storeFile, QString()});
        }
        // Excel does not redraw its window while screen updating is off, so it is turned on while
        // this form is up.
        if (shell().excelApp) shell().excelApp->setScreenUpdating(true);
        const QString description =
            control() ? callTool("getAutoSaveDescription").toString() : QString();
        // Without a control the description is empty too, so the marker is set in that case as
        // well. A description "Sales" gives "Restore Sales".
        Toolbar1->button(9)->setToolTipText(description.isEmpty() ? kNoAutosave : QStringLiteral("Restore ") + description);
        hourglass.normal();
    });
}

void frmOrganize::Form_Unload(int16_t& Cancel) {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Unload(Cancel As Integer)", [&] {
        // Drops the reference set in Form_Load, so that the control does not hold on to the
        // spreadsheet application after the window has gone.
        if (control()) letTool("theXLApp", Variant::nothing());
    });
}

void frmOrganize::Toolbar1_ButtonClick(ui::ToolButton* Button) {
    trap({deliverable(), moduleName(), this}, "Private Sub Toolbar1_ButtonClick(ByVal Button As MSComctlLib.Button)", [&] {
        const QString key = Button->key();
        // Commands that need no check here go straight to the control. A key found neither here
        // nor in the branches below does nothing.
        static const QMap<QString, QString> commands = {
            {QStringLiteral("IMPORT"), QStringLiteral("import")},
            {QStringLiteral("EXPORT"), QStringLiteral("exportSelected")},
            {QStringLiteral("BACKUP"), QStringLiteral("backup")},
            {QStringLiteral("RESTORE"), QStringLiteral("restore")},
            {QStringLiteral("DELETE"), QStringLiteral("deleteSelected")},
            {QStringLiteral("DUPLICATE"), QStringLiteral("duplicateSelected")},
        };
        if (commands.contains(key)) {
            // The temporary byte array lives until the end of the whole statement, so the pointer
            // stays valid during the call.
            callTool(commands.value(key).toLatin1().constData());
        } else if (key == QStringLiteral("AUDIT")) {
            // The organizer tells the person what to highlight when it is not an audit trail.
            callTool("showSelectedAuditTrail");
        } else if (key == QStringLiteral("DOCUMENT")) {
            // With no cube selected the click ends here, without a message from this form.
            if (getTool("cubeSelected").toBool()) callTool("documentSelectedCube");
        } else if (key == QStringLiteral("LASTCUBE")) {
            const int style = ui::vbInformation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
            if (Toolbar1->button(9)->toolTipText() == kNoAutosave) {
                ui::MsgBox(QStringLiteral("There is no last autosaved cube available"), style, QStringLiteral("Autosave Restored"));
            } else {
                callTool("restoreAutoSave");
                ui::MsgBox(QStringLiteral("The last autosaved cube has been restored.  It can be accessed by opening the cube "
                                          "called 'Last Autosave'"),
                           style, QStringLiteral("Autosave Restored"));
            }
        }
    });
}

void frmOrganize::butClose_Click() {
    trap({deliverable(), moduleName(), this}, "Private Sub butClose_Click()", [&] { unload(); });
}

}  // namespace vt::vtmain
