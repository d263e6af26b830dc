// A server cube's data entry sheet whose server cannot be reached when it is taken into use (or
// whose wait the person stopped): it stays in data entry mode without a session. Its tracking
// database ("deFact", made from the Details sheet's dimensions when there is none) keeps every
// figure typed over what the grid showed, and the grid shows the figures it keeps, also in a
// workbook opened again. The commit first connects the sheet: the kept figures are entered again as
// typed, so the commit writes each of them once.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "dao/engine.h"
#include "runtime/heldfiles.h"
#include "runtime/trap.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

namespace {

const QString kFact = QStringLiteral("deFact");

// The dimension of a member's unique name (its first bracketed part) and the member's name (its
// last), as "deFact" keeps them.
QString dimensionOf(const QString& uniqueName) {
    if (!uniqueName.startsWith(QLatin1Char('['))) return QString();
    const qsizetype end = uniqueName.indexOf(QLatin1Char(']'));
    return end > 1 ? uniqueName.mid(1, end - 1) : QString();
}
QString memberOf(const QString& uniqueName) {
    const QString last = uniqueName.section(QLatin1Char('['), -1);
    return last.endsWith(QLatin1Char(']')) ? last.chopped(1) : last;
}

void closeTracking() {
    DataEntryState& de = dataEntry();
    if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
    if (de.deDatabase) ignoreErrors([&] { de.deDatabase->Close(); });
    de.deFactRS = nullptr;
    de.deDatabase = nullptr;
}

// The member fields of the open tracking database's "deFact", by their case-folded names.
QHash<QString, QString> trackedFields() {
    QHash<QString, QString> fields;
    const dao::RecordsetPtr rs = dataEntry().deDatabase->OpenRecordset(kFact);
    auto& all = rs->Fields();
    for (int f = 0; f < all.Count(); ++f) {
        const QString name = all.Item(f)->Name();
        if (name != QLatin1String("Original Value") && name != QLatin1String("New Value") && name != QLatin1String("Comment"))
            fields.insert(name.toCaseFolded(), name);
    }
    rs->Close();
    return fields;
}

// A grid cell's members as "deFact" keeps them: its fields and member names, and the two by the
// case-folded field.
struct CellMembers {
    QStringList fields, names;
    QHash<QString, QString> byField;
};

CellMembers membersOf(const QStringList& uniqueNames, const QHash<QString, QString>& fields) {
    CellMembers m;
    for (const QString& u : uniqueNames) {
        const auto field = fields.constFind(dimensionOf(u).toCaseFolded());
        if (field == fields.constEnd() || m.byField.contains(field.key())) continue;
        m.fields << *field;
        m.names << memberOf(u);
        m.byField.insert(field.key(), m.names.last());
    }
    return m;
}

// The background members' unique names (Coordinates rows 1 to S, column 2).
QStringList backgroundNames() {
    const DataEntryState& de = dataEntry();
    QStringList names;
    const int S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    for (int i = 1; i <= S; ++i) names << deformat::cellText(de.coordSheet, i, 2);
    return names;
}

// The members of the data cell at a layout position (empty when it is none).
QStringList cellUniqueNames(int row, int column, const QStringList& background) {
    QStringList rowElements, colElements;
    if (!deformat::splitCoordinates(deformat::cellText(dataEntry().coordSheet, row, column), rowElements, colElements)) return {};
    return rowElements + colElements + background;
}

// Every data cell of the layout: its grid address and members.
std::vector<std::pair<QString, CellMembers>> layoutCells(const QHash<QString, QString>& fields) {
    const DataEntryState& de = dataEntry();
    std::vector<std::pair<QString, CellMembers>> cells;
    const QStringList background = backgroundNames();
    const deformat::LayoutExtent extent = deformat::layoutExtent(de.detailSheet);
    for (int r = 1; r <= extent.rows; ++r)
        for (int c = 1; c <= extent.columns; ++c) {
            const QStringList names = cellUniqueNames(r, c, background);
            if (names.isEmpty()) continue;
            const QString address = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, c));
            if (address.isEmpty() || address == de.nullText) continue;
            cells.emplace_back(address, membersOf(names, fields));
        }
    return cells;
}

// The kept figures with the grid address of each ("" for a figure the sheet has no cell for).
std::vector<std::pair<QString, UncommittedFigure>> keptFigures() {
    std::vector<std::pair<QString, UncommittedFigure>> out;
    const DataEntryState& de = dataEntry();
    if (!de.deDatabase) return out;
    const auto cells = layoutCells(trackedFields());
    for (UncommittedFigure& f : trackedFigures(de.deDatabase)) {
        QString address;
        for (const auto& cell : cells)
            if (cell.second.byField == f.members) {
                address = cell.first;
                break;
            }
        out.emplace_back(address, std::move(f));
    }
    return out;
}

// The kept figures shown in their grid cells, and as what the grid shows (the Copy sheet).
void showKeptFigures() {
    const DataEntryState& de = dataEntry();
    SheetUpdating updating;
    IgnoreEvents ignoring;
    for (const auto& [address, figure] : keptFigures()) {
        if (address.isEmpty()) continue;
        de.deSheet->Range(address)->setValue(Variant(figure.value));
        de.copySheet->Range(address)->setValue(Variant(figure.value));
    }
}

// The dimensions the Details sheet names: row, column and background dimensions.
QStringList detailsDimensions() {
    const DataEntryState& de = dataEntry();
    QStringList names;
    const int count = deformat::detailsNumber(de.detailSheet, deformat::kRowDims) +
                      deformat::detailsNumber(de.detailSheet, deformat::kColDims) +
                      deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    for (int c = 2; c < 2 + count; ++c) names << deformat::dimensionName(de.detailSheet, c);
    return names;
}

// Opens the sheet's tracking database, made when there is none, and shows the figures it keeps;
// False after a message when it cannot.
bool openTracking() {
    DataEntryState& de = dataEntry();
    closeTracking();
    de.theCommand = nullptr;
    de.theSession = nullptr;
    de.theConnection = nullptr;
    const QString path = detailsFilePath(QStringLiteral(".VTF"));
    if (path.isEmpty()) return false;
    // The tracking database must not be the fact database of a store cube.
    const QString name = deformat::detailsText(de.detailSheet, deformat::kCubeName);
    if (!applicationStore().findItem(shell().storeFile, name, 1).isEmpty()) {
        deMessage(QStringLiteral("The change tracking file of this cube (%1.VTF) would replace a file of the application.  "
                                 "Data entry cannot be performed on this cube")
                      .arg(name),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    HoldOwner owner(dataEntryHolderName());
    const bool opened = silentTrap([&] {
        auto& ws = dao::DBEngine::instance().Workspaces(0);
        const dao::DatabasePtr db =
            fileExists(path) ? ws.OpenDatabase(path) : ws.CreateDatabase(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
        de.deDatabase = db;
        if (!tableExists(db, kFact)) createTrackingTable(db, detailsDimensions());
    });
    if (!opened) {
        closeTracking();
        deMessage(QStringLiteral("Unable to create data entry tracking file."), ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    getDataEntryOptions();
    showKeptFigures();
    return true;
}

}  // namespace

bool openSheetWhileAway() {
    const DataEntryState& de = dataEntry();
    if (!openTracking()) return false;
    if (!de.awayStopped)
        deMessage(de.awayText + kCrLf + kCrLf +
                      QStringLiteral("The figures you type on this sheet are kept on it and in its list of changes: your next commit "
                                     "writes them to the cube once the server can be reached."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Data Entry"));
    return true;
}

void keepFiguresWhileAway() {
    DataEntryState& de = dataEntry();
    const std::vector<sheet::RangeRef> cells = detail::changedGridCells();
    if (cells.empty() || !de.deDatabase) return;
    const std::shared_ptr<detail::EditMemory> memory = detail::editMemory();
    detail::HiddenLinks& layout = memory->links;
    layout.beginEdit();
    const QHash<QString, QString> fields = trackedFields();
    const QStringList background = backgroundNames();
    bool kept = false, notNumber = false;
    {
        detail::ChangeRecorder recorder;
        for (const sheet::RangeRef& c : cells) {
            int r = 0, k = 0;
            if (!layout.find(c->Address(), r, k)) continue;
            const Variant typed = c->Value();
            if (!(typed.isEmpty() || typed.isNumeric())) {
                notNumber = true;
                detail::putBackShown(c);
                continue;
            }
            const double value = typed.isEmpty() ? 0.0 : typed.toDouble();
            const double old = detail::shownBefore(c);
            if (value == old) continue;
            const CellMembers members = membersOf(cellUniqueNames(r, k, background), fields);
            if (members.fields.isEmpty()) continue;
            recorder.record(members.fields, members.names, value, old);
            // The grid shows it from now on: the next edit does not take it again.
            IgnoreEvents ignoring;
            de.copySheet->Cells(c->Row(), c->Column())->setValue(Variant(value));
            kept = true;
        }
        recorder.finish();
    }
    if (notNumber)
        deMessage(QStringLiteral("Please Enter A Numeric Value"), ui::vbOKOnly + ui::vbInformation, QStringLiteral("Error"));
    if (kept) deMessage(detail::figuresKeptText(de.awayText), ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    detail::widenColumnsHidingFigures(cells);
}

bool connectKeptSheet() {
    DataEntryState& de = dataEntry();
    const QString path = detailsFilePath(QStringLiteral(".VTF"));
    if (path.isEmpty()) return false;
    closeTracking();
    // Connecting makes the tracking database anew: until the kept figures are entered again, a copy
    // beside it holds them, put back when the sheet does not connect.
    const QString aside = path + QStringLiteral(".kept");
    QFile::remove(aside);
    if (!QFile::copy(path, aside)) {
        openTracking();
        deMessage(QStringLiteral("The figures this sheet keeps could not be copied aside, so it was not connected: they stay kept."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    struct PutBack {
        QString path, aside;
        bool done = false;
        void restore() {
            if (done) return;
            done = true;
            if (!fileExists(aside)) return;
            QFile::remove(path);
            QFile::rename(aside, path);
        }
        ~PutBack() { restore(); }
    } putBack{path, aside};
    const QString reason = de.awayText;
    const bool stopped = de.awayStopped;
    if (dataEntryConnectToCube()) {
        dataEntryConnectToMDB();
        getDataEntryOptions();
        reDrawWholeSheet();
        de.enterKeptFigures = true;
        struct Clear {
            ~Clear() { dataEntry().enterKeptFigures = false; }
        } clear;
        offerUncommittedFigures();
        putBack.done = true;
        QFile::remove(aside);
        return true;
    }
    // Not connected: the sheet stays as it was, the kept figures in their database again.
    closeTracking();
    if (de.theCellset && de.theCellset->State() == 1) ignoreErrors([&] { de.theCellset->Close(); });
    if (de.adoConnection && de.adoConnection->State() == 1) {
        ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
        ignoreErrors([&] { de.adoConnection->Close(); });
    }
    const bool away = !de.awayText.isEmpty();
    if (!away) {
        // Another failure has said what it was; the sheet keeps taking figures.
        de.awayText = reason;
        de.awayStopped = stopped;
    }
    const QString told = de.awayText;
    const bool tell = away && !de.awayStopped;
    putBack.restore();
    openTracking();
    if (tell)
        deMessage(told + QStringLiteral("\r\rYour changes are kept: commit them again when the server can be reached."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    return false;
}

QStringList keptFigureLines() {
    QStringList lines;
    for (const auto& [address, figure] : keptFigures()) lines << detail::figureLine(address, figure);
    return lines;
}

}  // namespace vt::vtmain
