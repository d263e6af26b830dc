// The generation of the data entry workbook, in its steps: the size check, the session of the
// cube, the six sheets, the query of the chosen layout, the grid (grid_writer.h), the saved query
// and the end. A run that stops after the workbook was added closes it again: nothing half made
// is left behind.

#include "common/global.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/data_entry_workbook.h"
#include "controls/VtDataEntry/grid_writer.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "cubebuild/cube_checker.h"
#include "runtime/files.h"
#include "runtime/textfile.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"

namespace vt::dataentry {

using namespace vt::dataentry::workbook;
using ui::MsgBox;

namespace {

constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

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

// The new workbook of a run: closed without saving unless the run keeps it.
class NewWorkbook {
public:
    explicit NewWorkbook(sheet::WorkbookRef book) : book_(std::move(book)) {}
    const sheet::WorkbookRef& book() const { return book_; }
    ~NewWorkbook() {
        if (book_) ignoreErrors([&] { book_->Close(false); });
    }
    NewWorkbook(const NewWorkbook&) = delete;
    NewWorkbook& operator=(const NewWorkbook&) = delete;
    void keep() { book_.reset(); }

private:
    sheet::WorkbookRef book_;
};

// The five sheets of the grid added to a new workbook, all but the grid very hidden unless
// debugging.
EntrySheets addGridSheets(const sheet::WorkbookRef& book, bool debugOn) {
    EntrySheets s;
    s.book = book;
    s.first = s.book->ActiveSheet();
    std::vector<sheet::WorksheetRef> added;
    for (const QString& name : {kGridSheet, kHiddenSheet, kCoordinatesSheet, kIfSheet, kCopySheet}) {
        added.push_back(worksheet(s.book->Worksheets()->Add()));
        added.back()->setName(name);
    }
    if (!debugOn)
        for (size_t i = 1; i < added.size(); ++i) added[i]->setVisible(Variant(int32_t(kVeryHidden)));
    s.grid = added[0];
    s.hidden = added[1];
    s.coords = added[2];
    s.ifs = added[3];
    s.copy = added[4];
    return s;
}

}  // namespace

bool VmDataEntryCtrl::selectionFits() {
    const long long r0 = txtRow->caption().toLongLong();
    const long long c0 = txtCol->caption().toLongLong();
    const long long S = static_cast<long long>(sliceDims_->size());
    const long long NR = static_cast<long long>(rowDims_->size());
    const long long NC = static_cast<long long>(colDims_->size());
    return r0 + S + NC + gridCount(*rowDims_) <= kMaxRows && c0 + NR + gridCount(*colDims_) <= kMaxColumns;
}

bool VmDataEntryCtrl::openLayoutSession() {
    // A store cube is read from its local cube file; a server cube's session is open already.
    if (!sharedFlags().serverCube) {
        const QString cubPath = applicationDirectory() + theCube_->name() + QStringLiteral(".CUB");
        const auto& providers = theConnection_->providers();
        theConnection_->openLocalCube(providers.item(providers.count() - 1)->name(), cubPath);
        theSession_ = theConnection_->catalogs().item(0)->cubes().item(0)->session();
    }
    // The cube must have exactly the dimensions of the layout.
    const auto sessionDims = theSession_->dimensions();
    bool same = sessionDims.count() == static_cast<int>(rowDims_->size() + colDims_->size() + sliceDims_->size());
    for (const auto* area : {&*rowDims_, &*colDims_, &*sliceDims_})
        for (const DimChoice& d : *area)
            if (!sessionDims.findUnique(olap::bracketName(d.name))) same = false;
    if (same) return true;
    MsgBox(QStringLiteral("The cube file has different dimensions to those in the cube.") + kNewLine +
               QStringLiteral("Data Entry cannot be done on this cube"),
           kRefusal, QStringLiteral("Error"));
    // Let go of the local cube file, so that the cube step does not find it held.
    if (!sharedFlags().serverCube) {
        theSession_.reset();
        theConnection_ = std::make_shared<olap::KConnection>();
    }
    return false;
}

void VmDataEntryCtrl::prepareLayoutQuery() {
    // The row and column dimensions are moved to their axes, last first, each with the members
    // chosen for it.
    newBackgroundCommand();
    const auto sessionDims = theSession_->dimensions();
    const auto placeArea = [&](const DimChoices& area, int axis) {
        for (int i = static_cast<int>(area.size()); i >= 1; --i) {
            const DimChoice& d = area[i - 1];
            const QString dimUnique = olap::bracketName(d.name);
            theCommand_->moveDimension(dimUnique, axis, 0, nullptr);
            const olap::KMemberSetRef set = theCommand_->session()->newMemberSet();
            for (const ChosenMember& chosen : d.members) {
                olap::KMemberRef found = theSession_->memberByName(dimUnique + QStringLiteral(".") + olap::bracketName(chosen.caption()));
                if (!found) {
                    const auto hierarchies = sessionDims.item(dimUnique)->hierarchies();
                    for (int h = 0; h < hierarchies.count() && !found; ++h) found = findMember(hierarchies.item(h), chosen.name());
                }
                if (found) set->add(found);
            }
            theCommand_->axes().item(axis)->dimensions().item(0)->setMemberSet(set);
        }
    };
    placeArea(*rowDims_, 2);
    placeArea(*colDims_, 1);
    theCommand_->prepare();
}

void VmDataEntryCtrl::writeGrid(const EntrySheets& sheets) {
    Layout layout;
    layout.r0 = txtRow->caption().toInt();
    layout.c0 = txtCol->caption().toInt();
    layout.S = static_cast<int>(sliceDims_->size());
    layout.NR = static_cast<int>(rowDims_->size());
    layout.NC = static_cast<int>(colDims_->size());
    layout.merged = chkMerge->value() == 1;
    GridOptions options;
    options.removeDuplicates = chkRemoveDuplicates->value() == 1;
    options.comments = chkComments->value() == 1;
    options.nulls = edtNulls->text();
    const olap::KResultRef result = theCommand_->result();
    GridWriter writer(sheets, layout, options);
    writer.backgroundRows(theCommand_);
    writer.rowHeaders(result);
    writer.columnHeaders(result);
    writer.dataCells(result);
    writer.fitHeaderColumns();
}

void VmDataEntryCtrl::saveLayoutQuery(const sheet::WorksheetRef& details) {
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

bool VmDataEntryCtrl::createDataEntrySheet() {
    const bool done = trapResult<bool>(site(this), "Private Function createDataEntrySheet() As Boolean", [&](bool& built) {
        if (!theXLApp_ || !rowDims_ || !colDims_ || !sliceDims_) raiseError(err::ObjectNotSet);
        RunScope scope(this, theXLApp_);
        if (!selectionFits()) {
            MsgBox(QStringLiteral("The data you have selected is too large to display on the spreadsheet, please change "
                                  "your selection and try again"),
                   kRefusal, QStringLiteral("Too much Data"));
            return;
        }
        // Opened before anything is written, so that a cube file that no longer fits the cube's
        // design stops the run with nothing made.
        if (!openLayoutSession()) return;

        Q_EMIT startDataEntry();
        theXLApp_->setScreenUpdating(false);
        NewWorkbook unfinished(theXLApp_->Workbooks()->Add());
        EntrySheets sheets = addGridSheets(unfinished.book(), sharedFlags().debugOn);
        theXLApp_->setStatusBar(Variant(QStringLiteral("Creating Data Entry Sheet.  Please Wait...")));
        saveDataEntryDetails(sheets.book);
        sheets.details = worksheet(sheets.book->Worksheets()->Item(kDetailsSheet));
        sheets.grid->Activate();

        prepareLayoutQuery();
        writeGrid(sheets);
        saveLayoutQuery(sheets.details);

        theCommand_.reset();
        theSession_.reset();
        theConnection_.reset();
        if (sheets.first) sheets.first->Activate();
        sheets.grid->Activate();
        theXLApp_->setScreenUpdating(true);
        unfinished.keep();
        built = true;
    });
    // Raised once everything of the run has let go of the cube, so the host can open it at once.
    if (done) Q_EMIT wizardResult(true);
    return done;
}

}  // namespace vt::dataentry
