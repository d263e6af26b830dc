// Step 6 of the file route: matching the input fields to the cube's dimensions and measures. Rules
// are made by dragging a field from one list onto the other, by matching equal names, or by a
// default member chosen from the popup of a dimension. Next is allowed while every dimension and
// at least one measure take part in a rule. The page says how the members of the cube's time
// dimensions are named, since a file's date columns must hold those names.

#include "vm_data_import_ctrl.h"

#include "delimited_text.h"
#include "frm_pick_single_member.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/controls/menu.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

// The tags tell the two kinds of items in lstCubeFields apart. DimsOK asks for every dimension but
// just one measure, and only a dimension gets the popup for a default member.
const QString kDimensionTag = QStringLiteral("DIMENSION");
const QString kMeasureTag = QStringLiteral("MEASURE");

QString tagOf(const ListItem* i) { return i->tag().toString(); }

// Items count from 1. The comparison is exact, case included, and of several items with the same
// text the first one is found. Returns null when there is none.
ListItem* firstWithText(ListView* list, const QString& text) {
    for (int i = 1; i <= list->listItems().count(); ++i)
        if (list->listItems().item(i)->text() == text) return list->listItems().item(i);
    return nullptr;
}

}  // namespace

void VmDataImportCtrl::setupStep6File() {
    trap(site(this), "Private Sub setupStep6()", [&] {
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        // The order matters: the field names fill the input list, the lists and rules set the
        // icons, and SetNextButton reads those icons last.
        SetUpReportFields();
        SetupOptionFields();
        showTimeMemberNames();
        SetNextButton();
    });
}

void VmDataImportCtrl::SetUpReportFields() {
    trap(site(this), "Private Sub SetUpReportFields()", [&] {
        QStringList first;
        // The first record is split with the separators and qualifier of the format step. If
        // nothing can be read, first.value(0) yields an empty string rather than failing.
        readRecords(inputFilePath, qualifierInUse(), 1, first);
        inputFieldNames.clear();
        QStringList fields;
        const int n = splitLineMulti(first.value(0), separators, fields, qualifierInUse(), consecutiveAsOne != 0);
        if (headerRow) {
            inputFieldNames = fields;
        } else {
            // Without a header line the names are made up from the position: three fields become
            // "Field 1", "Field 2" and "Field 3". Rules refer to fields by these names, so
            // changing the wording would orphan the rules that hold them.
            for (int k = 1; k <= n; ++k) inputFieldNames << QStringLiteral("Field %1").arg(k);
        }
    });
}

// Rebuilds both field lists and the list of rules from inputFieldNames, the cube and fieldRules.
// Small icon 1 marks a field without a rule and 2 a field in a rule. That icon is the state DimsOK
// tests, so every change to the rules has to keep it in step.
void VmDataImportCtrl::SetupOptionFields() {
    trap(site(this), "Private Sub SetupOptionFields()", [&] {
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        // The items are made afresh: no drag may still point at the old ones.
        dragInputItem = nullptr;
        dragCubeItem = nullptr;
        disarm();
        lstInputFields->listItems().clear();
        lstCubeFields->listItems().clear();
        for (const QString& name : inputFieldNames) {
            ListItem* item = lstInputFields->listItems().add(-1, QString(), name, 1, 1);
            item->setToolTipText(name);
        }
        if (olapSession) {
            const olap::KList<olap::KMeasure> measures = olapSession->measures();
            const QString measuresDim =
                measures.count() > 0 ? measures.item(0)->dimension()->uniqueName() : QString();
            const olap::KDimensions dims = olapSession->dimensions();
            for (int i = 0; i < dims.count(); ++i) {
                const olap::KDimensionRef d = dims.item(i);
                // Measures are listed on their own below, so their dimension is left out here. It
                // is recognised by its flag or by being the dimension of the first measure.
                if (d->isMeasures() || d->uniqueName() == measuresDim) continue;
                ListItem* item = lstCubeFields->listItems().add(-1, d->uniqueName(), d->name(), 1, 1);
                item->setTag(Variant(kDimensionTag));
                item->setToolTipText(d->name());
            }
            for (int i = 0; i < measures.count(); ++i) {
                const olap::KMeasureRef m = measures.item(i);
                ListItem* item = lstCubeFields->listItems().add(-1, m->uniqueName(), m->name(), 1, 1);
                item->setTag(Variant(kMeasureTag));
                item->setToolTipText(m->name());
            }
        }
        lstCubeFields->refresh();

        // Runs backwards so that a removal does not shift the rules still to be tested. Default
        // rules have no input field and are kept; the others go when their input is not in the new
        // list.
        for (qsizetype i = fieldRules.size() - 1; i >= 0; --i) {
            const relation& r = fieldRules.at(i);
            if (r.Type == kDefaultTo || firstWithText(lstInputFields, r.input)) continue;
            fieldRules.removeAt(i);
        }
        lstRules->listItems().clear();
        // Rules that are left are shown as they are, in the order of fieldRules. Names are matched
        // automatically only when there are none, so a user's choices are not mixed with guesses.
        if (!fieldRules.isEmpty()) {
            for (const relation& r : fieldRules) {
                addRuleRow(r);
                SetFieldIcon(QStringLiteral("IN"), r.input, 2);
                SetFieldIcon(QStringLiteral("OUT"), r.output, 2);
            }
        } else {
            autoMatch();
        }
    });
}

// Compares whole names without regard to case, so "region" matches "Region" but "Region 1" does
// not. Dimensions stand before measures in the cube list, so a dimension wins if both bear the
// name. The rule stores both texts as written, because later lookups are exact.
void VmDataImportCtrl::autoMatch() {
    for (int i = 1; i <= lstInputFields->listItems().count(); ++i) {
        ListItem* in = lstInputFields->listItems().item(i);
        for (int j = 1; j <= lstCubeFields->listItems().count(); ++j) {
            ListItem* out = lstCubeFields->listItems().item(j);
            if (in->text().toUpper() != out->text().toUpper()) continue;
            const relation r{in->text(), out->text(), kLoadInto, QString()};
            fieldRules << r;
            addRuleRow(r);
            in->setSmallIcon(2);
            out->setSmallIcon(2);
            break;
        }
    }
}

// Shows a rule as input, type, output and member. Row i + 1 belongs to rule i of fieldRules, which
// setRelation relies on when it removes a row, so a caller must add to both in the same order.
void VmDataImportCtrl::addRuleRow(const relation& r) {
    ListItem* row = lstRules->listItems().add(-1, QString(), r.input);
    row->setSubItem(1, r.Type);
    row->setSubItem(2, r.output);
    row->setSubItem(3, r.Member);
}

void VmDataImportCtrl::SetFieldIcon(const QString& fieldType, const QString& value, int icon) {
    ListView* list = fieldType == QLatin1String("IN") ? lstInputFields.get() : lstCubeFields.get();
    // A text without an item is passed over. Default rules depend on this, as their input is
    // empty.
    if (ListItem* item = firstWithText(list, value)) item->setSmallIcon(icon);
}

void VmDataImportCtrl::showTimeMemberNames() {
    // Each level from the lowest up, named by its first member: the file's values must be such
    // names (the calendar makes them, so the person has not typed them).
    QStringList sentences;
    // Without a cube model the loop does not run, the text stays empty and the label is hidden.
    for (int i = 1; cubeModel && i <= cubeModel->dimensionCount(); ++i) {
        const DimensionRef d = cubeModel->dimensionAt(i);
        if (!d || d->dimensionType() != DIMENSION_TYPE_TIME || d->hierarchyCount() == 0) continue;
        const HierarchyRef h = d->hierarchyAt(1);
        QStringList examples;
        // Levels without members are skipped. For a dimension Time with the levels Year and Month,
        // whose first members are 2020 and Jan, the sentence reads "Time members are named like
        // Jan (Month), 2020 (Year)."
        for (int l = h->levelCount(); l >= 1; --l) {
            const LevelRef lv = h->levelAt(l);
            if (lv && lv->memberCount() > 0) examples << lv->memberAt(1)->name() + QStringLiteral(" (") + lv->name() + QLatin1Char(')');
        }
        if (!examples.isEmpty())
            sentences << d->name() + QStringLiteral(" members are named like ") + examples.join(QStringLiteral(", ")) +
                             QLatin1Char('.');
    }
    const QString text = sentences.join(QLatin1Char(' '));
    lblTimeMembers->setCaption(text);
    lblTimeMembers->setToolTipText(text);
    lblTimeMembers->setVisible(!text.isEmpty());
}

// Works from the icons, not from fieldRules. One dimension still showing icon 1 is enough for
// false. Measures without a rule do no harm as long as one of them shows icon 2, and an empty cube
// list gives false.
bool VmDataImportCtrl::DimsOK() {
    bool anyMeasure = false;
    for (int i = 1; i <= lstCubeFields->listItems().count(); ++i) {
        ListItem* item = lstCubeFields->listItems().item(i);
        if (tagOf(item) == kDimensionTag && item->smallIcon() == 1) return false;
        if (tagOf(item) == kMeasureTag && item->smallIcon() == 2) anyMeasure = true;
    }
    return anyMeasure;
}

void VmDataImportCtrl::SetNextButton() {
    trap(site(this), "Private Sub SetNextButton()", [&] { butNext->setEnabled(DimsOK()); });
}

// Makes a rule after removing the ones it replaces, so that a field is not left in two rules. With
// the rules A to X and B to Y, joining A to Y first drops A to X, then B to Y, and adds A to Y; B
// and X are free again.
void VmDataImportCtrl::setRelation(const QString& inp, const QString& outp, const QString& rType, const QString& Member) {
    trap(site(this), "Private Sub setRelation(inp As String, outp As String, rType As String, Member As String)", [&] {
        auto dropFirst = [&](auto matches) {
            for (qsizetype i = 0; i < fieldRules.size(); ++i) {
                if (!matches(fieldRules.at(i))) continue;
                // takeAt hands over a copy, which is needed because the names are used after the
                // rule has left the list.
                const relation old = fieldRules.takeAt(i);
                SetFieldIcon(QStringLiteral("IN"), old.input, 1);
                SetFieldIcon(QStringLiteral("OUT"), old.output, 1);
                // fieldRules counts from 0 and the rows of lstRules from 1.
                lstRules->listItems().remove(static_cast<int>(i) + 1);
                return;
            }
        };
        // A default rule comes with an empty input. Without this test it would remove another
        // default rule, since they all have an empty input.
        if (!inp.isEmpty()) dropFirst([&](const relation& r) { return r.input == inp; });
        if (!outp.isEmpty()) dropFirst([&](const relation& r) { return r.output == outp; });
        const relation r{inp, outp, rType, Member};
        fieldRules << r;
        addRuleRow(r);
        // Has to follow the removals, which may just have set these same fields back to icon 1.
        SetFieldIcon(QStringLiteral("IN"), inp, 2);
        SetFieldIcon(QStringLiteral("OUT"), outp, 2);
    });
}

void VmDataImportCtrl::butGuess_Click() {
    trap(site(this), "Private Sub butGuess_Click()", [&] {
        // With no rules left, SetupOptionFields goes on to autoMatch. Rules made by hand and
        // default members are lost.
        fieldRules.clear();
        SetupOptionFields();
        SetNextButton();
    });
}

void VmDataImportCtrl::disarm() {
    dragArmed = false;
    // A start of 0 also means that no press has been recorded; listMouseMove tests for it.
    dragStartX = 0;
}

void VmDataImportCtrl::lstInputFields_Click() {
    trap(site(this), "Private Sub lstInputFields_click()", [&] {
        disarm();
        ListItem* selected = lstInputFields->selectedItem();
        if (!selected) return;
        // Stays null when the field is in no rule or the rule is a default without an input field.
        // That null is passed on, so the other list does not go on pointing at an unrelated field.
        ListItem* target = nullptr;
        for (const relation& r : fieldRules) {
            if (r.input != selected->text()) continue;
            target = firstWithText(lstCubeFields, r.output);
            break;
        }
        lstCubeFields->setSelectedItem(target);
        if (target) target->ensureVisible();
    });
}

void VmDataImportCtrl::lstCubeFields_Click() {
    trap(site(this), "Private Sub lstCubeFields_Click()", [&] {
        disarm();
        ListItem* selected = lstCubeFields->selectedItem();
        if (!selected) return;
        ListItem* target = nullptr;
        for (const relation& r : fieldRules) {
            if (r.output != selected->text()) continue;
            target = firstWithText(lstInputFields, r.input);
            break;
        }
        lstInputFields->setSelectedItem(target);
        if (target) target->ensureVisible();
    });
}

void VmDataImportCtrl::listMouseDown(ListView* list, int16_t Button, float x, float y) {
    trap(site(this), list == lstInputFields.get()
                         ? "Private Sub lstInputFields_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)"
                         : "Private Sub lstCubeFields_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             disarm();
             ListItem* item = list->hitTest(x, y);
             // One of the two drag items is set and the other cleared, so the drop handlers can
             // tell which list the drag came from. A press beside the items stores null, and a
             // later drop then makes no rule.
             if (list == lstInputFields.get()) {
                 dragInputItem = item;
                 dragCubeItem = nullptr;
             } else {
                 dragCubeItem = item;
                 dragInputItem = nullptr;
             }
             // The item is selected before the popup opens because mnuSetDefault_Click takes its
             // dimension from the selection.
             list->setSelectedItem(item);
             list->setDropHighlight(item);
             if (Button == vbLeftButton) {
                 dragArmed = true;
                 dragStartX = x;
                 dragStartY = y;
             } else if (Button == vbRightButton && list == lstCubeFields.get() && item && tagOf(item) == kDimensionTag) {
                 form()->popupMenu(mnuCubePopup);
             }
         });
}

void VmDataImportCtrl::listMouseMove(ListView* list, int16_t Button, float x, float y) {
    trap(site(this), list == lstInputFields.get()
                         ? "Private Sub lstInputFields_MouseMove(Button As Integer, Shift As Integer, x As Single, y As Single)"
                         : "Private Sub lstCubeFields_MouseMove(Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             // No button is down any more, so the press ended without a drag and its start point
             // is void.
             if (Button == 0) {
                 disarm();
                 list->drag(vbCancel);
                 return;
             }
             if (!dragArmed) {
                 list->drag(vbCancel);
                 return;
             }
             // A drag begins once the mouse is more than 75 units from the press in either
             // direction, so a slightly unsteady click remains a click. With a press at x = 500,
             // 575 is still a click and 576 starts the drag.
             const bool outside = x < dragStartX - 75 || x > dragStartX + 75 || y < dragStartY - 75 || y > dragStartY + 75;
             if (dragStartX != 0 && outside) {
                 list->drag(vbBeginDrag);
                 // Disarmed at once so that further movement does not begin the same drag again.
                 disarm();
             }
         });
}

void VmDataImportCtrl::listDragOver(ListView* list, float x, float y) {
    trap(site(this), list == lstInputFields.get()
                         ? "Private Sub lstInputFields_DragOver(Source As Control, x As Single, y As Single, State As Integer)"
                         : "Private Sub lstCubeFields_DragOver(Source As Control, x As Single, y As Single, State As Integer)",
         [&] {
             if (ListItem* item = list->hitTest(x, y)) list->setSelectedItem(item);
         });
}

void VmDataImportCtrl::lstCubeFields_DragDrop(float x, float y) {
    trap(site(this), "Private Sub lstCubeFields_DragDrop(Source As Control, x As Single, y As Single)", [&] {
        ListItem* target = lstCubeFields->hitTest(x, y);
        if (!target) return;
        // dragInputItem is null if the drag began in this same list, and then no rule is made. The
        // rule runs from input to cube field whichever way the user dragged.
        if (dragInputItem) setRelation(dragInputItem->text(), target->text(), kLoadInto, QString());
        dragInputItem = nullptr;
        dragCubeItem = nullptr;
        lstInputFields->drag(vbCancel);
        SetNextButton();
    });
}

void VmDataImportCtrl::lstInputFields_DragDrop(float x, float y) {
    trap(site(this), "Private Sub lstInputFields_DragDrop(Source As Control, x As Single, y As Single)", [&] {
        ListItem* target = lstInputFields->hitTest(x, y);
        if (dragCubeItem && target) setRelation(target->text(), dragCubeItem->text(), kLoadInto, QString());
        dragInputItem = nullptr;
        dragCubeItem = nullptr;
        lstCubeFields->drag(vbCancel);
        SetNextButton();
    });
}

// Looks a dimension up in the cube model by its exact name. The cube list is filled from
// olapSession, so a name shown there need not be found here; the caller has to handle null.
DimensionRef VmDataImportCtrl::GetDimObject(const QString& dimName) {
    if (!cubeModel) return nullptr;
    for (int i = 1; i <= cubeModel->dimensionCount(); ++i) {
        DimensionRef d = cubeModel->dimensionAt(i);
        if (d && d->name() == dimName) return d;
    }
    return nullptr;
}

void VmDataImportCtrl::mnuSetDefault_Click() {
    trap(site(this), "Private Sub mnuSetDefault_Click()", [&] {
        // Its destructor updates the Next button on every way out, including the early returns.
        struct Next {
            VmDataImportCtrl* c;
            ~Next() { c->SetNextButton(); }
        } next{this};
        ListItem* selected = lstCubeFields->selectedItem();
        if (!selected) return;
        const DimensionRef dim = GetDimObject(selected->text());
        if (!dim) {
            refuse(QStringLiteral("The dimension '") + selected->text() + QStringLiteral("' could not be found in the cube."));
            return;
        }
        frmPickSingleMember& picker = ui::forms(deliverable()).get<frmPickSingleMember>();
        std::optional<MemberRef> chosen = picker.pick(dim, false);
        // Two cases end without a rule: no choice came back, or the choice holds no member.
        if (!chosen || !*chosen) return;
        setRelation(QString(), selected->text(), kDefaultTo, (*chosen)->caption());
    });
}

// Removes rules whose input field or cube field is gone and names them in one message, whereas
// SetupOptionFields drops them silently. inputFieldNames must be filled before the call. Without a
// session cubeFields stays empty, so every rule counts as stale.
void VmDataImportCtrl::dropStaleRules(const QString& profile) {
    QStringList cubeFields;
    if (olapSession) {
        const olap::KDimensions dims = olapSession->dimensions();
        for (const olap::KDimensionRef& d : dims.items())
            if (!d->isMeasures()) cubeFields << d->name();
        const olap::KList<olap::KMeasure> measures = olapSession->measures();
        for (const olap::KMeasureRef& m : measures.items()) cubeFields << m->name();
    }
    QStringList gone;
    for (qsizetype i = fieldRules.size() - 1; i >= 0; --i) {
        const relation& r = fieldRules.at(i);
        const bool inputThere = r.Type == kDefaultTo || inputFieldNames.contains(r.input);
        const bool outputThere = cubeFields.contains(r.output);
        if (inputThere && outputThere) continue;
        // The loop runs backwards, so prepend restores the order of the rules for the message. A
        // lost rule reads "Region -> Market", a lost default "Scenario (default Actual)". The text
        // is built before removeAt, which ends the life of r.
        gone.prepend(r.Type == kDefaultTo ? r.output + QStringLiteral(" (default ") + r.Member + QLatin1Char(')')
                                          : r.input + QStringLiteral(" -> ") + r.output);
        fieldRules.removeAt(i);
    }
    if (gone.isEmpty()) return;
    refuse(QStringLiteral("The profile '") + profile +
           QStringLiteral("' has rules for fields or dimensions that no longer exist. These rules were left out:\r\r") +
           gone.join(QStringLiteral("\r")));
}

}  // namespace vt::dataimport
