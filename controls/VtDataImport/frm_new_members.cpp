/*
 * Lets the user gather, re-parent and delete members that are still only pending, with nothing
 * written back until OK. Both openings list the pending members and copy them to working_;
 * ShowForm also searches the picked cells and adds what it finds to the rows and to working_. A
 * row is matched to its record by dimension name and member name, so the zero-width fourth column
 * is the key the edit handlers depend on. On OK the pending list is replaced, then the areas are
 * widened by comparing working_ with saved_, and only after that are both copies and the sheet
 * references dropped.
 */
#include "frm_new_members.h"

#include "frm_pick_single_member.h"
#include "import_private.h"
#include "report_types.h"
#include "vm_data_import_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/geometry.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/controls/menu.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

#include <QSet>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

TrapSite formSite(Form* f) { return TrapSite{deliverable(), "frmNewMembers", f}; }

// Takes the text as the cell displays it, not its stored value: a number 1500 formatted with a
// separator reads "1,500". Captions are compared in this form.
QString cellText(const sheet::RangeRef& cell) { return cell->Text().toString(); }

// An empty string, such as a formula can return, counts as blank, but a cell holding a space does
// not. collectCells uses this to decide how far a heading reaches.
bool isBlank(const Variant& v) { return v.isEmpty() || v.isNull() || (v.isString() && v.toString().isEmpty()); }

}  // namespace

void frmNewMembers::message(const QString& text) { MsgBox(text, kRefusalStyle, QStringLiteral("Error...")); }

void frmNewMembers::build() {
    setCaption(QStringLiteral("Add members..."));
    setBorderStyle(vbFixedDialog);
    resizeClient(7200, 4680);
    Frame* info = add(frameInfo, {120, 60, 6960, 615});
    info->setCaption(QStringLiteral("Important"));
    add(lblInfo, {120, 240, 6720, 255}, info)
        ->setCaption(QStringLiteral("Members wont be added to the cube until the data import process is started."));
    ListView* l = add(lstVwNewMembers, {120, 780, 6960, 3240});
    l->setView(lvwReport);
    l->setMultiSelect(true);
    l->setFullRowSelect(true);
    // The fourth column carries MemName, by which deletion and parent changes find the record
    // behind a row. Changing the column order means changing the subItem numbers in those handlers
    // too.
    for (const char* c : {"Dimension", "Member Caption", "Parent Name", "Member Name"})
        l->columnHeaders().add(-1, QString(), QString::fromLatin1(c));
    add(cmdChangeParent, {120, 4140, 1335, 375})->setCaption(QStringLiteral("Change &Parent"));
    add(cmdDeleteMembers, {1560, 4140, 1095, 375})->setCaption(QStringLiteral("&Delete"));
    add(cmdCancel, {4800, 4140, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    add(cmdOk, {5985, 4140, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(mnuParent, {}, nullptr)->setCaption(QStringLiteral("Parent"));
    // Hidden because it serves only as the container of the pop-up menu that a right click opens.
    mnuParent->setVisible(false);
    add(mnuChangeParent, {}, mnuParent)->setCaption(QStringLiteral("ChangeParent"));
    add(mnuRemoveParent, {}, mnuParent)->setCaption(QStringLiteral("Remove Parent"));
    cmdOk->Click = [this] { cmdOK_Click(); };
    cmdCancel->Click = [this] { cmdCancel_Click(); };
    cmdDeleteMembers->Click = [this] { cmdDeleteMembers_Click(); };
    cmdChangeParent->Click = [this] { cmdChangeParent_Click(); };
    mnuChangeParent->Click = [this] { cmdChangeParent_Click(); };
    mnuRemoveParent->Click = [this] { RemoveParent(); };
    l->DblClick = [this] {
        if (lstVwNewMembers->selectedItem()) cmdChangeParent_Click();
    };
    l->MouseUp = [this](int16_t b, int16_t s, float x, float y) { lstVwNewMembers_MouseUp(b, s, x, y); };
}

void frmNewMembers::Form_Load() {
    trap(formSite(this), "Private Sub Form_Load()", [&] {
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        lstVwNewMembers->listItems().clear();
        // The three visible columns share the width equally, less one unit each: a list 6960 wide
        // gives 6960 / 3 - 1 = 2319.
        const int w = lstVwNewMembers->width() / 3 - 1;
        for (int i = 1; i <= 3; ++i) lstVwNewMembers->columnHeaders().setWidth(i, w);
        // Width 0 keeps the member name out of sight while the handlers can still read it from the
        // row.
        lstVwNewMembers->columnHeaders().setWidth(4, 0);
    });
}

void frmNewMembers::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap(formSite(this), "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // An unload made by code leaves Result and the working copy as they are. Any other way of
        // closing counts as Cancel.
        if (UnloadMode == vbFormCode) return;
        working_.reset();
        KillObjects();
        Result = false;
    });
}

// Reads the pending list, not working_, so it belongs at the opening, before any edit; called
// later it would bring deleted rows back.
void frmNewMembers::PopulateListView() {
    lstVwNewMembers->listItems().clear();
    const NewMembersListRef& pending = pendingNewMembers();
    // With no pending list the view simply stays empty.
    if (!pending) return;
    for (const NewDimensionMembersRef& d : *pending)
        for (int k = 1; k <= d->NewMembersCount && k <= d->newMembers()->Count(); ++k) {
            const NewMemberRef m = d->newMembers()->Item(k);
            ListItem* row = lstVwNewMembers->listItems().add(-1, QString(), d->DimensionName);
            row->setSubItem(1, m->MemCaption);
            row->setSubItem(2, m->MemParentObj ? m->MemParentObj->caption() : QString());
            row->setSubItem(3, m->MemName);
        }
}

// OK and Cancel are left out on purpose of the rule: once the last row is deleted, OK must still
// be available to accept the empty result.
void frmNewMembers::enableCommands() {
    const bool any = lstVwNewMembers->listItems().count() > 0;
    cmdDeleteMembers->setEnabled(any);
    cmdChangeParent->setEnabled(any);
    mnuChangeParent->setEnabled(any);
    mnuRemoveParent->setEnabled(any);
}

void frmNewMembers::ShowForm() {
    trap(formSite(this), "Public Sub ShowForm()", [&] {
        // Comes before the list is filled, because Form_Load clears the rows.
        touch();
        PopulateListView();
        Result = false;
        changed_ = false;
        // Must precede the search, since AddNewMember writes its finds straight into *working_.
        working_ = copyNewMembers(pendingNewMembers());
        const DimensionRef measures = theCube ? theCube->measureDimension() : nullptr;
        for (const NewMemberArea& area : DimensionAreas) {
            // Captions in the measures area are not searched, so a measure is never proposed as a
            // new member.
            if (measures && area.DimensionName == measures->name()) continue;
            if (!TheRange || !area.DimensionRange || !TheXL) continue;
            // The lines of every area of the dimension range, not of its first only.
            const sheet::RangeRef lines =
                area.RowOrColRange == 0 ? report::entireRowsOf(area.DimensionRange) : report::entireColumnsOf(area.DimensionRange);
            // The pick is cut down to the full rows or columns of the area. With an area in B2:D2
            // heading columns, a pick of A1:F3 leaves A2:F2, so headings outside the area's
            // present cells are found as well.
            const sheet::RangeRef picked = report::isect(TheRange, lines);
            if (picked) CheckForNewMembers(area.DimensionName, picked);
        }
        // The rows include members pending from before, so the window still opens when this pick
        // adds nothing but earlier members wait. Only an entirely empty list ends here, with
        // Result false.
        if (lstVwNewMembers->listItems().count() == 0) {
            KillObjects();
            message(QStringLiteral("No new members were found"));
            return;
        }
        enableCommands();
        show(vbModal);
    });
}

// Makes no search and so needs no TheRange. theCube is still needed to change a parent, and TheXL
// to widen an area on OK.
void frmNewMembers::ShowFormForEdit() {
    trap(formSite(this), "Public Sub ShowFormForEdit()", [&] {
        touch();
        PopulateListView();
        working_ = copyNewMembers(pendingNewMembers());
        if (lstVwNewMembers->listItems().count() == 0) {
            message(QStringLiteral("No new members have been added."));
            return;
        }
        enableCommands();
        show(vbModal);
    });
}

void frmNewMembers::cmdDeleteMembers_Click() {
    trap(formSite(this), "Private Sub cmdDeleteMembers_Click()", [&] {
        ListItems& rows = lstVwNewMembers->listItems();
        // Runs from the last row up because removing a row renumbers those after it: with rows 2
        // and 3 selected, taking 3 first leaves row 2 in its place.
        for (int i = rows.count(); i >= 1; --i) {
            ListItem* row = rows.item(i);
            if (!row->selected()) continue;
            if (working_)
                for (const NewDimensionMembersRef& d : *working_) {
                    if (d->DimensionName != row->text()) continue;
                    for (int k = 1; k <= d->NewMembersCount && k <= d->newMembers()->Count(); ++k) {
                        if (d->newMembers()->Item(k)->MemName != row->subItem(3)) continue;
                        d->newMembers()->Remove(k);
                        // The member list is dropped with its last member. The loops over members
                        // test NewMembersCount before they touch newMembers(), so with a count of
                        // 0 the null list is not reached.
                        if (--d->NewMembersCount == 0) d->setNewMembers(nullptr);
                        break;
                    }
                    break;
                }
            rows.remove(i);
        }
        enableCommands();
        changed_ = true;
    });
}

void frmNewMembers::cmdChangeParent_Click() {
    trap(formSite(this), "Private Sub cmdChangeParent_Click()", [&] {
        ListItems& rows = lstVwNewMembers->listItems();
        QString dimName;
        int selected = 0;
        for (int i = 1; i <= rows.count(); ++i) {
            ListItem* row = rows.item(i);
            if (!row->selected()) continue;
            // The first selected row sets the dimension and each further one must match it, as the
            // picker shows the members of one dimension only.
            if (++selected == 1) {
                dimName = row->text();
            } else if (row->text() != dimName) {
                message(QStringLiteral("The current selection includes members from more than 1 dimension.") +
                        QStringLiteral("\r\r") +
                        QStringLiteral("To change the parent, either the selection must be just 1 member, or all the selected items ") +
                        QStringLiteral("must be from the same dimension."));
                return;
            }
        }
        if (selected == 0) return;
        DimensionRef dim;
        for (int i = 1; theCube && i <= theCube->dimensionCount(); ++i)
            if (theCube->dimensionAt(i)->name() == dimName) dim = theCube->dimensionAt(i);
        if (!dim) return;
        auto& picker = forms(deliverable()).get<frmPickSingleMember>();
        const std::optional<MemberRef> chosen = picker.pick(dim, true);
        // Three outcomes have to be told apart: no value means cancelled, NoMember means the
        // parent is to be removed, and a null member without NoMember means OK was pressed with
        // nothing chosen, which changes nothing.
        if (!chosen) return;
        if (picker.NoMember) {
            RemoveParent();
            changed_ = true;
            return;
        }
        const MemberRef parent = *chosen;
        if (!parent) return;
        const HierarchyRef first = dim->hierarchyAt(1);
        // Levels count from 1 at the top, so levelAt(levelCount()) is the lowest: with three
        // levels, a member of level 3 is refused, as no level lies below it for a child.
        if (parent->level() && parent->level() == first->levelAt(first->levelCount())) {
            message(QStringLiteral("The parent of the new member cannot be a member from the lowest level in the dimension"));
            changed_ = true;
            return;
        }
        for (int i = 1; i <= rows.count(); ++i) {
            ListItem* row = rows.item(i);
            if (row->selected() && row->subItem(2) != parent->name())
                ChangeParent(row, parent->Dimension() ? parent->Dimension()->name() : dimName, parent);
        }
        changed_ = true;
    });
}

// Changes the record in working_ and the row together, so that the list shows what OK will store.
// A null aParentObj clears the parent in both.
void frmNewMembers::ChangeParent(ListItem* aListItem, const QString& aDimName, const MemberRef& aParentObj) {
    if (working_)
        for (const NewDimensionMembersRef& d : *working_) {
            if (d->DimensionName != aDimName) continue;
            for (int k = 1; k <= d->NewMembersCount && k <= d->newMembers()->Count(); ++k) {
                const NewMemberRef m = d->newMembers()->Item(k);
                if (m->MemName != aListItem->subItem(3)) continue;
                m->MemParentObj = aParentObj;
                break;
            }
            break;
        }
    aListItem->setSubItem(2, aParentObj ? aParentObj->name() : QString());
}

// Serves the menu item and the picker's No Parent button alike. It acts on the selected rows and
// passes over those that show no parent.
void frmNewMembers::RemoveParent() {
    trap(formSite(this), "Private Sub RemoveParent()", [&] {
        ListItems& rows = lstVwNewMembers->listItems();
        for (int i = 1; i <= rows.count(); ++i) {
            ListItem* row = rows.item(i);
            if (row->selected() && !row->subItem(2).isEmpty()) ChangeParent(row, row->text(), nullptr);
        }
        changed_ = true;
    });
}

void frmNewMembers::lstVwNewMembers_MouseUp(int16_t Button, int16_t, float, float) {
    trap(formSite(this), "Private Sub lstVwNewMembers_MouseUp(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        if (Button != vbRightButton) return;
        // The menu's commands work on selected rows, so it is not offered without one.
        if (lstVwNewMembers->listItems().count() == 0 || !lstVwNewMembers->selectedItem()) return;
        popupMenu(mnuParent);
    });
}

void frmNewMembers::cmdOK_Click() {
    trap(formSite(this), "Private Sub cmdOK_Click()", [&] {
        // Keeps the state from before this OK, which SetUpReportRanges needs to recognise a
        // dimension whose members have all been deleted.
        saved_ = copyNewMembers(pendingNewMembers());
        pendingNewMembers().reset();
        pendingNewMembers() = copyNewMembers(working_);
        // Needs working_, saved_ and TheXL, so it has to run before the resets and KillObjects
        // below.
        SetUpReportRanges();
        working_.reset();
        saved_.reset();
        KillObjects();
        Result = changed_;
        hide();
    });
}

void frmNewMembers::cmdCancel_Click() {
    trap(formSite(this), "Private Sub cmdCancel_Click()", [&] {
        working_.reset();
        KillObjects();
        Result = false;
        hide();
    });
}

// Carries the cells of new members into the matching dimension areas. Records of working_ and
// saved_ are paired by position, so both lists must keep their dimensions in the same order; a
// record past the end of saved_ counts as new.
void frmNewMembers::SetUpReportRanges() {
    if (!working_) return;
    for (int i = 0; i < working_->size(); ++i) {
        const NewDimensionMembersRef& record = working_->at(i);
        // A dimension is passed over only if it had no members before and has none now. Going from
        // 2 members to 0 still reaches AreaWidened, so the caller can bring its area up to date.
        const bool hadMembers = saved_ && i < saved_->size() && saved_->at(i)->NewMembersCount > 0;
        if (!hadMembers && record->NewMembersCount <= 0) continue;
        for (NewMemberArea& area : DimensionAreas) {
            if (area.DimensionName != record->DimensionName) continue;
            // An area without cells takes the new members' range as its own, since there is
            // nothing to unite it with.
            if (record->NewMembersRange && TheXL)
                area.DimensionRange = area.DimensionRange ? TheXL->Union({area.DimensionRange, record->NewMembersRange})
                                                          : record->NewMembersRange;
            if (AreaWidened) AreaWidened(area.DimensionName);
            break;
        }
    }
}

// Clears the shared pending list but not working_, so an OK in a window still open would put its
// members back.
void frmNewMembers::ResetInfo() { pendingNewMembers().reset(); }

// The caller must set these three again before the next ShowForm. ReportDetails and DimensionAreas
// are kept, so the widened areas can be read after the window closes.
void frmNewMembers::KillObjects() {
    TheXL.reset();
    TheRange.reset();
    theCube.reset();
}

void frmNewMembers::CheckForNewMembers(const QString& aDim, const sheet::RangeRef& memRange) {
    trap(formSite(this), "Private Sub CheckForNewMembers(ByVal aDim As String, ByVal memRange As Excel.Range)", [&] {
        const DimensionRef dim = theCube ? theCube->dimensionByName(aDim) : nullptr;
        if (!dim) return;
        for (long long i = 1; i <= memRange->Count(); ++i) {
            const sheet::RangeRef cell = memRange->Cells(i);
            const QString text = cellText(cell);
            const QString trimmed = text.trimmed();
            if (trimmed.isEmpty()) continue;
            // Looked up both trimmed and as typed, because a member's caption in the cube may
            // itself carry blanks at its ends.
            if (theCube->memberByCaption(trimmed).count() > 0) continue;
            if (theCube->memberByCaption(text).count() > 0) continue;
            AddNewMember(dim, cell);
        }
    });
}

// Adds one member to working_ and one row to the list. working_ must exist by now, as it is
// dereferenced without a test.
void frmNewMembers::AddNewMember(const DimensionRef& aDimObj, const sheet::RangeRef& aCell) {
    int dimInd = 0;
    const NewDimensionMembersRef record = dimensionRecord(*working_, aDimObj->name(), dimInd);
    // A member's caption is the cell's text without the blanks around it, as every look-up of a
    // member to create takes it: a label typed " Italy " names the member Italy.
    const QString caption = cellText(aCell).trimmed();
    // The same caption often heads several cells. The first one collects the cells of all its
    // repeats in collectCells, so later ones can leave at once.
    for (int k = 1; k <= record->NewMembersCount && k <= record->newMembers()->Count(); ++k)
        if (record->newMembers()->Item(k)->MemCaption == caption) return;
    changed_ = true;
    // The name is worked out before the member joins the record; dimInd, set by dimensionRecord,
    // tells which record of working_ it is for.
    const QString name = WorkOutMemberName(aDimObj, caption, working_, dimInd);
    // Under the parent of the members beside it in the report, where it stands among members of
    // the lowest level; else under the dimension's first member of the level above the lowest.
    const NewMemberArea* area = nullptr;
    for (const NewMemberArea& a : DimensionAreas)
        if (a.DimensionName == aDimObj->name()) {
            area = &a;
            break;
        }
    // An empty optional means that no neighbour was found and the default applies. A null member
    // inside it means that the neighbour has no parent, and the new member then gets none either.
    const std::optional<MemberRef> besides = area ? neighboursParent(aDimObj, *area, aCell) : std::nullopt;
    const MemberRef parent = besides ? *besides : defaultNewMemberParent(theCube, aDimObj);
    record->newMembers()->Add(nullptr, parent, caption, name, aDimObj->name());
    ++record->NewMembersCount;
    ListItem* row = lstVwNewMembers->listItems().add(-1, QString(), aDimObj->name());
    row->setSubItem(1, caption);
    row->setSubItem(2, parent ? parent->caption() : QString());
    row->setSubItem(3, name);
    // Without an area there is no direction to search in, so the member is added but no cells are
    // recorded for it.
    if (area) collectCells(record, *area, aCell);
}

std::optional<MemberRef> frmNewMembers::neighboursParent(const DimensionRef& aDimObj, const NewMemberArea& area,
                                                         const sheet::RangeRef& aCell) {
    if (!theCube || !ReportDetails || !ReportDetails->DataSheet || !ReportDetails->ReportRangeOriginal) return std::nullopt;
    if (aDimObj->hierarchyCount() < 1) return std::nullopt;
    const HierarchyRef first = aDimObj->hierarchyAt(1);
    if (first->levelCount() < 1) return std::nullopt;
    const LevelRef lowest = first->levelAt(first->levelCount());
    sheet::RangeRef report;
    // Takes the address of the original range afresh on DataSheet, so the bounds are read from the
    // sheet whose cells are searched. If that fails, report stays null and the default parent is
    // used.
    ignoreErrors([&] { report = ReportDetails->DataSheet->Range(ReportDetails->ReportRangeOriginal->Address()); });
    if (!report || report->areas().empty()) return std::nullopt;
    const sheet::Rect bounds = report->areas().front();
    const bool horizontal = area.RowOrColRange == 0;
    const int row = aCell->Row(), column = aCell->Column();
    // Goes back from the cell to the edge of the report first, then forward. For a heading in
    // column 5 of a report over columns 2 to 8, it tries 4, 3, 2 and then 6, 7, 8.
    for (const int step : {-1, 1}) {
        for (int n = 1;; ++n) {
            const int r = horizontal ? row : row + step * n, c = horizontal ? column + step * n : column;
            if (!bounds.contains(r, c)) break;
            const QString text = cellText(ReportDetails->DataSheet->Cells(r, c)).trimmed();
            // A blank does not end the walk, as a heading may be followed by blanks it covers.
            // Texts that name no member of the lowest level are passed over too.
            if (text.isEmpty()) continue;
            // One caption can belong to several members, so dimension and level are both checked.
            // A total from a higher level must not lend its own parent to the new member.
            for (const MemberRef& m : theCube->memberByCaption(text))
                if (m->Dimension() && m->Dimension()->name() == aDimObj->name() && m->level() == lowest) return m->parent();
        }
    }
    return std::nullopt;
}

// The picked cell and every cell of its band holding the same text, each with the blank cells that
// follow it along the data.
void frmNewMembers::collectCells(const NewDimensionMembersRef& record, const NewMemberArea& area, const sheet::RangeRef& aCell) {
    if (!TheXL || !ReportDetails || !area.DimensionRange) return;
    // Rows and columns are those of every area of a range: the data cells of a report are seldom
    // one block, and a new member's blank headings lie over data of any of its areas.
    using report::entireColumnsOf;
    using report::entireRowsOf;
    const bool horizontal = area.RowOrColRange == 0;
    const sheet::RangeRef data = ReportDetails->ReportDataCells;
    sheet::RangeRef band = area.DimensionRange;
    // Stretches the band over all data columns (or rows), because a new heading can stand beyond
    // the area's present cells. The area itself is united back in, as it may hold cells outside
    // the data.
    if (data) {
        const sheet::RangeRef across = horizontal ? report::isect(entireRowsOf(area.DimensionRange), entireColumnsOf(data))
                                                  : report::isect(entireColumnsOf(area.DimensionRange), entireRowsOf(data));
        if (across) band = report::unite(across, area.DimensionRange);
    }
    // A band in several pieces can leave headings in the gaps, so typed texts on the same lines
    // within the report are added to it.
    if (band->Areas()->Count() > 1 && ReportDetails->DataSheet && ReportDetails->ReportRangeOriginal) {
        ignoreErrors([&] {
            const sheet::RangeRef reportRange = ReportDetails->DataSheet->Range(ReportDetails->ReportRangeOriginal->Address());
            const sheet::RangeRef lines = report::isect(horizontal ? entireRowsOf(band) : entireColumnsOf(band), reportRange);
            if (!lines) return;
            // SpecialCells raises an error when no cell qualifies; ignoreErrors then leaves the
            // band as it was.
            const sheet::RangeRef texts = lines->SpecialCells(sheet::xlCellTypeConstants, sheet::xlTextValues);
            if (texts) band = report::unite(band, texts);
        });
    }
    const sheet::RangeRef dataLines = data ? (horizontal ? entireColumnsOf(data) : entireRowsOf(data)) : nullptr;
    // Addresses already handled. With the test against start it ends the search, since Find and
    // FindNext wrap round to the beginning of the band.
    QSet<QString> collected;
    auto add = [&](const sheet::RangeRef& c) {
        record->NewMembersRange = record->NewMembersRange ? TheXL->Union({record->NewMembersRange, c}) : c;
    };
    const QString start = aCell->Address();
    sheet::RangeRef c = aCell;
    for (;;) {
        collected.insert(c->Address());
        add(c);
        // Takes in the blanks a heading covers: with data in columns B to E, "Italy" in B2, C2 and
        // D2 blank and "Spain" in E2, the member gets B2:D2. The run ends at the first filled
        // cell, outside the data lines, or when Offset fails at the sheet's edge. Without data
        // cells no blanks are taken.
        for (int n = 1; dataLines; ++n) {
            sheet::RangeRef next;
            if (ignoreErrors([&] { next = horizontal ? c->Offset(0, n) : c->Offset(n, 0); })) break;
            if (!report::isect(next, dataLines) || !isBlank(next->Value())) break;
            add(next);
        }
        sheet::RangeRef found;
        // The first round must use Find, which sets the text and the whole-cell match that
        // FindNext then repeats.
        if (c->Address() == start)
            found = band->Find(aCell->Text(), aCell, sheet::xlValues, sheet::xlWhole);
        else
            found = band->FindNext(c);
        if (!found || found->Address() == start || collected.contains(found->Address())) break;
        c = found;
    }
}

}  // namespace vt::dataimport
