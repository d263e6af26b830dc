/*
 * Fills a grid with one level's member property values and writes the user's typing straight back
 * into the members. The level and the enabled flag are held in editorState(), not in the control.
 * Setting a level stores it and runs drawLevel, which rebuilds the whole grid from the model and
 * switches the control on or off. From then on grid positions stand for model positions, so key
 * presses go through storeCell to the member and property at the current row and column. Adding is
 * handed to the frmNewProp dialog, while deleting changes the level and draws it again.
 */
#include "controls/VtPropertyEdit/vm_property_edit_ctrl.h"

#include "controls/VtPropertyEdit/frm_new_prop.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "model/level.h"
#include "model/member.h"
#include "model/property.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace vt::propertyedit {
namespace {

const char* const kModule = "VmPropertyEditCtrl";
constexpr int16_t kBackspace = 8;
constexpr int16_t kEnter = 13;
// The strip is 105 twips higher than the buttons' 375, which leaves a gap under the grid: at
// height 5655 the grid ends at 5175 and the buttons start at 5280.
constexpr int kButtonStrip = 480;
constexpr int kButtonFromBottom = 375;

}  // namespace

void VmPropertyEditCtrl::build() {
    if (width() == 0 && height() == 0) move(left(), top(), 5895, 5655);
    const int H = height();
    add(grdProperties, {0, 0, width(), H - kButtonStrip});
    add(butAdd, {0, H - kButtonFromBottom, 1335, 375})->setCaption(QStringLiteral("Add Property"));
    add(butDelete, {1440, H - kButtonFromBottom, 1335, 375})->setCaption(QStringLiteral("Delete Property"));
    grdProperties->KeyPress = [this](int16_t& KeyAscii) { grdProperties_KeyPress(KeyAscii); };
    butAdd->Click = [this] { butAdd_Click(); };
    butDelete->Click = [this] { butDelete_Click(); };
}

void VmPropertyEditCtrl::UserControl_Resize() {
    trap({deliverable(), kModule, this}, "Private Sub UserControl_Resize()", [&] {
        grdProperties->setWidth(width());
        grdProperties->setHeight(height() - kButtonStrip);
        butAdd->setTop(height() - kButtonFromBottom);
        butDelete->setTop(height() - kButtonFromBottom);
    });
}

// The dialog's grid pointer refers to a child of this control, so it must not outlive the control.
void VmPropertyEditCtrl::UserControl_Terminate() {
    trap({deliverable(), kModule, this}, "Private Sub UserControl_Terminate()",
         [&] { editorState().dialogGrid = nullptr; });
}

bool VmPropertyEditCtrl::enabledFlag() const { return editorState().enabled; }

void VmPropertyEditCtrl::setEnabledFlag(bool enabled) {
    trap({deliverable(), kModule, this}, "Public Property Let enabled(ByVal aValue As Boolean)", [&] {
        editorState().enabled = enabled;
        grdProperties->setEnabled(enabled);
        grdProperties->setVisible(enabled);
        butAdd->setEnabled(enabled);
        butDelete->setEnabled(enabled);
    });
}

LevelRef VmPropertyEditCtrl::theLevel() const { return editorState().level; }

void VmPropertyEditCtrl::setTheLevel(const LevelRef& aLevel) {
    trap({deliverable(), kModule, this}, "Public Property Set theLevel(ByVal aLevel As level)", [&] {
        editorState().level = aLevel;
        drawLevel();
    });
}

Variant VmPropertyEditCtrl::theLevelValue() const {
    const LevelRef l = theLevel();
    return l ? Variant(l) : Variant::nothing();
}

void VmPropertyEditCtrl::setTheLevelValue(const Variant& v) { setTheLevel(v.isObject() ? v.objectAs<level>() : nullptr); }

void VmPropertyEditCtrl::addedProp(const Variant& theProperty) {
    trap({deliverable(), kModule, this}, "Public Sub addedProp(theProperty As Property)",
         [&] { emit propertyAdded(theProperty); });
}

void VmPropertyEditCtrl::drawLevel() {
    trap({deliverable(), kModule, this}, "Public Sub drawLevel()", [&] {
        ui::FlexGrid* grid = grdProperties;
        grid->clear();
        ui::LockWindowUpdate(grid->hWnd());
        // The destructor lifts the lock on each way out, the early returns included; a missed
        // unlock would leave the grid frozen on screen.
        struct Unlock {
            ~Unlock() { ui::LockWindowUpdate(0); }
        } unlock;
        const LevelRef lev = editorState().level;
        if (!lev) {
            setEnabledFlag(false);
            return;
        }
        // Drawing a level also enables the control, so a False set by the host before does not
        // survive this call.
        setEnabledFlag(true);
        const int properties = lev->propertyCount();
        if (properties == 0) {
            grid->setRows(0);
            grid->setCols(0);
            return;
        }
        const int members = lev->memberCount();
        // Two members and two definitions give 3 rows and 3 columns with the header row fixed.
        // Without members the header is the only row, so it is not fixed.
        if (members > 0) {
            grid->setRows(members + 1);
            grid->setFixedRows(1);
        } else {
            grid->setRows(1);
            grid->setFixedRows(0);
        }
        grid->setCols(properties + 1);
        grid->setFixedCols(1);
        grid->setTextMatrix(0, 0, QString());
        for (int i = 1; i <= members; ++i) {
            const MemberRef m = lev->memberAt(i);
            grid->setTextMatrix(i, 0, m->caption());
            for (int j = 1; j <= properties; ++j) grid->setTextMatrix(i, j, m->getPropertyValue(lev->propertyAt(j)->name()));
        }
        for (int j = 1; j <= properties; ++j) grid->setTextMatrix(0, j, lev->propertyAt(j)->caption());
        autosizeGridColumns(grid, 1, 1);
    });
}

// Runs after each typed or removed character, so the model follows the cell without a separate
// commit step. Row and column are 1-based positions in the level, and 0 is a header with nothing
// to store.
void VmPropertyEditCtrl::storeCell() {
    const LevelRef lev = editorState().level;
    ui::FlexGrid* grid = grdProperties;
    if (!lev || grid->row() < 1 || grid->col() < 1) return;
    const MemberRef m = lev->memberAt(grid->row());
    const PropertyRef p = lev->propertyAt(grid->col());
    if (m && p) m->setPropertyValue(p->name(), grid->text());
}

void VmPropertyEditCtrl::grdProperties_KeyPress(int16_t& KeyAscii) {
    trap({deliverable(), kModule, this}, "Private Sub grdProperties_KeyPress(KeyAscii As Integer)", [&] {
        ui::FlexGrid* grid = grdProperties;
        if (grid->cols() <= 1 || grid->rows() <= 1) return;
        if (KeyAscii == kBackspace) {
            QString text = grid->text();
            if (text.isEmpty()) return;
            text.chop(1);
            grid->setText(text);
            storeCell();
        } else if (KeyAscii == kEnter) {
            // In a grid of 3 rows and 3 columns Enter goes from (1, 1) to (2, 1), then to (1, 2)
            // and (2, 2), where it stays.
            if (grid->row() < grid->rows() - 1) {
                grid->setRow(grid->row() + 1);
            } else if (grid->col() < grid->cols() - 1) {
                grid->setCol(grid->col() + 1);
                grid->setRow(1);
            }
        } else if (KeyAscii >= 32 && KeyAscii != 127) {
            // Other control characters (Escape, pasting keys) are not typed into a value.
            if (grid->row() < 1 || grid->col() < 1) return;
            grid->setText(grid->text() + QChar(static_cast<char16_t>(KeyAscii)));
            storeCell();
        }
    });
}

void VmPropertyEditCtrl::butAdd_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butAdd_Click()", [&] {
        editorState().dialogGrid = grdProperties.get();
        auto& dialog = ui::forms(deliverable()).get<frmNewProp>();
        dialog.theControl = this;
        dialog.show(ui::vbModeless, form());
    });
}

void VmPropertyEditCtrl::butDelete_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butDelete_Click()", [&] {
        ui::FlexGrid* grid = grdProperties;
        const LevelRef lev = editorState().level;
        if (grid->cols() == 0 || !lev) return;
        const int row = grid->row();
        // text() reads the current cell, so the caption is fetched by visiting the header row, and
        // the user's row is restored before the question is asked.
        grid->setRow(0);
        const QString caption = grid->text();
        grid->setRow(row);
        const PropertyRef p = grid->col() >= 1 ? lev->propertyAt(grid->col()) : nullptr;
        if (!p) return;
        if (ui::MsgBox(QStringLiteral("Really delete property ") + caption + QStringLiteral("?"),
                       ui::vbYesNo + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Warning")) != ui::vbYes)
            return;
        lev->deleteProperty(p);
        // Directly connected listeners run before the redraw, when the level has already lost the
        // definition but the grid still shows its column.
        emit propertyDeleted();
        drawLevel();
    });
}

}  // namespace vt::propertyedit
