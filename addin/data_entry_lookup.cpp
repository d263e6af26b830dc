// The look-ups a drawing or an edit makes once for all of its cells: members by unique name and
// the positions of the query result.

#include "addin/data_entry_private.h"
#include "olap/k_command.h"
#include "olap/k_session.h"

namespace vt::vtmain::detail {

olap::KMemberRef SessionMembers::of(const QString& uniqueName) {
    auto it = known_.constFind(uniqueName);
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
    if (rows_.width < 0 || cols_.width < 0) {
        getRowAndColPos(rowElements, colElements, rPos, cPos);
        return;
    }
    rPos = rows_.first.value(key(rowElements, rows_.width), -1);
    cPos = cols_.first.value(key(colElements, cols_.width), -1);
}

QString PositionIndex::key(const QStringList& names, int width) {
    QString k;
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
            out.width = -1;
            return;
        }
        QString k;
        for (int i = 0; i < members->count(); ++i) k += removeAmpers(members->item(i)->uniqueName()) + QChar(1);
        if (!out.first.contains(k)) out.first.insert(k, p);
    }
    if (positions.count() == 0) out.width = 0;  // nothing to find
}

}  // namespace vt::vtmain::detail
