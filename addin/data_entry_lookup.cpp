// The look-ups a drawing or an edit makes once for all of its cells (members by unique name, the
// positions of the query result) and those an edit keeps for the next (the layout's links).

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "olap/k_command.h"
#include "olap/k_session.h"
#include "sheet/worksheet.h"

namespace vt::vtmain::detail {

// Answers from memory the look-ups that data entry repeats for many cells. A remembered link
// counts only while its Hidden formula still names the address; otherwise the block is read again,
// unless readThisEdit_ says that was done, which also ends the loop. The edit memory is tied to
// the current cube, members are kept by unique name, and result positions are indexed anew when
// the command holds another result.
bool HiddenLinks::find(const QString& address, int& row, int& column) {
    const DataEntryState& de = dataEntry();
    const bool sameSheet = !sheet_.expired() && sheet_.lock() == de.hiddenSheet;
    if (!sameSheet) read();
    for (;;) {
        const auto it = byAddress_.constFind(address);
        if (it != byAddress_.constEnd() &&
            deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, it->first, it->second)) == address) {
            row = it->first;
            column = it->second;
            return true;
        }
        if (readThisEdit_) return false;
        read();
    }
}

void HiddenLinks::read() {
    const DataEntryState& de = dataEntry();
    // Set before the reading starts, because find relies on it to give up after a miss instead of
    // reading again.
    readThisEdit_ = true;
    sheet_ = de.hiddenSheet;
    byAddress_.clear();
    const deformat::LayoutExtent extent = deformat::layoutExtent(de.detailSheet);
    for (int r = 1; r <= extent.rows; ++r)
        for (int c = 1; c <= extent.columns; ++c) {
            const QString address = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, c));
            // When two Hidden cells name the same address, the first one row by row is kept.
            if (!address.isEmpty() && !byAddress_.contains(address)) byAddress_.insert(address, {r, c});
        }
}

std::shared_ptr<EditMemory> editMemory() {
    DataEntryState& de = dataEntry();
    // Memory gathered for another cube is replaced, not emptied, so a caller still holding the old
    // pointer keeps a valid object.
    if (!de.editMemory || de.editMemory->cube.lock() != de.theCube) {
        de.editMemory = std::make_shared<EditMemory>();
        de.editMemory->cube = de.theCube;
    }
    return de.editMemory;
}

olap::KMemberRef SessionMembers::of(const QString& uniqueName) {
    auto it = known_.constFind(uniqueName);
    // Whatever the session answers is stored, so the same name is not asked for twice.
    if (it == known_.constEnd()) it = known_.insert(uniqueName, dataEntry().theSession->memberByName(uniqueName));
    return *it;
}

void PositionIndex::find(const QStringList& rowElements, const QStringList& colElements, int& rPos, int& cPos) {
    const olap::KResultRef result = dataEntry().theCommand->result();
    if (result != result_) {
        result_ = result;
        if (result) {
            index(result, 2, rows_);
            index(result, 1, cols_);
        }
    }
    rPos = cPos = -1;
    if (!result) return;
    // A width of -1 marks an axis that could not be indexed; then both positions come from
    // getRowAndColPos.
    if (rows_.width < 0 || cols_.width < 0) {
        getRowAndColPos(rowElements, colElements, rPos, cPos);
        return;
    }
    rPos = rows_.first.value(key(rowElements, rows_.width), -1);
    cPos = cols_.first.value(key(colElements, cols_.width), -1);
}

QString PositionIndex::key(const QStringList& names, int width) {
    QString k;
    // A missing name counts as empty and names beyond the width are ignored. The names pass
    // through removeAmpers here and in index, so both sides build equal keys.
    for (int i = 0; i < width; ++i) k += removeAmpers(names.value(i)) + QChar(1);
    return k;
}

void PositionIndex::index(const olap::KResultRef& result, int axis, Axis& out) {
    out = Axis();
    const auto& positions = result->axes().item(axis)->positions();
    for (int p = 0; p < positions.count(); ++p) {
        const olap::KMemberSetRef members = positions.item(p)->members();
        if (p == 0) out.width = members->count();
        if (members->count() != out.width) {
            // Positions with differing member counts have no common key length, so the half-filled
            // map must not be used.
            out.width = -1;
            return;
        }
        QString k;
        for (int i = 0; i < members->count(); ++i) k += removeAmpers(members->item(i)->uniqueName()) + QChar(1);
        // Of positions with equal keys the lowest is kept.
        if (!out.first.contains(k)) out.first.insert(k, p);
    }
    if (positions.count() == 0) out.width = 0;  // nothing to find
}

}  // namespace vt::vtmain::detail
