// Steps 4 and 5 of the file route: the file as it stands with the start row, then the separators,
// qualifier and header line with the file split by them. The guesses of separator and header line
// are made when a new file was chosen.

#include "vm_data_import_ctrl.h"

#include "delimited_text.h"
#include "import_private.h"

#include "common/global.h"
#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"

#include <algorithm>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

constexpr int kPreviewRows = 20;
const QString kTab = QStringLiteral("\t");

// Cuts spaces from both ends and nothing else. Tabs stay, so a leading or trailing tab separator
// is still part of the line in the raw preview, where QString::trimmed would drop it.
QString trimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' ')) ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' ')) --b;
    return s.mid(a, b - a);
}

}  // namespace

// Read from the combo box at the time of the call, so scans and previews follow what the page
// shows, not the stored textQualifier.
QString VmDataImportCtrl::qualifierInUse() const { return cmbTextQual->text(); }

// ----- the preview step -----

void VmDataImportCtrl::setupStep4File() {
    trap(site(this), "Private Sub setupStep4()", [&] {
        ShowHourglass();
        // The destructor takes the hourglass back on every way out of the block, also when a step
        // below throws.
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        // Rules and field names belong to one file and one cube, so a change of either voids them.
        // A profile being applied has brought its own rules, which must survive. inputFileChanged
        // is left set here because setupStep5File still needs it to decide on guessFormat.
        if ((inputFileChanged || cubeChanged) && !profileBeingApplied) {
            fieldRules.clear();
            inputFieldNames.clear();
            cubeChanged = false;
        }
        guessSeparator();
        if (!lineCountKnown) countLines();
        drawRawPreview();
        // Rows count from 1, so 0 stands for a start row that has not been chosen yet.
        if (startRow == 0) startRow = 1;
        lblStart->setText(QString::number(startRow));
        spnStart->setValue(startRow);
    });
}

// Tries the candidates on the first record in the order comma, tab, semicolon, colon and keeps the
// first for which splitLine returns more than 2. The order decides when several would pass. If
// none does, or no record can be read, detectedSeparator stays empty and guessFormat ticks no
// separator box. A separator already held is not guessed again.
void VmDataImportCtrl::guessSeparator() {
    if (!detectedSeparator.isEmpty()) return;
    QStringList first;
    if (!readRecords(inputFilePath, qualifierInUse(), 1, first) || first.isEmpty()) return;
    for (const QString& candidate : {QStringLiteral(","), kTab, QStringLiteral(";"), QStringLiteral(":")}) {
        QStringList fields;
        if (common::splitLine(first.first(), candidate, fields) > 2) {
            detectedSeparator = candidate;
            return;
        }
    }
}

void VmDataImportCtrl::countLines() {
    const FileScan scan = scanFile(inputFilePath, qualifierInUse());
    // lineCountKnown stays false after a failure, so the next visit to the preview step counts
    // again and lblStart_Change does not limit the row meanwhile.
    if (!scan.opened) {
        refuse(QStringLiteral("The file could not be read:\r\r") + inputFilePath + QStringLiteral("\r\r") + scan.error);
        return;
    }
    inputLineCount = scan.records;
    lineCountKnown = true;
    // The count is 64 bits wide and the spin button takes an int, so it is held between 1 and
    // INT32_MAX. An empty count of 0 gives a maximum of 1, and 3,000,000,000 records give
    // 2,147,483,647.
    spnStart->setMax(static_cast<int>(std::min<int64_t>(std::max<int64_t>(inputLineCount, 1), INT32_MAX)));
    bool ok = false;
    const qlonglong shown = lblStart->text().toLongLong(&ok);
    if (ok && shown > spnStart->value()) lblStart->setText(QString::number(spnStart->value()));
}

void VmDataImportCtrl::drawRawPreview() {
    QStringList lines;
    readRecords(inputFilePath, qualifierInUse(), kPreviewRows, lines);
    // Redrawing is off while the grid is rebuilt and must be turned on again at the end. Column 0
    // holds the row number counted from 1, column 1 the whole record, not yet split.
    grdPreview->setRedraw(false);
    grdPreview->clear();
    grdPreview->setFixedRows(0);
    grdPreview->setFixedCols(0);
    grdPreview->setCols(2);
    grdPreview->setRows(static_cast<int>(lines.size()));
    grdPreview->setColWidth(0, 400);
    grdPreview->setColWidth(1, 7295);
    for (int r = 0; r < lines.size(); ++r) {
        grdPreview->setTextMatrix(r, 0, QString::number(r + 1));
        grdPreview->setTextMatrix(r, 1, trimBlanks(lines.at(r)));
    }
    grdPreview->setRedraw(true);
}

void VmDataImportCtrl::spnStart_Change() {
    trap(site(this), "Private Sub spnStart_Change()", [&] {
        lblStart->setText(QString::number(spnStart->value()));
        startRow = spnStart->value();
    });
}

void VmDataImportCtrl::lblStart_Change() {
    trap(site(this), "Private Sub lblStart_Change()", [&] {
        const QString t = lblStart->text().trimmed();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (t.isEmpty() || !ok) return;
        // A number beyond the file is replaced by the last row: with 50 records, 80 becomes 50.
        // This branch leaves startRow alone, and it needs lineCountKnown since an old count says
        // nothing about the present file.
        if (lineCountKnown && n > inputLineCount) {
            lblStart->setText(QString::number(inputLineCount));
            return;
        }
        startRow = static_cast<int>(std::min<qlonglong>(n, INT32_MAX));
    });
}

// KeyAscii is taken by reference: setting it to 0 cancels the key press. The digits and backspace
// (8) pass, so neither a sign nor a decimal point can be typed.
void VmDataImportCtrl::digitsOnly(int16_t& KeyAscii) {
    if ((KeyAscii >= '0' && KeyAscii <= '9') || KeyAscii == 8) return;
    KeyAscii = 0;
}

// ----- the format step -----

void VmDataImportCtrl::setupStep5File() {
    trap(site(this), "Private Sub setupStep5()", [&] {
        // Coming back from a later step leaves the choices and the preview as they were.
        if (!movingForward) return;
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        if (inputFileChanged) guessFormat();
        DrawDataPreview();
    });
}

void VmDataImportCtrl::guessFormat() {
    // While settingOptions is set, DrawDataPreview returns at once, so ticking boxes here cannot
    // redraw the grid with half of the options in place. The guard clears the flag if something
    // throws before the end.
    settingOptions = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{settingOptions};
    if (detectedSeparator.contains(kTab)) {
        separators = kTab;
        chkTab->setValue(1);
    }
    const std::pair<QString, CheckBox*> others[] = {
        {QStringLiteral(";"), chkSemi}, {QStringLiteral(":"), chkColon}, {QStringLiteral(","), chkComma}};
    for (const auto& [sep, box] : others) {
        if (!detectedSeparator.contains(sep)) continue;
        separators += sep;
        box->setValue(1);
    }
    // A profile being applied brings its own header line choice.
    if (!profileBeingApplied) {
        QStringList first, fields;
        readRecords(inputFilePath, textQualifier, 1, first);
        splitLineMulti(first.value(0), separators, fields, textQualifier, consecutiveAsOne != 0);
        // One numeric field is enough to take the first line for data. With comma as separator,
        // "Region,Month,Sales" is a header line, while "North,12,7" is not.
        const bool numeric = std::any_of(fields.begin(), fields.end(), [](const QString& f) { return looksNumeric(f); });
        headerRow = !numeric;
        chkHeaderLine->setValue(headerRow ? 1 : 0);
    }
    // The guess is done for this file, so later visits keep what the user has set. The line count
    // is dropped as well and will be taken again when it is needed.
    inputFileChanged = false;
    lineCountKnown = false;
    // Must come before the call below, which would otherwise return without drawing. The guard
    // clears the flag only when the method ends.
    clear.flag = false;
    DrawDataPreview();
}

// The check boxes are the source and separators is derived from them: DrawDataPreview calls this
// before it splits, so a value put into separators elsewhere lasts no longer than the next
// drawing. With tab and comma ticked it becomes a tab followed by a comma.
void VmDataImportCtrl::rebuildSeparators() {
    separators.clear();
    if (chkTab->value() == 1) separators += kTab;
    if (chkSemi->value() == 1) separators += QLatin1Char(';');
    if (chkComma->value() == 1) separators += QLatin1Char(',');
    if (chkColon->value() == 1) separators += QLatin1Char(':');
    if (chkOther->value() == 1) separators += edtOther->text();
}

void VmDataImportCtrl::DrawDataPreview() {
    trap(site(this), "Private Sub DrawDataPreview()", [&] {
        if (settingOptions) return;
        rebuildSeparators();
        const QString qualifier = qualifierInUse();
        QStringList lines;
        readRecords(inputFilePath, qualifier, kPreviewRows, lines);
        const int n = static_cast<int>(lines.size());
        grdPreview2->setRedraw(false);
        grdPreview2->clear();
        grdPreview2->setFixedRows(0);
        grdPreview2->setFixedCols(0);
        grdPreview2->setRows(n);
        grdPreview2->setCols(20);
        grdPreview2->setColWidth(0, 400);
        // Setting the header box can run chkHeaderLine_Click, which draws the preview again. The
        // flag stops that inner call.
        settingOptions = true;
        // A single line cannot be both header and data, so the box is cleared and locked. With
        // more lines it is unlocked and follows headerRow, and the first row is fixed as a
        // heading.
        if (n == 1) {
            chkHeaderLine->setValue(0);
            chkHeaderLine->setEnabled(false);
        } else {
            grdPreview2->setFixedRows(headerRow && n > 1 ? 1 : 0);
            chkHeaderLine->setEnabled(true);
            chkHeaderLine->setValue(headerRow ? 1 : 0);
        }
        settingOptions = false;
        const int defaultWidth = grdPreview2->colWidth(1);
        for (int r = 0; r < n; ++r) {
            QStringList fields;
            const int count = splitLineMulti(lines.at(r), separators, fields, qualifier, consecutiveAsOne != 0);
            // Column 0 is taken by the row number, so a record of 25 fields needs 26 columns. The
            // grid starts with 20 and grows with the widest record met so far.
            if (grdPreview2->cols() < count + 1) grdPreview2->setCols(count + 1);
            grdPreview2->setTextMatrix(r, 0, QString::number(r + 1));
            for (int j = 1; j <= count; ++j) {
                grdPreview2->setColWidth(j, defaultWidth);
                grdPreview2->setTextMatrix(r, j, fields.at(j - 1));
            }
        }
        grdPreview2->setRedraw(true);
    });
}

// Returns true when the step must not be left, whether the file could not be read or a qualifier
// stays open; the user has been told in both cases. When it returns false, the line count has been
// renewed with the qualifier passed in.
bool VmDataImportCtrl::reportUnbalanced(const QString& qualifier) {
    const FileScan scan = scanFile(inputFilePath, qualifier);
    if (!scan.opened) {
        refuse(QStringLiteral("The file could not be read:\r\r") + inputFilePath + QStringLiteral("\r\r") + scan.error);
        return true;
    }
    if (scan.unbalancedAt > 0) {
        refuse(QStringLiteral("Line %1 of the input file opens a text qualifier (%2) that is never closed.\r\r")
                   .arg(scan.unbalancedAt)
                   .arg(qualifier) +
               QStringLiteral("Please choose another text qualifier or correct the file."));
        return true;
    }
    inputLineCount = scan.records;
    lineCountKnown = true;
    return false;
}

void VmDataImportCtrl::postProcessStep5File() {
    trap(site(this), "Private Sub postProcessStep5()", [&] {
        if (reportUnbalanced(qualifierInUse())) return;
        stepAccepted = true;
    });
}

void VmDataImportCtrl::chkHeaderLine_Click() {
    trap(site(this), "Private Sub chkHeaderLine_Click()", [&] {
        headerRow = chkHeaderLine->value() == 1;
        edtRecords_Change();
        DrawDataPreview();
    });
}

void VmDataImportCtrl::chkConsecutive_Click() {
    trap(site(this), "Private Sub chkConsecutive_Click()", [&] {
        consecutiveAsOne = chkConsecutive->value();
        DrawDataPreview();
    });
}

void VmDataImportCtrl::cmbTextQual_Click() {
    trap(site(this), "Private Sub cmbTextQual_Click()", [&] {
        textQualifier = cmbTextQual->text();
        DrawDataPreview();
    });
}

void VmDataImportCtrl::edtOther_Change() {
    trap(site(this), "Private Sub edtOther_Change()", [&] {
        // While the box for another separator is not ticked, rebuildSeparators ignores this text,
        // so typing needs no redraw.
        if (chkOther->value() == 1 && !edtOther->text().isEmpty()) DrawDataPreview();
    });
}

}  // namespace vt::dataimport
