/*
 * Lets the person choose a cube from the application store and writes a short report of its design
 * into a workbook. start fills the list from the store and shows the form; finish then copies the
 * chosen design to a temporary file, loads it, picks the workbook and lays out the sheet. Failures
 * are caught and told in a message box, with the form left open, and a half-made report is taken
 * back. The form unloads only after success or Cancel.
 */
#include "outside/report_wizard.h"

#include "appstore/application_store.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "outside/report_addin.h"
#include "runtime/files.h"
#include "runtime/tempfiles.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/msgbox.h"

#include <memory>
#include <optional>
#include <vector>

namespace vt::outside {

namespace {

// A workbook holding nothing of the person's: worksheets only, every one without a cell in use.
bool isBlankWorkbook(sheet::Workbook& book) {
    auto all = book.Sheets();
    for (int i = 1; i <= all->Count(); ++i) {
        auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(all->Item(i));
        // A sheet that is not a worksheet, such as a chart, counts as content.
        if (!ws) return false;
        const sheet::RangeRef used = ws->UsedRange();
        // An empty sheet still reports one used cell, so that cell is looked at too. A formula
        // showing empty text counts as content.
        if (used->Count() > 1 || used->HasFormula() || !used->Value().toString().isEmpty()) return false;
    }
    return true;
}

// The report: the title, the cube, and each dimension with its number of members.
void layOut(sheet::Worksheet& sheet, Cube& cube, const QString& cubeName, const QString& title) {
    sheet.Cells(1, 1)->setValue(title);
    sheet.Cells(1, 1)->Font()->setBold(true);
    sheet.Cells(3, 1)->setValue(QStringLiteral("Cube"));
    sheet.Cells(3, 2)->setValue(cubeName);
    sheet.Cells(5, 1)->setValue(QStringLiteral("Dimension"));
    sheet.Cells(5, 2)->setValue(QStringLiteral("Members"));
    sheet.Cells(5, 1)->Font()->setBold(true);
    sheet.Cells(5, 2)->Font()->setBold(true);
    // Dimension i goes to row 5 + i, just below the headings: the first to row 6, the second to
    // row 7.
    for (int i = 1; i <= cube.dimensionCount(); ++i) {
        DimensionRef dimension = cube.dimensionAt(i);
        sheet.Cells(5 + i, 1)->setValue(dimension->name());
        sheet.Cells(5 + i, 2)->setValue(static_cast<double>(dimension->memberCount()));
    }
    // The columns as wide as their texts, so the title and the names show whole.
    sheet.Range(sheet.Cells(1, 1), sheet.Cells(5 + cube.dimensionCount(), 2))->Columns()->AutoFit();
}

}  // namespace

void frmReportWizard::build() {
    setCaption(QStringLiteral("Formatted Report Wizard"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpOwner);
    resizeClient(4800, 3900);
    add(lblCube, {120, 120, 4560, 255})->setCaption(QStringLiteral("Cube the report shows:"));
    add(lstCubes, {120, 420, 4560, 1800});
    add(lblTitle, {120, 2340, 4560, 255})->setCaption(QStringLiteral("Report title:"));
    add(txtTitle, {120, 2640, 4560, 315});
    add(butFinish, {2160, 3360, 1215, 375})->setCaption(QStringLiteral("&Finish"));
    // Enter presses Finish, and Escape presses Cancel.
    butFinish->setDefault(true);
    add(butCancel, {3465, 3360, 1215, 375})->setCaption(QStringLiteral("Cancel"));
    butCancel->setCancel(true);

    // Choosing a cube replaces the title, even one already typed: "Budget" gives "Budget Report".
    lstCubes->Click = [this] {
        if (lstCubes->listIndex() >= 0) txtTitle->setText(lstCubes->text() + QStringLiteral(" Report"));
    };
    butFinish->Click = [this] { finish(); };
    butCancel->Click = [this] { unload(); };
}

void frmReportWizard::start(sheet::Application& app, const QString& storePath) {
    app_ = &app;
    store_ = storePath;
    // Loading runs build, so the controls are there before they are filled. The list and title are
    // then emptied, because the form may still be open from an earlier start.
    load();
    lstCubes->clear();
    txtTitle->setText(QString());
    applicationStore store;
    const int count = store.itemCount(store_, kCubeItemType);
    // Store positions count from 1, and the list keeps the store's order.
    for (int i = 1; i <= count; ++i) lstCubes->addItem(store.itemName(store_, i, kCubeItemType));
    show();
    if (count == 0)
        ui::MsgBox(QStringLiteral("The application has no cube yet. Make one with New > Cube first."),
                   ui::vbOKOnly + ui::vbInformation, QStringLiteral("Formatted Report Wizard"));
}

void frmReportWizard::finish() {
    if (lstCubes->listIndex() < 0) {
        ui::MsgBox(QStringLiteral("Choose the cube the report shows."), ui::vbOKOnly + ui::vbExclamation,
                   QStringLiteral("Formatted Report Wizard"));
        return;
    }
    const QString cubeName = lstCubes->text();
    // The cube's design, read from the store.
    const QString file = newTempFile();
    auto cube = std::make_shared<Cube>();
    bool read = false;
    // Two results are kept apart: read says the item was found and copied out, failed says
    // something raised on the way. A design that is found but cannot be loaded has both set, which
    // picks the wording "could not be read".
    const bool failed = ignoreErrors([&] {
        read = applicationStore().extractItem(store_, cubeName, file, kCubeItemType);
        if (read) cube->load(file, false);
    }).has_value();
    // Runs whether or not the load worked; trouble in deleting the file does not stop the report.
    ignoreErrors([&] { deleteFile(file); });
    if (!read || failed) {
        ui::MsgBox(QStringLiteral("The cube '") + cubeName +
                       (read ? QStringLiteral("' could not be read.") : QStringLiteral("' is no longer in the application.")),
                   ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Formatted Report Wizard"));
        return;
    }

    // The person's cells are never written over: the report goes into the active workbook only
    // when nothing of theirs is in it, otherwise into a new workbook.
    sheet::WorkbookRef book = app_->ActiveWorkbook();
    // Remembered for the clean-up: a workbook made here is closed again, while the person's own
    // stays open and is only restored.
    const bool made = !book || !isBlankWorkbook(*book);
    if (made) book = app_->Workbooks()->Add();
    const int sheetsBefore = book->Worksheets()->Count();
    auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(book->Worksheets()->Item(1));
    // Taken before layOut fits the columns, so the old widths can be set back. It holds fewer than
    // two entries if reading them failed.
    std::vector<Variant> widths;
    const QString title = txtTitle->text().trimmed().isEmpty() ? cubeName : txtTitle->text().trimmed();
    const std::optional<VtError> failure = ignoreErrors([&] {
        // Raised inside the trap, so it takes the same clean-up and message as other failures.
        if (!sheet) raiseError(13, QStringLiteral("The first sheet of the workbook is not a worksheet."));
        for (int c = 1; c <= 2; ++c) widths.push_back(sheet->Cells(1, c)->ColumnWidth());
        layOut(*sheet, *cube, cubeName, title);
        markReportWorkbook(*book, cubeName);
        sheet->Activate();
    });
    if (failure) {
        // Nothing of a report that could not be made stays behind.
        ignoreErrors([&] {
            if (made) {
                book->Close(false);
                return;
            }
            while (book->Worksheets()->Count() > sheetsBefore) book->Worksheets()->Item(book->Worksheets()->Count())->Delete();
            // Without a worksheet nothing was laid out, so there is nothing to clear.
            if (!sheet) return;
            // The workbook was blank before, so whatever is in use now came from layOut and can be
            // cleared whole.
            const sheet::RangeRef used = sheet->UsedRange();
            used->ClearContents();
            used->Font()->setBold(false);
            for (int c = 1; c <= static_cast<int>(widths.size()); ++c)
                if (!widths[c - 1].isNull()) sheet->Cells(1, c)->setColumnWidth(widths[c - 1].toDouble());
        });
        ui::MsgBox(QStringLiteral("The report of the cube '") + cubeName + QStringLiteral("' could not be made:\r\r") +
                       failure->description(),
                   ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Formatted Report Wizard"));
        return;
    }
    unload();
}

}  // namespace vt::outside
