// The wizard's interface to its hosts, the page flow (Next, Back, Finish, Cancel), the help
// button, the default name of a new cell and the steps every page takes to make one.

#include "vm_calculations_ctrl.h"

#include "calculations_private.h"

#include "controls/VtHelp/wizard_help.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

#include <algorithm>

namespace vt::calculations {

using namespace vt::ui;

// ----- properties -----

void VmCalculationsCtrl::setTheCube(const CubeRef& c) {
    // Only stores the cube. A page already on screen keeps its lists until its set-up runs again.
    trap(site(this), "Public Property Set theCube(ByVal vNewValue As Cube)", [&] { cube_ = c; });
}

void VmCalculationsCtrl::setCalcType(short page) {
    trap(site(this), "Public Property Let calcType(ByVal vNewValue As Integer)", [&] {
        pCalcType = page;
        // Set before stepMove(), which chooses the buttons from currentStep.
        currentStep = page;
        stepMove();
        setStep(page);
    });
}

void VmCalculationsCtrl::setSelMember(const MemberRef& m) {
    trap(site(this), "Public Property Set selMember(ByVal vNewValue As Member)", [&] {
        pSelMember = m;
        // A newly set member means a new cell, so Finish will report doneCell and not the cell
        // edited before.
        editMode = false;
    });
}

void VmCalculationsCtrl::setEditCell(const CalculatedCellRef& c) {
    trap(site(this), "Public Property Set editCell(ByVal vNewValue As CalculatedCell)", [&] {
        // A null cell changes nothing: the page, the edit mode and the cell set before all stay.
        if (!c) return;
        // A cell handed over before the cube brings its own; without either there is nothing to edit.
        if (!cube_) {
            if (!c->theCube()) raiseError(err::ObjectNotSet);
            setTheCube(c->theCube());
        }
        // The cell and the edit mode are in place before setStep(8), because that runs the page's
        // set-up at once.
        pEditCell = c;
        currentStep = 8;
        editMode = true;
        stepMove();
        setStep(8);
    });
}

Variant VmCalculationsCtrl::theCubeValue() const { return cube_ ? Variant(cube_) : Variant::nothing(); }
// A Variant without an object clears the cube.
void VmCalculationsCtrl::setTheCubeValue(const Variant& v) { setTheCube(v.isObject() ? v.objectAs<Cube>() : nullptr); }
Variant VmCalculationsCtrl::selMemberValue() const { return pSelMember ? Variant(pSelMember) : Variant::nothing(); }
void VmCalculationsCtrl::setSelMemberValue(const Variant& v) { setSelMember(v.isObject() ? v.objectAs<Member>() : nullptr); }
Variant VmCalculationsCtrl::editCellValue() const { return pEditCell ? Variant(pEditCell) : Variant::nothing(); }
void VmCalculationsCtrl::setEditCellValue(const Variant& v) {
    // Unlike the cube and the member, a Variant without an object clears nothing here, since
    // setEditCell() ignores null.
    setEditCell(v.isObject() ? v.objectAs<CalculatedCell>() : nullptr);
}

int VmCalculationsCtrl::shownPage() const {
    // Starts at -1 so that a panel with z-index 0 can win too. The result is 0 when there are no
    // panels.
    int front = 0, best = -1;
    for (int page : fraStep.indexes()) {
        Frame* f = fraStep(page);
        if (f->zIndex() > best) best = f->zIndex(), front = page;
    }
    return front;
}

// ----- start -----

void VmCalculationsCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        const char* const names[] = {"All Members", "A Single Member", "A Single Level", "Descendants of a member",
                                     "Descendants of a member at a level", "Custom MDX expression"};
        // Element 0 stays empty, so "All Members" is element 1 and "Custom MDX expression" element
        // 6.
        for (int i = 1; i <= 6; ++i) memberSetNames[i] = QString::fromLatin1(names[i - 1]);
        for (int page = 1; page <= kPages; ++page) {
            // All panels lie on the same spot; setStep() decides which one is seen.
            fraStep(page)->setTop(0);
            fraStep(page)->setLeft(0);
            fraStep(page)->setBorderStyle(0);
        }
        editMode = false;
        inEditRule_ = false;
        currentStep = 1;
        setStep(1);
        calcName = QStringLiteral("Untitled");
        nodeToggled = false;
        butNext->setEnabled(okToMoveOn());
        butBack->setEnabled(okToMoveBack());
        // Has the last word on the buttons. For page 1 it agrees with the two lines above: Next
        // on, Back off.
        stepMove();
    });
}

// ----- page flow -----

void VmCalculationsCtrl::initializeStep(int page) {
    trap(site(this), "Private Sub initializeStep(stepNumber As Integer)", [&] {
        switch (page) {
        case 2: setupStep2(); break;
        case 3: setupStep3(); break;
        case 4:
        case 5:
        case 6:
        case 7: setupTwoMeasures(page); break;
        case 8: setupStep8(); break;
        case 9: setupStep9(); break;
        case 10: setupStep10(); break;
        case 11: setupStep11(); break;
        case 13: setupStep13(); break;
        default: break;  // the welcome and allocations pages have nothing to set up
        }
    });
}

void VmCalculationsCtrl::setStep(int page) {
    trap(site(this), "Private Sub setStep(stepNumber As Integer)", [&] {
        // The page is filled before its panel comes to the front. For a number without a panel the
        // one shown before stays.
        initializeStep(page);
        // The page in front is the only one shown: the panels have no background of their own.
        if (Frame* f = fraStep.find(page)) {
            // Brings the panel to the top of the z-order, which is what shownPage() reads.
            f->zOrder(0);
            for (int other : fraStep.indexes()) fraStep(other)->setVisible(other == page);
        }
    });
}

bool VmCalculationsCtrl::postProcessStep(int) {
    return trapResult<bool>(site(this), "Private Function postProcessStep(stepNumber As Integer) As Boolean", [&](bool& ok) {
        // The page comes from currentStep, not from the argument; both callers pass currentStep
        // anyway.
        switch (currentStep) {
        case 2: ok = postProcessStep2(); break;
        case 3: ok = postProcessStep3(); break;
        case 4:
        case 5:
        case 6:
        case 7: ok = postProcessTwoMeasures(currentStep); break;
        case 8: ok = postProcessStep8(); break;
        case 9: ok = postProcessStep9(); break;
        case 10: ok = postProcessStep10(); break;
        case 11: ok = postProcessStep11(); break;
        case 13: ok = postProcessStep13(); break;
        // Pages without a routine accept, so Next can leave the welcome page. They do not set
        // calcDone, so Finish on them reports nothing.
        default: ok = true; break;
        }
    });
}

void VmCalculationsCtrl::stepMove() {
    trap(site(this), "Private Sub stepMove()", [&] {
        auto set = [&](bool nextShown, bool nextEnabled, bool backShown, bool backEnabled) {
            butNext->setVisible(nextShown);
            butNext->setEnabled(nextEnabled);
            butBack->setVisible(backShown);
            butBack->setEnabled(backEnabled);
        };
        switch (currentStep) {
        case 1:
        // These two pages start a run, so Back is shown but greyed out.
        case 8: set(true, true, true, false); break;
        case 13:
        // The last step of a run: only Back leads on from here, besides the buttons that end the
        // wizard.
        case 14: set(true, false, true, true); break;
        default:
            // The other pages are complete in one step, so both buttons are hidden. Their enabled
            // state is passed through unchanged. Page 8 never gets here, as its own case comes
            // first.
            if (currentStep >= 2 && currentStep <= 12) set(false, butNext->enabled(), false, butBack->enabled());
            break;
        }
    });
}

void VmCalculationsCtrl::butNext_Click() {
    trap(site(this), "Private Sub butNext_Click()", [&] {
        // A page that refused its choices keeps the user where the refusal is.
        if (!postProcessStep(currentStep)) return;
        if (currentStep < kPages) {
            // The custom formula page goes straight to its subcube, 8 to 13, past the unrelated
            // pages 9 to 12. Elsewhere the step is one, as from 1 to 2.
            currentStep = currentStep == 8 ? 13 : currentStep + 1;
            setStep(currentStep);
        }
        butNext->setEnabled(okToMoveOn());
        butBack->setEnabled(okToMoveBack());
        // Must come after the two lines above: on page 13 okToMoveOn() is still true, as 13 is
        // less than 14, and only stepMove() greys Next out.
        stepMove();
    });
}

void VmCalculationsCtrl::butBack_Click() {
    trap(site(this), "Private Sub butBack_Click()", [&] {
        if (currentStep > 1) {
            // The reverse of the jump in butNext_Click(): 13 returns to 8, not to 12.
            currentStep = currentStep == 13 ? 8 : currentStep - 1;
            setStep(currentStep);
        }
        butNext->setEnabled(okToMoveOn());
        butBack->setEnabled(okToMoveBack());
        // Comes last here too: back on page 8 okToMoveBack() is true, and stepMove() is what turns
        // Back off.
        stepMove();
    });
}

void VmCalculationsCtrl::butFinish_Click() {
    trap(site(this), "Private Sub butFinish_Click()", [&] {
        // Kept because editMode is cleared below, before the choice of the cell to report.
        const bool wasEditing = editMode;
        LockWindowUpdate(hWnd());
        struct Unlock {
            // Releases the window on every way out, the early return after a refusal included;
            // otherwise it would stay unpainted.
            ~Unlock() { LockWindowUpdate(0); }
        } unlock;
        // Cleared first, so that success left over from an earlier Finish cannot count for this
        // one.
        calcDone = false;
        // The return value is not used: a page may accept without having a result, and only
        // calcDone tells the two apart.
        postProcessStep(currentStep);
        // Only a reported result ends the run; after a refusal the page (and edit mode) stay.
        if (!calcDone) return;
        editMode = false;
        const CalculatedCellRef reported = wasEditing ? pEditCell : doneCell;
        // The reported cell now belongs to the cube, and a later Cancel must not take it out.
        runCell = nullptr;
        // Raised after the state is settled, because a directly connected host runs inside the
        // emit and may start the next run there.
        emit wizardResult(true, reported ? Variant(reported) : Variant::nothing());
    });
}

// The cell is looked up by name and then compared by reference, so another cell that has the same
// name is not deleted in its place.
void VmCalculationsCtrl::butCancel_Click() {
    trap(site(this), "Private Sub butCancel_Click()", [&] {
        editMode = false;
        // A cell this run put into the cube (the custom formula page's Next) goes out again.
        if (runCell && cube_ && cube_->calculatedCellByName(runCell->name()) == runCell) cube_->deleteCalculatedCell(runCell);
        runCell = nullptr;
        emit wizardResult(false, Variant::nothing());
    });
}

void VmCalculationsCtrl::butHelp_Click(int Index) {
    // Index is not used: every button of the array opens the same help.
    trap(site(this), "Private Sub butHelp_Click(Index As Integer)", [&] { help::showWizardHelp(deliverable(), this); });
}

void VmCalculationsCtrl::nameBoxChange(TextBox* box, const char* procedure) {
    // All the name boxes feed the one calcName; the procedure text only tells the error trap which
    // event was running.
    trap(site(this), procedure, [&] { calcName = box->text(); });
}

// ----- names -----

int VmCalculationsCtrl::nextCCIndex(const QString& aMemberName) const {
    return trapResult<int>(site(const_cast<VmCalculationsCtrl*>(this)),
                           "Private Function nextCCIndex(aMemberName As String) As Integer", [&](int& n) {
                               // Without a cube no name is taken, so the answer is 1.
                               n = 1;
                               if (!cube_) return;
                               auto taken = [&](const QString& candidate) {
                                   for (const auto& c : cube_->calculatedCells())
                                       if (c->name().compare(candidate, Qt::CaseInsensitive) == 0) return true;
                                   return false;
                               };
                               // Among count + 1 different names at least one is free, so count
                               // steps are enough. With Sales1, Sales2 and Sales4 in the cube, n
                               // goes from 1 to 2 to 3 and stops, because Sales3 is free.
                               const int count = cube_->calculatedCellCount();
                               for (int i = 1; i <= count && taken(aMemberName + QString::number(n)); ++i) ++n;
                           });
}

QString VmCalculationsCtrl::memberName() const { return pSelMember ? pSelMember->name() : QString(); }

void VmCalculationsCtrl::proposeName(TextBox* box) {
    // Without a member the name is the number alone, "1" in an empty cube.
    const QString name = memberName() + QString::number(nextCCIndex(memberName()));
    box->setText(name);
    // createCell() takes the name from calcName and not from the box, so the two must agree.
    calcName = name;
}

void VmCalculationsCtrl::refuse(const QString& text) {
    // Only shows the message and returns when the user closes it. The caller has to stop by
    // itself, with false or null.
    MsgBox(text, vbOKOnly + vbExclamation + vbSystemModal + vbMsgBoxSetForeground, QStringLiteral("Error"));
}

bool VmCalculationsCtrl::nameAvailable(const QString& name, const CalculatedCellRef& own) const {
    // Trimming serves the test only: a name of nothing but blanks is refused, while blanks around
    // other text stay in the name.
    if (name.trimmed().isEmpty()) {
        refuse(msg::noName());
        return false;
    }
    // Any other character is safe: the cube's statements bracket the name.
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        // Control characters include tabs and line breaks, which can come in with pasted text.
        refuse(msg::unwritableName(name));
        return false;
    }
    for (const auto& c : cube_->calculatedCells()) {
        // Compares references, so an edited cell does not clash with its own name. With the
        // default null no cell is skipped.
        if (c == own) continue;
        if (c->name().compare(name, Qt::CaseInsensitive) == 0) {
            refuse(msg::nameTaken(name));
            return false;
        }
    }
    return true;
}

bool VmCalculationsCtrl::createCell(int32_t calcKind, const QString& formula, const QString& condition,
                                    const QString& conditionDefinition, const std::function<void(const CalculatedCellRef&)>& fill) {
    // On a refusal nothing has been made yet and calcDone stays false, so Finish leaves the page
    // open.
    if (!nameAvailable(calcName)) return false;
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube_);
    cell->setName(calcName);
    cell->setBelongsToMember(pSelMember);
    cell->setCalculationType(calcKind);
    cell->setEnabled(true);
    cell->setSubCubeFormula(formula);
    cell->setSubCubeCondition(condition);
    cell->setSubCubeConditionDefinition(conditionDefinition);
    // Runs after the common fields, so a page can override them, and before the cell is added, so
    // the cube receives it complete.
    if (fill) fill(cell);
    cube_->addCalculatedCell(cell);
    if (cube_->calculatedCellByName(cell->name()) != cell) return false;  // the model refused it (and said so)
    cell->checkSubCube(pSelMember);
    // Set only once the cube holds the cell; butFinish_Click() relies on this to report doneCell.
    calcDone = true;
    doneCell = cell;
    return true;
}

// ----- choices -----

QString VmCalculationsCtrl::choiceOf(ComboBox* combo, Label* label) {
    // An empty list is the sign that the label stands in for the combo box.
    return combo->listCount() > 0 ? combo->text() : label->caption();
}

void VmCalculationsCtrl::showAsLabel(ComboBox* combo, Label* label, const QString& text) {
    // Clearing is needed as well as hiding, because choiceOf() looks at the entry count and not at
    // visibility.
    combo->clear();
    combo->setVisible(false);
    label->setCaption(text);
    label->setVisible(true);
}

DimensionRef VmCalculationsCtrl::measureDimension() const { return cube_ ? cube_->actingMeasureDimension() : nullptr; }

void VmCalculationsCtrl::fillMeasureList(ComboBox* list, const DimensionRef& measures) {
    list->clear();
    // A missing dimension, hierarchy or level leaves the list empty rather than failing, so
    // measureDimension() may pass on null.
    if (!measures || measures->hierarchyCount() < 1) return;
    const HierarchyRef h = measures->hierarchyAt(1);
    if (h->levelCount() < 1) return;
    const LevelRef first = h->levelAt(1);
    for (int j = 1; j <= first->memberCount(); ++j) list->addItem(first->memberAt(j)->caption());
}

QString VmCalculationsCtrl::measureChoice(ComboBox* list) {
    // A selected entry wins; the typed text counts only while nothing is selected.
    if (list->listIndex() >= 0) return list->list(list->listIndex());
    const QString typed = list->text();
    for (int i = 0; i < list->listCount(); ++i)
        if (list->list(i) == typed) return typed;
    // The match is exact, letter case included: "sales" does not find "Sales" and counts as no
    // choice.
    return QString();
}

DimensionRef VmCalculationsCtrl::chosenTimeDimension(const QString& name, bool refuseMissing) const {
    const DimensionRef d = cube_->timeDimensionCount() > 0 ? cube_->dimensionByName(name) : nullptr;
    // With refuseMissing false the caller gets null without a message and can decide for itself.
    if (!d && refuseMissing) refuse(msg::noTimeDimension());
    return d;
}

HierarchyRef VmCalculationsCtrl::chosenHierarchy(const DimensionRef& time, const QString& name, bool refuseMissing) const {
    // Needs a dimension, so callers check the result of chosenTimeDimension() for null first.
    const HierarchyRef h = time->hierarchyCount() > 0 ? time->hierarchyByName(name) : nullptr;
    if (!h && refuseMissing) refuse(msg::noHierarchy(time->name()));
    return h;
}

}  // namespace vt::calculations
