// Checking a data entry workbook against its cube, and finding the members its texts name.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "common/global.h"
#include "cubebuild/cube_checker.h"
#include "runtime/numtext.h"
#include "runtime/textfile.h"
#include "runtime/trap.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QSet>

namespace vt::vtmain {

using detail::kCrLf;
using detail::deMessage;

namespace {

const QString kDimensionsMessage = QStringLiteral("This data entry sheet has different dimensions to those in the cube.") +
                                   kCrLf + QStringLiteral("This data entry sheet must be recreated");

// The default member's unique name of the session's dimension `dimUnique` ("" when it has none).
QString defaultMemberOf(const olap::KSessionRef& session, const QString& dimUnique) {
    // A failed lookup is swallowed and leaves the name empty, just like a dimension without a
    // default member. Given that empty text, writeText clears the cell.
    QString name;
    ignoreErrors([&] {
        olap::KDimensionRef d = session->dimensions().item(dimUnique);
        if (olap::KMemberRef m = d->defaultHierarchy()->defaultMember()) name = m->uniqueName();
    });
    return name;
}

// Cuts the unique name after its first bracketed part to get the dimension: "[Region].[North]"
// gives "[Region]". Only background dimensions are searched, so a member of a row or column
// dimension gives an empty text.
QString inSliceOf(const sheet::WorksheetRef& detail, const olap::KSessionRef& session, const QString& aMem) {
    const int at = aMem.indexOf(QStringLiteral("]."));
    const QString d = (at < 0 ? aMem : aMem.left(at)) + (at < 0 ? QString() : QStringLiteral("]"));
    const int R = deformat::detailsNumber(detail, deformat::kRowDims);
    const int C = deformat::detailsNumber(detail, deformat::kColDims);
    const int S = deformat::detailsNumber(detail, deformat::kSliceDims);
    // Details keeps the dimensions from column 2 on: rows, then columns, then background. With R =
    // 2, C = 1 and S = 2 the background ones are columns 5 and 6.
    for (int c = R + C + 2; c <= R + C + S + 1; ++c)
        if (QStringLiteral("[") + deformat::dimensionName(detail, c) + QStringLiteral("]") == d)
            return defaultMemberOf(session, d);
    return QString();
}

void writeText(const sheet::RangeRef& cell, const QString& text) {
    // The leading apostrophe makes the spreadsheet keep the value as text instead of reading it as
    // a number or formula. An empty text clears the cell, so that no lone apostrophe is written.
    if (text.isEmpty())
        cell->ClearContents();
    else
        cell->setValue(Variant(QStringLiteral("'") + text));
}

}  // namespace

namespace detail {

bool makesSliceReadOnly(const olap::KMemberRef& member) {
    if (member->isParent()) return true;
    // A calculated member counts only in the Measures dimension; in another dimension it passes
    // unless it is a parent.
    return member->dimension()->uniqueName() == QLatin1String("[Measures]") && isCalculatedType(member->memberType());
}

// Gives null when the sheet is of another kind, so the result must be tested before use.
sheet::WorksheetRef asWorksheet(const sheet::SheetRef& sheet) { return std::dynamic_pointer_cast<sheet::Worksheet>(sheet); }

}  // namespace detail

QString removeAmpers(const QString& instring) {
    QString out = instring;
    out.remove(QLatin1Char('&'));
    return out;
}

QString removeIllegalChars2(const QString& instring) {
    static const QString kIllegal = QString::fromUtf8(".,;`':/\\*\u00A6?&%$!-+=(){}\"");
    QString out;
    out.reserve(instring.size());
    // Set once the first closing bracket is passed; from then on characters are copied unchanged.
    // So only the dimension part is cleaned: "[Cost.Centre].[A-B]" becomes "[Cost_Centre].[A-B]".
    // A text without a closing bracket is cleaned to its end.
    bool done = false;
    for (const QChar ch : instring) {
        if (done) {
            out += ch;
        } else if (ch == QLatin1Char('[')) {
            out += ch;
        } else if (ch == QLatin1Char(']')) {
            out += ch;
            done = true;
        } else {
            out += kIllegal.contains(ch) ? QChar(QLatin1Char('_')) : ch;
        }
    }
    return out;
}

QString removeLevelName(const QString& instring) {
    // Only a name of exactly three bracketed parts loses its middle one:
    // "[Region].[Country].[France]" becomes "[Region].[France]". Names with another number of
    // brackets come back unchanged.
    if (instring.count(QLatin1Char('[')) != 3 || instring.count(QLatin1Char(']')) != 3) return instring;
    const int second = instring.indexOf(QLatin1Char('['), instring.indexOf(QLatin1Char('[')) + 1);
    const int third = instring.indexOf(QLatin1Char('['), second + 1);
    return instring.left(second) + instring.mid(third);
}

// Looks through the levels from the first down and returns the first match, or null when there is
// none. The comparison is exact, case included.
olap::KMemberRef findMember(const olap::KHierarchyRef& aHier, const QString& memName) {
    const olap::KList<olap::KLevel> levels = aHier->levels();
    // Only the cube's side is cleaned here, so memName must arrive already without ampersands and
    // with its dimension part cleaned the same way; a raw unique name may not match.
    auto cleaned = [](const olap::KMemberRef& m) { return removeIllegalChars2(removeAmpers(m->uniqueName())); };
    for (int l = 0; l < levels.count(); ++l) {
        const olap::KMemberSetRef members = levels.item(l)->members();
        for (int i = 0; i < members->count(); ++i)
            if (memName == cleaned(members->item(i))) return members->item(i);
    }
    // With a single level, the text may carry a level name that the cube's unique name lacks. The
    // second pass drops it from the text only, not from the members.
    if (levels.count() == 1) {
        const QString shorter = removeLevelName(memName);
        const olap::KMemberSetRef members = levels.item(0)->members();
        for (int i = 0; i < members->count(); ++i)
            if (shorter == cleaned(members->item(i))) return members->item(i);
    }
    return nullptr;
}

// Uses the Details sheet of the current state, whereas checkCube passes on the sheet it was given.
QString inSlice(const olap::KSessionRef& theSession, const QString& aMem) {
    return inSliceOf(dataEntry().detailSheet, theSession, aMem);
}

// Members the cube no longer has do not fail the check: they are taken out of both sheets after a
// warning, and the check goes on. It returns false for a blank saved query, or when the sheet's
// dimensions and the cube's differ. The sheets may thus have been changed even when the result is
// false.
bool checkCube(const olap::KSessionRef& theSession, const sheet::WorksheetRef& detail,
               const sheet::WorksheetRef& coordSheet) {
    const int R = deformat::detailsNumber(detail, deformat::kRowDims);
    const int C = deformat::detailsNumber(detail, deformat::kColDims);
    const int S = deformat::detailsNumber(detail, deformat::kSliceDims);
    const deformat::LayoutExtent extent = deformat::layoutExtent(detail);
    const QString joined = deformat::savedQuery(detail);

    // Held to the end of the function, because the repairs below write to the sheets and must not
    // set off the add-in's own event handlers.
    IgnoreEvents ignoring;
    if (trimSpaces(joined).isEmpty()) return false;

    const QString file = common::getATempFileName(deliverable());
    {
        // The checker takes the query as a file name. The inner block closes the file, and so
        // flushes it, before the checker opens it.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) raiseError(err::PermissionDenied);
        f.write(joined.toUtf8());
        f.write("\r\n");
    }
    StoreEventsRef errors;
    cubeChecker checker;
    checker.checkDetails(theSession, file, errors);
    QFile::remove(file);

    if (errors && errors->mismatches()->anyErrors()) {
        deMessage(QStringLiteral("The cube has changed, any invalid members will be disabled in this data entry worksheet "
                                 "and highlighted"),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Warning"));
        const TextList& missing = errors->mismatches()->members();
        for (int k = 1; k <= missing.count(); ++k) {
            const QString m = missing.item(k);
            // A coordinates cell can name several members, so it is searched for the missing one
            // rather than compared whole. The whole cell is then replaced: by the default member
            // when the missing one belongs to a background dimension, otherwise by nothing.
            for (int r = 1; r <= extent.rows; ++r)
                for (int c = 1; c <= extent.columns; ++c)
                    if (deformat::cellText(coordSheet, r, c).contains(m))
                        writeText(coordSheet->Cells(r, c), inSliceOf(detail, theSession, m));
        }
        for (int k = 1; k <= missing.count(); ++k) {
            // The pass over Coordinates used the name as reported; the Details texts are compared
            // with it without its ampersands.
            const QString m = removeAmpers(missing.item(k));
            for (int c = 2; c <= R + C + 1; ++c) {
                int r = 2;
                for (QString t = deformat::cellText(detail, r, c); !t.isEmpty(); t = deformat::cellText(detail, r, c)) {
                    // Deleting moves the cells below up by one, so the row advances only when
                    // nothing was deleted. If row 3 goes, the text from row 4 is now in row 3 and
                    // is tested next. The first empty cell ends the column.
                    if (t == m)
                        detail->Cells(r, c)->Delete(sheet::xlUp);
                    else
                        ++r;
                }
            }
            for (int c = R + C + 2; c <= R + C + S + 1; ++c) {
                const QString dim = QStringLiteral("[") + deformat::dimensionName(detail, c) + QStringLiteral("]");
                // A background member is replaced by its dimension's default member instead of
                // being deleted, so the rows below keep their places.
                for (int r = 2; !deformat::cellText(detail, r, c).isEmpty(); ++r)
                    if (deformat::cellText(detail, r, c) == m)
                        writeText(detail->Cells(r, c), defaultMemberOf(theSession, dim));
            }
        }
    }

    // The sheet's dimensions must be the cube's, each once (names compared without regard to case).
    QSet<QString> sheetDims;
    for (int c = 2; c <= R + C + S + 1; ++c) {
        const QString key = QStringLiteral("K") + foldCase(deformat::dimensionName(detail, c));
        // A dimension named twice is refused here; the set would otherwise merge the two and hide
        // the duplicate.
        if (sheetDims.contains(key)) {
            deMessage(kDimensionsMessage, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
            return false;
        }
        sheetDims.insert(key);
    }
    const olap::KDimensions dims = theSession->dimensions();
    for (int i = 0; i < dims.count(); ++i) {
        const QString key = QStringLiteral("K") + foldCase(dims.item(i)->name());
        // Each cube dimension is struck off the sheet's set, and one that is not there is missing
        // from the sheet.
        if (!sheetDims.remove(key)) {
            deMessage(kDimensionsMessage, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
            return false;
        }
    }
    // What is left over is on the sheet but not in the cube: a sheet with A, B and C against a
    // cube with A and B leaves C, and the check fails.
    if (!sheetDims.isEmpty()) {
        deMessage(kDimensionsMessage, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    return true;
}

}  // namespace vt::vtmain
