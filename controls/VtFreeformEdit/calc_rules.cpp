// The tab "Calculation Rules": the cube's calculation rules under the members they belong to, and
// the tree's context menu that adds rules through the calculations wizard, edits and removes them.
//
// Member keys carry their dimension's name before the member's path, so that members of the same
// path in two dimensions keep apart; dimensions without a hierarchy show no members.

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/frm_calc_editor.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/member.h"

namespace vt::freeform {
namespace {

// Draws the cube as a tree of dimensions, members and rules, and turns clicks in it into actions
// on the rules. Node keys, texts and tags carry the meaning: the handlers find the member or rule
// again from the selected node rather than from a separate table. A mouse press selects the node
// and prepares the editor form before the context menu opens, and the menu handlers rely on that
// selection. After a removal the whole tree is drawn again.
const QString kRuleTag = QStringLiteral("CC");

// For a dimension "Time" the key is "KTime|" followed by the member's path. memberOfNode strips
// exactly this prefix, so the two must change together.
QString memberKey(const QString& dimName, const MemberRef& m) {
    return QStringLiteral("K") + dimName + QLatin1Char('|') + m->fullPathI();
}

// The member of a member node (Nothing for dimension and rule nodes).
MemberRef memberOfNode(const CubeRef& cube, ui::Node* node) {
    // Accepts only the second tree level: a dimension node has no parent, and a rule node has a
    // grandparent.
    if (!node || !node->parent() || node->parent()->parent()) return nullptr;
    const QString prefix = QStringLiteral("K") + node->parent()->text() + QLatin1Char('|');
    if (!node->key().startsWith(prefix)) return nullptr;
    // What follows the prefix is the path that memberKey appended, and the cube is searched with
    // it.
    return cube->memberByName(node->key().mid(prefix.size()));
}

}  // namespace

// Returns true only when the tree was drawn. The old nodes are gone in either case, so node
// pointers held from before the call must not be used again. A missing cube gives false without a
// message; a missing measure dimension is reported in the caller's message style.
bool VmFreeformEditCtrl::drawCalcTree(int missingStyle) {
    ui::Nodes& nodes = trvCube->nodes();
    nodes.clear();
    if (!cube_) return false;
    const DimensionRef measures = cube_->measureDimension();
    if (!measures) {
        ui::MsgBox(QStringLiteral("The Measure dimension has not been defined. Please define it and try again"), missingStyle,
                   kErrorTitle);
        return false;
    }
    const QString measuresName = measures->name();
    for (int d = 1; d <= cube_->dimensionCount(); ++d) {
        const DimensionRef dim = cube_->dimensionAt(d);
        ui::Node* dimNode = nodes.add(QStringLiteral("K") + dim->name(), dim->name(), 2);
        // Members come from the first hierarchy only. The dimension node is added before this
        // test, so a dimension without a hierarchy still appears, with nothing below it.
        const HierarchyRef h = dim->hierarchyAt(1);
        if (!h) continue;
        for (int i = 1; i <= h->memberCount(); ++i) {
            const MemberRef m = h->memberAt(i);
            ui::Node* memNode = nodes.add(dimNode, ui::tvwChild, memberKey(dim->name(), m), m->caption(),
                                          dim->name() == measuresName ? 0 : 1);
            // Built from the dimension and member names, for example "[Measures].[Sales]", while
            // the node itself shows the caption.
            const QString lookup = QStringLiteral("[") + dim->name() + QStringLiteral("].[") + m->name() + QStringLiteral("]");
            const CalculatedCellCollection rules = cube_->calculatedCellsForMember(lookup);
            for (int r = 1; r <= rules.count(); ++r) {
                const CalculatedCellRef rule = rules.item(r);
                // A rule's key is the tag plus its name, with no member in it, so it can stand in
                // the tree once. A rule found for two members appears under the first one reached
                // in dimension and member order.
                if (nodes.find(kRuleTag + rule->name())) continue;
                ui::Node* ruleNode = nodes.add(memNode, ui::tvwChild, kRuleTag + rule->name(), rule->name(), 3);
                // mnuCalcs_Click recognises rule nodes by this tag.
                ruleNode->setTag(kRuleTag);
            }
        }
    }
    return true;
}

// Compares the visible text, not the key, and stops at the first match in node order. If a
// dimension and a member share a text, the one added first is selected. An empty text or no match
// leaves the selection alone.
void VmFreeformEditCtrl::selectCalcNode(const QString& text, bool highlight) {
    if (text.isEmpty()) return;
    ui::Nodes& nodes = trvCube->nodes();
    for (int i = 1; i <= nodes.count(); ++i) {
        ui::Node* n = nodes.item(i);
        if (n->text() != text) continue;
        n->setSelected(true);
        trvCube->setSelectedItem(n);
        n->ensureVisible();
        if (highlight) trvCube->setDropHighlight(n);
        return;
    }
}

void VmFreeformEditCtrl::redrawCalcList(const QString& toSelect) {
    trap(ctrlSite(this), "Public Sub redrawCalcList(Optional toSelect As String = \"\")", [&] {
        mouseWait();
        // A tree that could not be drawn has nothing to select, but the pointer is still set back
        // afterwards.
        if (drawCalcTree(kPlainStyle)) selectCalcNode(toSelect, false);
        mouseNormal();
    });
}

void VmFreeformEditCtrl::openCalcRules(const QString& toSelect) {
    trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_calculationRules()", [&] {
        // On failure the tab is not opened, so the user stays where the request was made.
        if (!drawCalcTree(kInfoStyle)) return;
        selectCalcNode(toSelect, true);
        openTab(TAB_CALCULATIONS);
    });
}

void VmFreeformEditCtrl::trvCube_MouseDown(int16_t Button, int16_t, float X, float Y) {
    trap(ctrlSite(this), "Private Sub trvCube_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)", [&] {
        // A press beside the nodes keeps the earlier selection, and the code below then works with
        // that node.
        if (ui::Node* n = trvCube->hitTest(X, Y)) {
            trvCube->setSelectedItem(n);
            trvCube->setDropHighlight(n);
        }
        auto& editor = ui::forms(deliverable()).get<frmCalcEditor>();
        editor.theCube = cube_;
        // Done for every button, so the form knows the member before any menu command runs.
        // Dimension and rule nodes give null.
        editor.selCalcMember = cube_ ? memberOfNode(cube_, trvCube->selectedItem()) : nullptr;
        if (Button != ui::vbRightButton || !cube_) return;
        const DimensionRef time = cube_->timeDimensionCount() > 0 ? cube_->timeDimensionAt(1) : nullptr;
        // mnuCalcs_Click reads this flag, so it must be set before the menu pops up. It needs a
        // first time dimension that has members.
        timeRowsOn_ = time && time->memberCount() > 0;
        form()->popupMenu(mnuCalcs);
    });
}

void VmFreeformEditCtrl::mnuCalcs_Click() {
    trap(ctrlSite(this), "Private Sub mnuCalcs_Click()", [&] {
        ui::Node* n = trvCube->selectedItem();
        bool time = false, measureRows = false, custom = false, existing = false, timeSeries = false;
        // Tested before the parent, because a rule node has a parent too and would otherwise be
        // handled as a member. A dimension node, or no selection, passes neither test and leaves
        // every entry disabled.
        if (n && n->tag().toString() == kRuleTag) {
            existing = true;
        } else if (n && n->parent() && cube_) {
            const DimensionRef d = cube_->dimensionByName(n->parent()->text());
            if (d && d->dimensionType() == DIMENSION_TYPE_MEASURES) {
                // For a measure, growth, balance and time series depend on usable time members;
                // ratio, difference, percent, custom and variance entries do not.
                time = timeSeries = timeRowsOn_;
                measureRows = custom = true;
            } else {
                timeSeries = custom = true;
            }
        }
        mnuGrowth->setEnabled(time);
        mnuTimeSeries->setEnabled(timeSeries);
        mnuBalance->setEnabled(time);
        for (ui::Menu* m : {mnuRatio.get(), mnuDifference.get(), mnuPercentDifference.get(), mnuPercentMarkup.get()})
            m->setEnabled(measureRows);
        mnuCustom->setEnabled(custom);
        mnuVariance->setEnabled(custom);
        mnuEditExisting->setEnabled(existing);
        mnuRemove->setEnabled(existing);
    });
}

// The fields are filled before show(). selCalcMember is not set here: the form keeps the member
// stored by the last mouse press in the tree.
void VmFreeformEditCtrl::newRule(int16_t calcType) {
    trap(ctrlSite(this), "Private Sub mnuNewRule_Click()", [&] {
        auto& form = ui::forms(deliverable()).get<frmCalcEditor>();
        form.theCube = cube_;  // the wizard never works without its cube
        form.calcType = calcType;
        form.theEditor = this;
        form.show();
    });
}

void VmFreeformEditCtrl::mnuEditExisting_Click() {
    trap(ctrlSite(this), "Private Sub mnuEditExisting_Click()", [&] {
        ui::Node* n = trvCube->selectedItem();
        if (!n || !cube_) return;
        const CalculatedCellRef rule = cube_->calculatedCellByName(n->text());
        if (!rule) return;
        auto& form = ui::forms(deliverable()).get<frmCalcEditor>();
        form.theCube = cube_;
        form.editCell = rule;
        form.calcType = 8;
        form.show();
        QStringList captions;
        if (SubCubeItemCollection* items = rule->subCubeDefinition())
            for (int i = 1; i <= items->count(); ++i) {
                const SubCubeItemRef item = items->item(i);
                // Only items that name one single member add a caption. With captions "Sales" and
                // "Paris" the tag becomes "Sales,Paris = " plus the formula; with none the old tag
                // stays.
                if (item->subCubeMemberSet() == A_SINGLE_MEMBER && item->subCubeMember())
                    captions << item->subCubeMember()->caption();
            }
        if (!captions.isEmpty()) rule->setTag(captions.join(QLatin1Char(',')) + QStringLiteral(" = ") + rule->subCubeFormula());
    });
}

void VmFreeformEditCtrl::mnuRemove_Click() {
    trap(ctrlSite(this), "Private Sub mnuRemove_Click()", [&] {
        ui::Node* n = trvCube->selectedItem();
        if (!n || !cube_) return;
        const CalculatedCellRef rule = cube_->calculatedCellByName(n->text());
        if (!rule) return;
        if (ui::MsgBox(QStringLiteral("Really delete calculation ") + rule->name() + QStringLiteral("?"), kQuestionStyle,
                       QStringLiteral("Delete")) != ui::vbYes)
            return;
        // Taken before the redraw, which clears the nodes and makes n unusable. The text then
        // selects the member the rule stood under.
        const QString parentText = n->parent() ? n->parent()->text() : QString();
        cube_->deleteCalculatedCell(rule);
        redrawCalcList(parentText);
    });
}

}  // namespace vt::freeform
