/*
 * Lists the records of "deFact" in a modal window, where changes can be undone, commented or
 * committed. Form_Activate reopens the recordset and fills the list in record order, so list row i
 * stands for record i, and the undo and comment handlers find their record by that position. The
 * columns are the row dimensions, the column dimensions, original value, new value, comment and
 * last the slice dimensions; the handlers compute column numbers from this order. An undo sets
 * needsRefresh, which Form_Unload reads to decide whether the sheet is redrawn. The recordset,
 * command and connection are shared state reached through dataEntry().
 */
#include "addin/frm_data_entry_changes.h"

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "common/list_columns.h"
#include "common/wait_cursor.h"
#include "runtime/format.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "frmDataEntryChanges";
const QString kSizerProgId = QStringLiteral("VmSizer.VmSizerCtrl");
// A longer comment is refused before the record is touched; 255 characters is also the most a DAO
// text field holds.
constexpr int kCommentLength = 255;

// The text a list cell shows: "-" for null or empty, text as it stands, and other types with two
// decimals, so 1234.5 becomes "1234.50". The list is thus rounded, and exact figures have to be
// read from the record.
QString cellTextOf(const dao::FieldPtr& f) {
    const Variant v = f->Value();
    if (v.isNull() || v.isEmpty()) return QStringLiteral("-");
    if (f->Type() != dao::dbText) return formatNumber(v.toDouble(), QStringLiteral("#0.00"));
    return v.toString();
}

// Axis 2 holds the row dimensions, axis 1 the column dimensions and axis 0 the slice. theCommand
// must be set.
int axisCount(int axis) { return dataEntry().theCommand->axes().item(axis)->dimensions().count(); }

// The member a list cell names: by its unique name, else the lowest level of its dimension's
// default hierarchy that has a member of that name.
olap::KMemberRef memberOfCell(const QString& header, const QString& text) {
    const olap::KSessionRef& session = dataEntry().theSession;
    if (olap::KMemberRef m = session->memberByName(QStringLiteral("[") + header + QStringLiteral("].[") + text +
                                                   QStringLiteral("]")))
        return m;
    olap::KDimensionRef d;
    // A header such as "New Value" names no dimension. The failed lookup is swallowed, d stays
    // null and the caller gets null, which marks the column as not holding a member.
    ignoreErrors([&] { d = session->dimensions().item(QStringLiteral("[") + header + QStringLiteral("]")); });
    if (!d) return nullptr;
    olap::KMemberRef found;
    const auto levels = d->defaultHierarchy()->levels();
    for (int l = 0; l < levels.count(); ++l) {
        const olap::KMemberSetRef members = levels.item(l)->members();
        for (int i = 0; i < members->count(); ++i)
            if (getMemberName(members->item(i)) == text) {
                // The break leaves only this level's loop, so a match on a later level replaces
                // this one.
                found = members->item(i);
                break;
            }
    }
    return found;
}

}  // namespace

void frmDataEntryChanges::build() {
    setCaption(QStringLiteral("Data Entry - Changes Made"));
    resizeClient(9240, 5025);
    add(lstChanges, {120, 120, 9015, 4335})->setView(ui::lvwReport);
    lstChanges->setMultiSelect(true);
    lstChanges->setTag(QStringLiteral("ltrb"));
    add(butRemove, {120, 4560, 2175, 375})->setTag(QStringLiteral("lb"));
    add(lblNote, {2400, 4545, 4335, 405});
    lblNote->setWordWrap(true);
    add(butCommit, {6840, 4560, 1095, 375})->setCaption(QStringLiteral("Commit"));
    butCommit->setTag(QStringLiteral("rb"));
    add(butClose, {8040, 4560, 1095, 375})->setCaption(QStringLiteral("Close"));
    butClose->setTag(QStringLiteral("rb"));
    add(mnuDE, {}, nullptr)->setCaption(QStringLiteral("DEMenu"));
    add(mnuEditComment, {}, mnuDE)->setCaption(QStringLiteral("Add/Edit Comment"));
    // The sizer is optional. When it is not registered the pointer stays null, and Form_Activate
    // and Form_Resize skip it.
    if (ui::isProgIdRegistered(kSizerProgId))
        VmSizerCtrl1 = ui::createControl(*this, kSizerProgId, QStringLiteral("VmSizerCtrl1"), {0, 0, 450, 450});
    lstChanges->MouseDown = [this](int16_t b, int16_t s, float x, float y) { lstChanges_MouseDown(b, s, x, y); };
    butRemove->Click = [this] { butRemove_Click(); };
    butCommit->Click = [this] { butCommit_Click(); };
    butClose->Click = [this] { butClose_Click(); };
    mnuEditComment->Click = [this] { mnuEditComment_Click(); };
}

void frmDataEntryChanges::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        // An activation that finds the error flag set only clears it and leaves the list alone;
        // the next one fills the list again.
        if (deliverable().errorShown()) {
            deliverable().setErrorShown(false);
            return;
        }
        DataEntryState& de = dataEntry();
        common::mouseWait(deliverable());
        // The recordset may already be closed, so an error from closing it again does not matter.
        if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
        de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
        auto& fields = de.deFactRS->Fields();
        std::vector<int> columns;
        auto addAxis = [&](int axis) {
            for (const auto& ad : de.theCommand->axes().item(axis)->dimensions())
                for (int f = 0; f < fields.Count(); ++f)
                    if (QStringLiteral("[") + fields.Item(f)->Name() + QStringLiteral("]") == ad->uniqueName()) {
                        columns.push_back(f);
                        break;
                    }
        };
        // With two row dimensions and one column dimension, the columns counted from 0 are 0 and 1
        // for rows, 2 for the column dimension, 3 original value, 4 new value, 5 comment, and the
        // slice from 6 on.
        addAxis(2);
        addAxis(1);
        for (const char* name : {"Original Value", "New Value", "Comment"})
            for (int f = 0; f < fields.Count(); ++f)
                if (fields.Item(f)->Name() == QLatin1String(name)) {
                    columns.push_back(f);
                    break;
                }
        addAxis(0);
        lstChanges->columnHeaders().clear();
        for (int f : columns) lstChanges->columnHeaders().add(-1, QString(), fields.Item(f)->Name());
        lstChanges->listItems().clear();
        const int n = realRecordCount(de.deFactRS);
        // DAO raises an error when asked to move in an empty recordset.
        if (n > 0) de.deFactRS->MoveFirst();
        for (int r = 0; r < n; ++r) {
            // The first column is the item's own text and the others are sub-items counted from 1,
            // so k is both the position in columns and the sub-item number.
            ui::ListItem* item = lstChanges->listItems().add(-1, QString(), fields.Item(columns.front())->Value().toString());
            for (size_t k = 1; k < columns.size(); ++k)
                item->setSubItem(static_cast<int>(k), cellTextOf(fields.Item(columns[k])));
            de.deFactRS->MoveNext();
        }
        common::autosizeColumns(deliverable(), lstChanges.get());
        common::mouseNormal(deliverable());
        if (shell().excelApp) shell().excelApp->setScreenUpdating(true);
        if (VmSizerCtrl1) ui::lateSet(VmSizerCtrl1, QStringLiteral("theControls"), ui::fromQObject(this));
        if (de.parentChanged) {
            butRemove->setCaption(QStringLiteral("Undo All"));
            lblNote->setCaption(QStringLiteral("Because you have made parent level changes, selective changes cannot be undone"));
        } else {
            butRemove->setCaption(QStringLiteral("Undo Selected Change(s)"));
            lblNote->setCaption(QString());
        }
    });
}

void frmDataEntryChanges::lstChanges_MouseDown(int16_t Button, int16_t, float x, float y) {
    trap({deliverable(), kModule, this},
         "Private Sub lstChanges_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
             if (Button != ui::vbRightButton) return;
             ui::ListItem* item = lstChanges->hitTest(x, y);
             if (!item) return;
             // The selection is reduced to the row under the pointer, because mnuEditComment_Click
             // works on the selected item and not on the place clicked.
             for (int i = 1; i <= lstChanges->listItems().count(); ++i) lstChanges->listItems().item(i)->setSelected(false);
             item->setSelected(true);
             lstChanges->setSelectedItem(item);
             lstChanges->setDropHighlight(item);
             popupMenu(mnuDE.get());
         });
}

void frmDataEntryChanges::mnuEditComment_Click() {
    trap({deliverable(), kModule, this}, "Private Sub mnuEditComment_Click()", [&] {
        DataEntryState& de = dataEntry();
        // The original and new values stand between the dimensions and the comment: two row
        // dimensions and one column dimension give sub-item 5.
        const int commentColumn = axisCount(2) + axisCount(1) + 2;
        ui::ListItem* item = lstChanges->selectedItem();
        if (!item) return;
        const QString current = item->subItem(commentColumn);
        const QString answer = ui::InputBox(QStringLiteral("Comment:"), QStringLiteral("Edit Data Change Comment"), current);
        // An empty answer counts as a cancel, and the stored comment stays.
        if (answer.isEmpty()) return;
        if (answer.size() > kCommentLength) {
            detail::deMessage(QStringLiteral("A comment can hold at most %1 characters.").arg(kCommentLength),
                              ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
            return;
        }
        item->setSubItem(commentColumn, answer);
        de.deFactRS->MoveFirst();
        // Row numbers start at 1 and Move counts from the first record, so row 1 moves by 0.
        de.deFactRS->Move(item->index() - 1);
        // DAO accepts a new field value only between Edit and Update, and Update is what stores
        // it.
        de.deFactRS->Edit();
        de.deFactRS->setValue(QStringLiteral("Comment"), Variant(answer));
        de.deFactRS->Update();
        common::autosizeColumns(deliverable(), lstChanges.get());
    });
}

// Rebuilds the cell's coordinates from the member names in row i, counted from 1, and writes the
// earlier figure back through WriteBackData. The record and the list row go only after that
// succeeds, so a refused write leaves both in place. Removing a row shifts those below it, so a
// caller undoing several has to work from the bottom up.
bool frmDataEntryChanges::undoRow(int i) {
    DataEntryState& de = dataEntry();
    ui::ListItem* item = lstChanges->listItems().item(i);
    auto& headers = lstChanges->columnHeaders();
    QStringList memberNames, dimensionNames;
    for (int j = 1; j <= headers.count(); ++j) {
        const QString h = headers.item(j)->text;
        const QString v = j == 1 ? item->text() : item->subItem(j - 1);
        // Columns that resolve to no member are passed over. Both lists grow together, so entry d
        // of one belongs to entry d of the other.
        if (olap::KMemberRef m = memberOfCell(h, v)) {
            memberNames << m->uniqueName();
            dimensionNames << h;
        }
    }
    de.deFactRS->MoveFirst();
    de.deFactRS->Move(i - 1);
    // The new value follows the original value: with two row dimensions and one column dimension
    // it is sub-item 4.
    const QString newText = item->subItem(headers.count() >= 3 ? axisCount(2) + axisCount(1) + 1 : 1);
    bool written = true;
    // When the new value is the null text nothing is written back; written stays true, and the
    // record and row are simply removed.
    if (newText != de.nullText) {
        // Read from the record because the list shows only two decimals.
        double value = de.deFactRS->value(QStringLiteral("Original Value")).toDouble();
        QStringList rows, cols, slice;
        auto onAxis = [&](int axis, const QString& dim) {
            for (const auto& ad : de.theCommand->axes().item(axis)->dimensions())
                if (ad->dimension()->name() == dim) return true;
            return false;
        };
        for (int d = 0; d < dimensionNames.size(); ++d) {
            if (onAxis(2, dimensionNames[d])) rows << memberNames[d];
            else if (onAxis(1, dimensionNames[d])) cols << memberNames[d];
            else if (onAxis(0, dimensionNames[d])) slice << memberNames[d];
        }
        // The order rows, columns, slice and the "K" in front must agree with the keys in
        // parentValues, or the lookup below finds nothing.
        const QString cellKey = deformat::joinKey(rows) + deformat::kAxisSeparator + deformat::joinKey(cols) +
                                deformat::kAxisSeparator + deformat::joinKey(slice);
        if (de.parentValues) {
            const auto it = de.parentValues->find(QStringLiteral("K") + cellKey);
            if (it != de.parentValues->end()) {
                // A figure held in parentValues takes precedence over the record's original value,
                // and erasing it makes it serve for one undo only.
                value = *it;
                de.parentValues->erase(it);
            }
        }
        int rPos = -1, cPos = -1;
        getRowAndColPos(rows, cols, rPos, cPos);
        written = WriteBackData(rPos, cPos, value, true, false, (rows + cols + slice).join(QLatin1Char(',')),
                                deformat::joinKey(slice));
    }
    if (!written) return false;
    // The recordset is shared, so the position is set afresh after the write-back; Delete removes
    // whichever record is current.
    de.deFactRS->MoveFirst();
    de.deFactRS->Move(i - 1);
    de.deFactRS->Delete();
    lstChanges->listItems().remove(i);
    return true;
}

void frmDataEntryChanges::butRemove_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butRemove_Click()", [&] {
        DataEntryState& de = dataEntry();
        needsRefresh = true;
        auto& items = lstChanges->listItems();
        // Parent level changes are undone together, so the person's own selection is widened to
        // the whole list before the question is asked.
        if (de.parentChanged)
            for (int i = items.count(); i >= 1; --i) items.item(i)->setSelected(true);
        bool any = false;
        for (int i = 1; i <= items.count(); ++i) any = any || items.item(i)->selected();
        if (!any) return;
        if (detail::deMessage(QStringLiteral("Are you sure you want to undo the selected changes?"),
                              ui::vbYesNo + ui::vbQuestion, QStringLiteral("Confirm Delete")) != ui::vbYes)
            return;
        // Bottom up, because undoRow removes the row and its record. With rows 2 and 5 selected,
        // removing 5 first leaves 2 in place; the other way round, row 5 would have become row 4.
        for (int i = items.count(); i >= 1; --i)
            if (items.item(i)->selected()) undoRow(i);
        if (de.parentChanged && de.adoConnection) {
            // Drops what the open transaction holds and starts a new one. Each call ignores its
            // own errors, so a failed rollback does not keep BeginTrans from being tried, and
            // transStarted is then taken from the connection itself.
            ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
            ignoreErrors([&] { de.adoConnection->BeginTrans(); });
            de.transStarted = de.adoConnection->inTransaction();
        }
        common::autosizeColumns(deliverable(), lstChanges.get());
        common::mouseNormal(deliverable());
        needsRefresh = true;
    });
}

void frmDataEntryChanges::butCommit_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butCommit_Click()", [&] {
        // Has to be cleared before unload, since Form_Unload reads it; after a commit this window
        // does not refresh the sheet.
        needsRefresh = false;
        deCommit();
        unload();
    });
}

void frmDataEntryChanges::butClose_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butClose_Click()", [&] { unload(); });
}

void frmDataEntryChanges::Form_Resize() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Resize()", [&] {
        if (VmSizerCtrl1) ui::lateCall(VmSizerCtrl1, QStringLiteral("doResize"));
    });
}

void frmDataEntryChanges::Form_Unload(int16_t&) {
    trap({deliverable(), kModule, this}, "Private Sub Form_Unload(Cancel As Integer)", [&] {
        DataEntryState& de = dataEntry();
        const bool kept = de.autoUpdate;
        de.autoUpdate = true;
        // autoUpdate is forced on for the refresh only. The destructor puts the earlier value back
        // on each way out, including an exception from refreshData.
        struct Restore {
            bool kept;
            ~Restore() { dataEntry().autoUpdate = kept; }
        } restore{kept};
        // Without a command there is no query to refresh from, even when an undo asked for it.
        if (needsRefresh && de.theCommand) refreshData();
    });
}

// Shown modally, so the call returns only when the window has closed.
void showDataEntryChanges() { ui::forms(deliverable()).get<frmDataEntryChanges>().show(ui::vbModal); }

}  // namespace vt::vtmain
