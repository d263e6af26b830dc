// Range helpers and the splitting of detail texts shared by the report procedures.

#include "report_types.h"

#include "model/member.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "sheet/geometry.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vt::dataimport::report {

using sheet::AreaList;
using sheet::Range;
using sheet::RangeRef;
using sheet::Rect;

namespace {
// Rows and columns count from 1 up to these limits. The whole-line helpers stretch to them, and
// offsetCell treats a step beyond them as no cell.
constexpr int kLastRow = 65536;
constexpr int kLastColumn = 256;
}  // namespace

// Carries a range to another sheet by address alone, which is meaningful only where both sheets
// share one layout. A null sheet or range gives null.
RangeRef RangeOnWorksheet(const sheet::WorksheetRef& aSheet, const RangeRef& aRange) {
    if (!aSheet || !aRange) return nullptr;
    return Range::make(aSheet, aRange->areas());
}

// An empty intersection is null, never a range without areas, so callers can test the pointer.
// Ranges on different sheets do not meet even at equal addresses.
RangeRef isect(const RangeRef& a, const RangeRef& b) {
    if (!a || !b || a->Worksheet() != b->Worksheet()) return nullptr;
    AreaList areas = sheet::intersectAreas(a->areas(), b->areas());
    if (areas.empty()) return nullptr;
    return Range::make(a->Worksheet(), areas);
}

// Null counts as the empty set, which lets callers start from a null range and gather cells in a
// loop. The result lies on the first range's sheet and the second's sheet is not compared, so map
// it with RangeOnWorksheet first.
RangeRef unite(const RangeRef& a, const RangeRef& b) {
    if (!a) return b;
    if (!b) return a;
    return Range::make(a->Worksheet(), sheet::unionAreas(a->areas(), b->areas()));
}

// The list is complete before the caller's loop starts, so the loop may reassign the range it came
// from.
QList<RangeRef> cellsOf(const RangeRef& r) {
    QList<RangeRef> out;
    if (!r) return out;
    const sheet::WorksheetRef ws = r->Worksheet();
    r->forEachPosition([&](int row, int column) { out << Range::make(ws, {Rect::cell(row, column)}); });
    return out;
}

long long cellCount(const RangeRef& r) {
    if (!r) return 0;
    long long n = 0;
    for (const Rect& a : r->areas()) n += a.cellCount();
    return n;
}

// Areas side by side widen to the same strip, A3:B4 and D3:E4 both to rows 3 to 4, so the strips
// go through unionAreas before they form a range.
RangeRef entireRowsOf(const RangeRef& r) {
    if (!r) return nullptr;
    AreaList areas;
    for (const Rect& a : r->areas()) areas.push_back(Rect{a.r1, 1, a.r2, kLastColumn});
    return Range::make(r->Worksheet(), sheet::unionAreas({}, areas));
}

RangeRef entireColumnsOf(const RangeRef& r) {
    if (!r) return nullptr;
    AreaList areas;
    for (const Rect& a : r->areas()) areas.push_back(Rect{1, a.c1, kLastRow, a.c2});
    return Range::make(r->Worksheet(), sheet::unionAreas({}, areas));
}

// Only the first area is split into rows; further areas of the range are ignored, as in columnsOf.
QList<RangeRef> rowsOf(const RangeRef& r) {
    QList<RangeRef> out;
    if (!r || r->areas().empty()) return out;
    const Rect& a = r->areas().front();
    for (int row = a.r1; row <= a.r2; ++row) out << Range::make(r->Worksheet(), {Rect{row, a.c1, row, a.c2}});
    return out;
}

QList<RangeRef> columnsOf(const RangeRef& r) {
    QList<RangeRef> out;
    if (!r || r->areas().empty()) return out;
    const Rect& a = r->areas().front();
    for (int column = a.c1; column <= a.c2; ++column) out << Range::make(r->Worksheet(), {Rect{a.r1, column, a.r2, column}});
    return out;
}

namespace {
// The length of the union of the closed intervals [first, last].
long distinctLines(std::vector<std::pair<int, int>> spans) {
    std::sort(spans.begin(), spans.end());
    long count = 0;
    int reached = 0;
    for (const auto& [first, last] : spans) {
        const int from = std::max(first, reached + 1);
        if (last >= from) {
            count += last - from + 1;
            reached = last;
        }
    }
    return count;
}
}  // namespace

// Columns shared by several areas count once: A1:B2 with B5:C6 gives 3, not 4.
int NumColumnsInRange(const RangeRef& aRange) {
    if (!aRange) return 0;
    std::vector<std::pair<int, int>> spans;
    for (const Rect& a : aRange->areas()) spans.emplace_back(a.c1, a.c2);
    return static_cast<int>(distinctLines(std::move(spans)));
}

long NumRowsInRange(const RangeRef& aRange) {
    if (!aRange) return 0;
    std::vector<std::pair<int, int>> spans;
    for (const Rect& a : aRange->areas()) spans.emplace_back(a.r1, a.r2);
    return distinctLines(std::move(spans));
}

// A null cell reads as empty text, so the result of a lookup can be passed in unchecked.
QString textOf(const RangeRef& cell) { return cell ? cell->Text().toString() : QString(); }

QString trimmedText(const RangeRef& cell) { return textOf(cell).trimmed(); }

RangeRef offsetCell(const RangeRef& cell, int dr, int dc) {
    if (!cell) return nullptr;
    const int row = cell->Row() + dr;
    const int column = cell->Column() + dc;
    if (row < 1 || row > kLastRow || column < 1 || column > kLastColumn) return nullptr;
    return Range::make(cell->Worksheet(), {Rect::cell(row, column)});
}

// Walks left or up from the neighbour to the nearest cell with text, skipping blanks. The loop
// ends at the sheet's edge at the latest, where offsetCell gives null and null is returned.
RangeRef cellBefore(const RangeRef& cell, bool horizontal) {
    for (int k = 1;; ++k) {
        const RangeRef source = horizontal ? offsetCell(cell, 0, -k) : offsetCell(cell, -k, 0);
        if (!source || !trimmedText(source).isEmpty()) return source;
    }
}

// The cell must not be null. Empty text clears the contents, so no lone apostrophe is left behind.
void putText(const RangeRef& cell, const QString& text) {
    if (text.isEmpty()) {
        cell->ClearContents();
        return;
    }
    // The leading apostrophe makes Excel keep the entry as text; without it a caption such as 2024
    // would turn into a number.
    cell->setValue(Variant(QStringLiteral("'") + text));
}

void replaceComment(const RangeRef& cell, const QString& text, double width, double height) {
    // Excel refuses to add a comment to a cell that already has one, so the old one goes first.
    if (cell->Comment()) cell->ClearComments();
    const sheet::CommentRef comment = cell->AddComment(text);
    if (comment && comment->Shape()) {
        comment->Shape()->setWidth(width);
        comment->Shape()->setHeight(height);
    }
}

// The fourth field, "1", is what DecomposeCellDetails reads back as a child member, and the
// closing separator ends that field.
QString pendingMemberDetails(const QString& dimension, const QString& name, const QString& caption) {
    return dimension + kDetailSeparator + caption + kDetailSeparator + name + kDetailSeparator + QStringLiteral("1") +
           kDetailSeparator;
}

// With a parent path of [A].[B] and the name C the path is [A].[B].[C]; without a parent it is
// [C]. The caption comes last because DecomposeCellDetails2 takes everything after the second
// separator as caption.
QString pendingPathDetails(const QString& name, const QString& caption, const MemberRef& parent) {
    const QString path = parent ? parent->fullPathI() + QStringLiteral(".[") + name + QLatin1Char(']')
                                : QLatin1Char('[') + name + QLatin1Char(']');
    return name + kDetailSeparator + path + kDetailSeparator + caption;
}

// Reads up to four fields, and text after a fourth separator is dropped. When the separators run
// out, the remainder fills the current field and the later ones stay empty. Only "0" means not a
// child, so text with fewer than four fields reports a child.
void DecomposeCellDetails(const QString& text, QString& dimName, QString& memKey, QString* aCaption, bool* isChild) {
    QString rest = text;
    QString fields[4];
    for (QString& field : fields) {
        const qsizetype at = rest.indexOf(kDetailSeparator);
        if (at < 0) {
            field = rest;
            rest.clear();
            continue;
        }
        field = rest.left(at);
        rest = rest.mid(at + kDetailSeparator.size());
    }
    dimName = fields[0];
    memKey = fields[1];
    if (aCaption) *aCaption = fields[2];
    if (isChild) *isChild = fields[3] != QLatin1String("0");
}

void DecomposeCellDetails2(const QString& cellDetails, QString* aName, QString* aMemPath, QString* aCaption) {
    const QStringList parts = cellDetails.split(kDetailSeparator);
    if (aName) *aName = parts.value(0);
    if (aMemPath) *aMemPath = parts.value(1);
    // A caption that contains the separator was split with the rest and is joined together again
    // here.
    if (aCaption) *aCaption = parts.size() > 2 ? parts.mid(2).join(kDetailSeparator) : QString();
}

// The text is a flat run of triples: dimension, path, caption. An incomplete last triple leaves
// the lists unequal in length, four parts giving two dimensions but one path and one caption, so
// check the sizes before indexing them together.
void DecomposeCellDetails3(const QString& cellDetails, QStringList& dims, QStringList& memPaths, QStringList& memCaptions) {
    dims.clear();
    memPaths.clear();
    memCaptions.clear();
    const QStringList parts = cellDetails.split(kDetailSeparator);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        switch (i % 3) {
        case 0: dims << parts[i]; break;
        case 1: memPaths << parts[i]; break;
        default: memCaptions << parts[i]; break;
        }
    }
}

}  // namespace vt::dataimport::report
