/*
 * Takes a typed member name, checks it, and then changes the model and the tree together.
 * butOK_Click leads the way: nameAccepted tests the text as typed, and then renameSelected or
 * addMember cleans it and applies it. The caption keeps the typed text while the name holds the
 * cleaned one, so paths are tested again after cleaning. The caller fills the public fields before
 * showing the dialog, and unloading clears the tree and control pointers.
 */
#include "controls/VtDimEdit/frm_member.h"

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "common/global.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/controls/treeview.h"

namespace vt::dimedit {
namespace {

const char* const kModule = "frmMember";
constexpr int16_t kEscape = 27;
constexpr ui::OleColor kRed = 0x0000FF;

// The full path a member of that name would have under a parent (or at the top of h).
QString pathUnder(const HierarchyRef& h, const MemberRef& parent, const QString& name) {
    // With a hierarchy named Geo and no parent, the name Europe gives [Geo].[Europe]. h is read
    // only when there is no parent.
    const QString base = parent ? parent->fullPathI() : QStringLiteral("[") + h->name() + QStringLiteral("]");
    return base + QStringLiteral(".[") + name + QStringLiteral("]");
}

}  // namespace

void frmMember::build() {
    setCaption(QStringLiteral("Member"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    // Key preview lets Form_KeyPress see Esc whichever control has the focus.
    setKeyPreview(true);
    resizeClient(5055, 1560);
    add(lblName, {120, 240, 1320, 255})->setCaption(QStringLiteral("Member Name :"));
    add(edtMemberName, {1440, 120, 3495, 375});
    add(lblRenameWarning, {75, 720, 3495, 720})
        ->setCaption(QStringLiteral("Warning: Renaming a member will invalidate any calculations involving that member. Please, "
                                    "make sure the affected calculations are modified."));
    lblRenameWarning->setForeColor(kRed);
    lblRenameWarning->setWordWrap(true);
    lblRenameWarning->setVisible(false);
    add(butOK, {3720, 600, 1215, 375})->setCaption(QStringLiteral("OK"));
    butOK->setDefault(true);
    add(butCancel, {3720, 1080, 1215, 375})->setCaption(QStringLiteral("Close"));
    butOK->Click = [this] { butOK_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    edtMemberName->KeyPress = [this](int16_t& k) { edtMemberName_KeyPress(k); };
}

void frmMember::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        // Each activation that gets this far puts memberName back into the box, replacing what was
        // typed, and selects it whole so that typing overwrites it.
        edtMemberName->setText(memberName);
        if (!memberName.isEmpty()) {
            edtMemberName->setSelStart(0);
            edtMemberName->setSelLength(static_cast<int>(memberName.size()));
        }
        edtMemberName->setFocus();
    });
}

void frmMember::Form_KeyPress(int16_t& KeyAscii) {
    // Hiding ends the modal show without unloading; the command that opened the dialog unloads it
    // afterwards.
    if (KeyAscii == kEscape) hide();
}

void frmMember::edtMemberName_KeyPress(int16_t& KeyAscii) {
    if (KeyAscii == kEscape) hide();
}

void frmMember::butCancel_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butCancel_Click()", [&] {
        edtMemberName->setText(QString());
        theDimension.reset();
        theTree = nullptr;
        unload();
    });
}

void frmMember::Form_QueryUnload(int16_t&, int16_t) {
    theTree = nullptr;
    theControl = nullptr;
}

void frmMember::Form_Unload(int16_t&) { memberName.clear(); }

void frmMember::refuse(const QString& message) {
    ui::MsgBox(message, kPlainStyle, kErrorTitle);
    // The refused text stays in the box, fully selected, ready to be corrected or typed over.
    edtMemberName->setSelStart(0);
    edtMemberName->setSelLength(static_cast<int>(edtMemberName->text().size()));
    edtMemberName->setFocus();
}

bool frmMember::nameAccepted(const QString& T, const MemberRef& renamed) {
    // A member captioned exactly so in another hierarchy of the dimension makes the text acceptable.
    if (!T.isEmpty() && theDimension->hierarchyCount() > 1) {
        for (const HierarchyRef& h : theDimension->hierarchies()) {
            // The same caption in the hierarchy being edited is a clash, not a reason to accept;
            // the last check below deals with it.
            if (h->name() == selectedHier) continue;
            // Levels are numbered from 1. A match in this loop returns at once, so neither the
            // cube check nor the hierarchy check below is made.
            for (int i = 1; i <= h->levelCount(); ++i)
                for (const MemberRef& m : h->levelAt(i)->members())
                    if (m->caption() == T) return true;
        }
    }
    if (!T.isEmpty()) {
        const QString location = theDimension->Cube() ? theDimension->Cube()->verifyItemName(T) : QString();
        // A member being renamed does not clash with itself.
        QString itself;
        if (renamed && renamed->level()) {
            const LevelRef l = renamed->level();
            // This text is compared with what verifyItemName returns, so both must keep one
            // format, for example DIMENSION:Time-HIERARCHY:Calendar-LEVEL:Year-MEMBER:2020. If
            // they differed, confirming a rename with the name unchanged would be refused.
            itself = QStringLiteral("DIMENSION:") + theDimension->name() + QStringLiteral("-HIERARCHY:") + selectedHier +
                     QStringLiteral("-LEVEL:") + l->name() + QStringLiteral("-MEMBER:") + renamed->name();
        }
        if (!location.isEmpty() && location != itself) {
            refuse(QStringLiteral("Name ") + T + QStringLiteral(" is already used in ") + location);
            return false;
        }
    }
    const HierarchyRef h = theDimension->hierarchyByName(selectedHier);
    if (h) {
        // When adding, renamed is null, so any member with this caption refuses the text; when
        // renaming, the member's own caption is passed over.
        for (const MemberRef& m : h->membersByCaption(T))
            if (m != renamed) {
                refuse(QStringLiteral("A Member with this name already exists"));
                return false;
            }
    }
    return true;
}

void frmMember::butOK_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butOK_Click()", [&] {
        const QString T = edtMemberName->text();
        lblRenameWarning->setVisible(renaming);
        if (!theDimension || !theTree) return;
        // The member is looked up before the checks because nameAccepted must know which one may
        // keep its own name.
        const MemberRef renamed = renaming ? theControl->memberOf(theTree->selectedItem()) : nullptr;
        if (!nameAccepted(T, renamed)) return;
        // An empty text that gets through the checks changes nothing.
        if (!T.isEmpty()) {
            if (renaming)
                renameSelected(T);
            else
                addMember(T);
        }
        // After an add the dialog stays open, so the text is selected to let the next name replace
        // it.
        edtMemberName->setSelStart(0);
        edtMemberName->setSelLength(static_cast<int>(edtMemberName->text().size()));
        // A successful rename has hidden the form by now, and the focus goes back to the box only
        // while the form is loaded and visible.
        if (!renaming && isLoaded() && visible()) edtMemberName->setFocus();
    });
}

void frmMember::renameSelected(const QString& T) {
    ui::Node* node = theTree->selectedItem();
    const MemberRef m = theControl->memberOf(node);
    if (!m) return;
    const HierarchyRef h = theDimension->hierarchyByName(selectedHier);
    const QString newName = common::removeIllegalChars(T);
    // Another member already holding the new path (a sibling whose cleaned name is the same).
    const QString newPath = pathUnder(h, m->parent(), newName);
    // nameAccepted compared captions as typed; two different captions can still give the same name
    // once illegal characters are removed, so the path is looked up as well.
    const MemberRef holder = h->memberByName(newPath);
    if (holder && holder != m) {
        refuse(QStringLiteral("A Member with this name already exists"));
        return;
    }
    // Read before setName overwrites it, because aMemberRenamed needs the old name.
    const QString oldName = m->name();
    m->setCaption(T);
    m->setName(newName);
    node->setText(m->caption());
    theControl->aMemberRenamed(oldName, Variant(m));
    // The node has its new text but not yet a new key; mnuRenameMember_Click re-keys the subtree
    // once the modal show returns.
    hide();
}

void frmMember::addMember(const QString& T) {
    const HierarchyRef h = theDimension->hierarchyByName(selectedHier);
    const LevelRef top = h && h->levelCount() >= 1 ? h->levelAt(1) : nullptr;
    // A hierarchy without levels takes no members here.
    if (!top) return;
    ui::Node* selected = theTree->selectedItem();
    // In a measures dimension the selection is ignored, so a new member has no parent there.
    const MemberRef parent =
        selected && theDimension->dimensionType() != DIMENSION_TYPE_MEASURES ? theControl->memberOf(selected) : nullptr;
    auto m = std::make_shared<Member>();
    QString name = common::removeIllegalChars(T);
    // Free at the top, where the member is first filed, and under its parent.
    while (h->memberByName(pathUnder(h, nullptr, name)) || (parent && h->memberByName(pathUnder(h, parent, name))))
        name += QLatin1Char('_');
    m->setName(name);
    m->setCaption(T);
    // The member is filed on the first level and then moved by setParent, so it passes through a
    // top-level path even when it ends up under a parent.
    top->addMember(m);
    if (parent) m->setParent(parent);
    if (!parent) {
        theTree->nodes().add(static_cast<ui::Node*>(nullptr), ui::tvwLast, VmDimEditCtrl::nodeKey(m), m->caption(), 1, 1);
    } else {
        // The level is read after setParent, so the picture follows the depth at which the member
        // ended up; without a level, depth 1 is used.
        const int image = VmDimEditCtrl::picture(m->level() ? m->level()->depth() : 1);
        theTree->nodes().add(selected, ui::tvwChild, VmDimEditCtrl::nodeKey(m), m->caption(), image, image);
        selected->setExpanded(true);
    }
    theControl->aMemberAdded(Variant(m));
}

}  // namespace vt::dimedit
