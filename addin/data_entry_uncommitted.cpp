// Figures a data entry sheet took that never reached the cube (a commit the server did not take,
// then data entry mode left): when the sheet is connected again the person is told which they are
// and may have them entered again, each into its grid cell as if typed there.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "runtime/numtext.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

namespace {

// The members of a grid cell as "deFact" keeps them: dimension name case-folded -> member name.
QHash<QString, QString> keptMembers(const QStringList& uniqueNames, detail::SessionMembers& members) {
    QHash<QString, QString> kept;
    for (const QString& name : uniqueNames)
        if (const olap::KMemberRef m = members.of(name)) kept.insert(m->dimension()->name().toCaseFolded(), getMemberName(m));
    return kept;
}

// The grid address of each data cell by its members.
QList<QPair<QHash<QString, QString>, QString>> gridCells() {
    DataEntryState& de = dataEntry();
    QList<QPair<QHash<QString, QString>, QString>> cells;
    detail::SessionMembers members;
    QStringList background;
    const int S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    for (int i = 1; i <= S; ++i) background << deformat::cellText(de.coordSheet, i, 2);
    const deformat::LayoutExtent extent = deformat::layoutExtent(de.detailSheet);
    for (int r = 1; r <= extent.rows; ++r)
        for (int c = 1; c <= extent.columns; ++c) {
            const QString tuple = deformat::cellText(de.coordSheet, r, c);
            if (!tuple.contains(deformat::kAxisSeparator)) continue;
            const QString address = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, c));
            if (address.isEmpty() || address == de.nullText) continue;
            QStringList rowElements, colElements;
            deformat::splitCoordinates(tuple, rowElements, colElements);
            cells.append({keptMembers(rowElements + colElements + background, members), address});
        }
    return cells;
}

}  // namespace

QString detail::figureLine(const QString& address, const UncommittedFigure& figure) {
    QStringList names = figure.members.values();
    names.sort(Qt::CaseInsensitive);
    const QString members = names.join(QStringLiteral(", ")), value = numberToInvariantText(figure.value);
    if (address.isEmpty()) return QStringLiteral("%1: %2 (not on this sheet)").arg(members, value);
    return QStringLiteral("%1 (%2): %3").arg(QString(address).remove(QLatin1Char('$')), members, value);
}

void offerUncommittedFigures() {
    DataEntryState& de = dataEntry();
    const std::vector<UncommittedFigure> figures = std::move(de.uncommitted);
    de.uncommitted.clear();
    if (figures.empty() || !de.deSheet || !de.theSession) return;
    const auto cells = gridCells();
    QStringList lines;
    std::vector<std::pair<QString, double>> again;  // grid address, figure
    for (const UncommittedFigure& f : figures) {
        QString address;
        for (const auto& cell : cells)
            if (cell.first == f.members) {
                address = cell.second;
                break;
            }
        lines << detail::figureLine(address, f);
        if (!address.isEmpty()) again.emplace_back(address, f.value);
    }
    // Figures the person was told are kept go back into their cells without a question; those
    // the sheet has no cell for are named.
    if (de.enterKeptFigures) {
        const QStringList away = lines.filter(QStringLiteral("(not on this sheet)"));
        if (!away.isEmpty())
            deMessage(QStringLiteral("These figures were kept for this sheet, but it has no cell for them any more, so they cannot be "
                                     "committed:") +
                          kCrLf + kCrLf + away.join(kCrLf),
                      ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Warning"));
        for (const auto& [address, value] : again) de.deSheet->Range(address)->setValue(Variant(value));
        return;
    }
    QString text = QStringLiteral("These figures were entered on this sheet but never committed, and the cube does not hold them:") +
                   kCrLf + kCrLf + lines.join(kCrLf);
    if (again.empty()) {
        deMessage(text, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Warning"));
        return;
    }
    text += kCrLf + kCrLf + QStringLiteral("Do you want to enter them again?");
    if (deMessage(text, ui::vbYesNo + ui::vbQuestion, QStringLiteral("Warning")) != ui::vbYes) return;
    // Each goes into its cell as a person's typing does: the edit checks it, writes it into the cube
    // and records it.
    for (const auto& [address, value] : again) de.deSheet->Range(address)->setValue(Variant(value));
}

}  // namespace vt::vtmain
