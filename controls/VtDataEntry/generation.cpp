// The generation of the data entry workbook: the size check, the six sheets, the query of the
// chosen layout, the grid with its hidden companions, the saved query and the auto-fit
// (data_entry_workbook.h gives every cell).

#include "common/global.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/data_entry_workbook.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "cubebuild/cube_checker.h"
#include "runtime/files.h"
#include "runtime/textfile.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"

#include <set>

namespace vt::dataentry {

using namespace vt::dataentry::workbook;
using ui::MsgBox;

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr int kEmptyCell = 12;
constexpr int kRightAligned = -4152;
constexpr int kSolid = 1;

long long gridCount(const DimChoices& dims) {
    long long n = 1;
    for (const DimChoice& d : dims) n *= static_cast<long long>(d.members.size());
    return n;
}

sheet::WorksheetRef worksheet(const sheet::SheetRef& s) {
    auto w = std::dynamic_pointer_cast<sheet::Worksheet>(s);
    if (!w) raiseError(err::ObjectNotSet);
    return w;
}

sheet::RangeRef at(const sheet::WorksheetRef& s, const Cell& c) { return s->Cells(c.row, c.column); }

void fillHeader(const sheet::RangeRef& cell) {
    cell->Interior()->setColorIndex(kHeaderFill);
    cell->Interior()->setPattern(kSolid);
}

void addHiddenComment(const sheet::RangeRef& cell, const QString& text) {
    if (cell->Comment()) cell->Comment()->Delete();
    const sheet::CommentRef comment = cell->AddComment();
    comment->setVisible(false);
    comment->Text(text);
    comment->Shape()->setWidth(kCommentWidth);
}

// What one run puts back on every way out: screen updating, the status bar and the pointer.
class RunScope {
public:
    RunScope(VmDataEntryCtrl* wizard, sheet::ApplicationRef app) : wizard_(wizard), app_(std::move(app)) { wizard_->mouseWait(); }
    ~RunScope() {
        ignoreErrors([&] {
            if (app_) {
                app_->setScreenUpdating(true);
                app_->setStatusBar(Variant(QString()));
            }
            wizard_->mouseNormal();
        });
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    VmDataEntryCtrl* wizard_;
    sheet::ApplicationRef app_;
};

}  // namespace

bool VmDataEntryCtrl::selectionFits() {
    const long long r0 = txtRow->caption().toLongLong();
    const long long c0 = txtCol->caption().toLongLong();
    const long long S = static_cast<long long>(sliceDims_->size());
    const long long NR = static_cast<long long>(rowDims_->size());
    const long long NC = static_cast<long long>(colDims_->size());
    return r0 + S + NC + gridCount(*rowDims_) <= kMaxRows && c0 + NR + gridCount(*colDims_) <= kMaxColumns;
}

bool VmDataEntryCtrl::createDataEntrySheet() {
    const bool done = trapResult<bool>(site(this), "Private Function createDataEntrySheet() As Boolean", [&](bool& built) {
        if (!theXLApp_ || !rowDims_ || !colDims_ || !sliceDims_) raiseError(err::ObjectNotSet);
        RunScope scope(this, theXLApp_);

        // 1. Size check.
        if (!selectionFits()) {
            MsgBox(QStringLiteral("The data you have selected is too large to display on the spreadsheet, please change "
                                  "your selection and try again"),
                   kRefusal, QStringLiteral("Too much Data"));
            return;
        }

        // 3. Session (opened before anything is written, so that a cube file that no longer fits
        // the cube's design stops the run with nothing created).
        if (!sharedFlags().serverCube) {
            const QString cubPath = applicationDirectory() + theCube_->name() + QStringLiteral(".CUB");
            const auto& providers = theConnection_->providers();
            theConnection_->openLocalCube(providers.item(providers.count() - 1)->name(), cubPath);
            theSession_ = theConnection_->catalogs().item(0)->cubes().item(0)->session();
        }
        // The cube must have exactly the dimensions of the layout.
        const auto sessionDims = theSession_->dimensions();
        bool sameDimensions = sessionDims.count() == static_cast<int>(rowDims_->size() + colDims_->size() + sliceDims_->size());
        for (const auto* area : {&*rowDims_, &*colDims_, &*sliceDims_})
            for (const DimChoice& d : *area)
                if (!sessionDims.findUnique(olap::bracketName(d.name))) sameDimensions = false;
        if (!sameDimensions) {
            MsgBox(QStringLiteral("The cube file has different dimensions to those in the cube.") + kNewLine +
                       QStringLiteral("Data Entry cannot be done on this cube"),
                   kRefusal, QStringLiteral("Error"));
            // Let go of the local cube file, so that the cube step does not find it held.
            if (!sharedFlags().serverCube) {
                theSession_.reset();
                theConnection_ = std::make_shared<olap::KConnection>();
            }
            return;
        }

        // 2. Workbook.
        Q_EMIT startDataEntry();
        theXLApp_->setScreenUpdating(false);
        const sheet::WorkbookRef book = theXLApp_->Workbooks()->Add();
        const sheet::SheetRef firstSheet = book->ActiveSheet();
        const QStringList names{kGridSheet, kHiddenSheet, kCoordinatesSheet, kIfSheet, kCopySheet};
        std::vector<sheet::WorksheetRef> sheets;
        for (const QString& name : names) {
            sheets.push_back(worksheet(book->Worksheets()->Add()));
            sheets.back()->setName(name);
        }
        if (!sharedFlags().debugOn)
            for (size_t i = 1; i < sheets.size(); ++i) sheets[i]->setVisible(Variant(int32_t(kVeryHidden)));
        const sheet::WorksheetRef grid = sheets[0], hidden = sheets[1], coords = sheets[2], ifs = sheets[3], copy = sheets[4];
        theXLApp_->setStatusBar(Variant(QStringLiteral("Creating Data Entry Sheet.  Please Wait...")));
        saveDataEntryDetails(book);
        const sheet::WorksheetRef details = worksheet(book->Worksheets()->Item(kDetailsSheet));
        grid->Activate();

        // 4. Query.
        theCommand_ = std::make_shared<olap::KCommand>();
        theCommand_->setSession(theSession_);
        for (int axis : {2, 1}) {
            QStringList onAxis;
            const auto& dims = theCommand_->axes().item(axis)->dimensions();
            for (int i = 0; i < dims.count(); ++i) onAxis << dims.item(i)->uniqueName();
            for (const QString& name : onAxis) theCommand_->moveDimension(name, 0, 0, nullptr);
        }
        const auto placeArea = [&](const DimChoices& area, int axis) {
            for (int i = static_cast<int>(area.size()); i >= 1; --i) {
                const DimChoice& d = area[i - 1];
                const QString dimUnique = olap::bracketName(d.name);
                theCommand_->moveDimension(dimUnique, axis, 0, nullptr);
                const olap::KMemberSetRef set = theCommand_->session()->newMemberSet();
                for (const ChosenMember& chosen : d.members) {
                    olap::KMemberRef found =
                        theSession_->memberByName(dimUnique + QStringLiteral(".") + olap::bracketName(chosen.caption()));
                    if (!found) {
                        const auto hierarchies = sessionDims.item(dimUnique)->hierarchies();
                        for (int h = 0; h < hierarchies.count() && !found; ++h)
                            found = findMember(hierarchies.item(h), chosen.name());
                    }
                    if (found) set->add(found);
                }
                theCommand_->axes().item(axis)->dimensions().item(0)->setMemberSet(set);
            }
        };
        placeArea(*rowDims_, 2);
        placeArea(*colDims_, 1);
        theCommand_->prepare();
        const olap::KResultRef result = theCommand_->result();

        Layout layout;
        layout.r0 = txtRow->caption().toInt();
        layout.c0 = txtCol->caption().toInt();
        layout.S = static_cast<int>(sliceDims_->size());
        layout.NR = static_cast<int>(rowDims_->size());
        layout.NC = static_cast<int>(colDims_->size());
        layout.merged = chkMerge->value() == 1;
        const bool removeDuplicates = chkRemoveDuplicates->value() == 1;
        std::set<int> headerColumns;
        const auto header = [&](const sheet::RangeRef& cell) { headerColumns.insert(cell->Column()); };
        const auto pointTo = [&](const Cell& position, const sheet::RangeRef& gridCell) {
            at(hidden, position)->setFormula(Variant(hiddenFormula(grid->Name(), gridCell->Address())));
        };

        // 5. Background rows.
        const auto& background = theCommand_->axes().item(0)->dimensions();
        for (int s = 0; s < background.count(); ++s) {
            const olap::KAxisDimensionRef d = background.item(s);
            const QString dimName = d->dimension()->name();
            const sheet::RangeRef nameCell = at(grid, layout.backgroundNameCell(s));
            writeText(nameCell, dimName);
            pointTo(Layout::backgroundNamePosition(s), nameCell);
            nameCell->Font()->setColorIndex(kBackgroundFont);
            nameCell->Font()->setBold(true);
            header(nameCell);
            const olap::KMemberRef member = d->memberSet()->item(0);
            const sheet::RangeRef memberCell = at(grid, layout.backgroundMemberCell(s));
            writeText(memberCell, member->caption());
            pointTo(Layout::backgroundMemberPosition(s), memberCell);
            writeText(at(coords, Layout::backgroundNamePosition(s)), d->uniqueName());
            writeText(at(coords, Layout::backgroundMemberPosition(s)), member->uniqueName());
            memberCell->Font()->setColorIndex(kBackgroundFont);
            memberCell->Font()->setBold(true);
            header(memberCell);
            addHiddenComment(memberCell, QStringLiteral("Double click here to change the selected ") + dimName);
        }

        // 6. Row headers.
        const auto& rowPositions = result->axes().item(2)->positions();
        const auto& columnPositions = result->axes().item(1)->positions();
        QStringList rowCaptions(layout.NR + 1);
        for (int i = 0; i < rowPositions.count(); ++i) {
            const olap::KMemberSetRef members = rowPositions.item(i)->members();
            if (!layout.merged) {
                for (int k = 0; k < members->count(); ++k) {
                    const olap::KMemberRef m = members->item(k);
                    const sheet::RangeRef cell = at(grid, layout.rowHeaderCell(k, i));
                    if (!removeDuplicates || m->caption() != rowCaptions[k + 1]) writeText(cell, m->caption());
                    fillHeader(cell);
                    rowCaptions[k + 1] = m->caption();
                    header(cell);
                    pointTo(layout.rowHeaderPosition(k, i), cell);
                    writeText(at(coords, layout.rowHeaderPosition(k, i)), m->uniqueName());
                }
            } else {
                QString label;
                QStringList uniqueNames;
                for (int k = 0; k < members->count(); ++k) {
                    label += members->item(k)->caption() + QStringLiteral("   ");
                    uniqueNames << members->item(k)->uniqueName();
                }
                const sheet::RangeRef cell = at(grid, layout.mergedRowHeaderCell(i));
                writeText(cell, label.trimmed());
                fillHeader(cell);
                header(cell);
                pointTo(layout.mergedRowHeaderPosition(i), cell);
                writeText(at(coords, layout.mergedRowHeaderPosition(i)), memberKey(uniqueNames));
            }
        }

        // 7. Column headers.
        QStringList columnCaptions(layout.NC + 1);
        for (int j = 0; j < columnPositions.count(); ++j) {
            const olap::KMemberSetRef members = columnPositions.item(j)->members();
            for (int k = 0; k < members->count(); ++k) {
                const olap::KMemberRef m = members->item(k);
                const sheet::RangeRef cell = at(grid, layout.columnHeaderCell(k, j));
                if (!removeDuplicates || m->caption() != columnCaptions[k + 1]) writeText(cell, m->caption());
                cell->setHorizontalAlignment(kRightAligned);
                fillHeader(cell);
                columnCaptions[k + 1] = m->caption();
                header(cell);
                pointTo(layout.columnHeaderPosition(k, j), cell);
                writeText(at(coords, layout.columnHeaderPosition(k, j)), m->uniqueName());
            }
        }

        // 8. Data cells.
        const bool comments = chkComments->value() == 1;
        const QString nulls = edtNulls->text();
        const auto keyAndComment = [](const olap::KMemberSetRef& members, QString& key, QString& comment) {
            QStringList uniqueNames;
            for (int k = 0; k < members->count(); ++k) {
                const olap::KMemberRef m = members->item(k);
                uniqueNames << m->uniqueName();
                comment += m->dimension()->name() + QStringLiteral(" : ") + m->caption() + QStringLiteral("\n");
            }
            key = memberKey(uniqueNames);
        };
        if (rowPositions.count() > 0 && columnPositions.count() > 0)
            header(at(grid, layout.dataCell(0, 0)));
        for (int i = 0; i < rowPositions.count(); ++i) {
            QString rowKey, rowComment;
            keyAndComment(rowPositions.item(i)->members(), rowKey, rowComment);
            if (layout.dataRow() + i >= kFirstRowWithoutData) continue;
            for (int j = 0; j < columnPositions.count(); ++j) {
                QString columnKey, columnComment;
                keyAndComment(columnPositions.item(j)->members(), columnKey, columnComment);
                int status = 0;
                Variant value;
                result->cells().getValue(i, j, status, value);
                const sheet::RangeRef cell = at(grid, layout.dataCell(i, j));
                if (status == kEmptyCell)
                    cell->setValue(Variant(nulls).isNumeric() ? Variant(nulls) : Variant(QStringLiteral("'") + nulls));
                else
                    cell->setValue(value);
                cell->setNumberFormat(kDataFormat);
                if (comments) addHiddenComment(cell, rowComment + columnComment);
                pointTo(layout.dataPosition(i, j), cell);
                writeText(at(coords, layout.dataPosition(i, j)), cellCoordinates(rowKey, columnKey));
                const QString address = cell->Address();
                at(copy, layout.dataCell(i, j))->setValue(value);
                at(ifs, layout.dataCell(i, j))->setFormula(Variant(ifFormula(grid->Name(), copy->Name(), address)));
            }
        }

        // 9. Saved query.
        {
            cubeChecker checker;
            const QString temp = common::getATempFileName(deliverable());
            struct Remove {
                QString path;
                ~Remove() { ignoreErrors([&] { deleteFile(path); }); }
            } remove{temp};
            checker.saveCommandDetails(theCommand_, temp);
            QString text;
            TextReader in(temp);
            while (!in.atEnd()) text += in.readLine();
            in.close();
            writeSavedQuery(details, text, false);
        }

        // 10. End.
        ignoreErrors([&] {
            for (int column : headerColumns) grid->Cells(1, column)->EntireColumn()->AutoFit();
        });
        theCommand_.reset();
        theSession_.reset();
        theConnection_.reset();
        if (firstSheet) firstSheet->Activate();
        grid->Activate();
        theXLApp_->setScreenUpdating(true);
        built = true;
    });
    // Raised once everything of the run has let go of the cube, so the host can open it at once.
    if (done) Q_EMIT wizardResult(true);
    return done;
}

}  // namespace vt::dataentry
