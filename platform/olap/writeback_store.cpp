#include "olap/writeback_store.h"

#include "olap/definition_cache.h"
#include "olap/evaluator.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/quoted_scan.h"
#include "olap/server_cube.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <unordered_map>

namespace vt::olap {

namespace {

const char* const kMethods[] = {"ALLOCATION", "INCREMENT"};

// The member texts of "(a, b, ...)": commas inside brackets belong to names.
QStringList splitTuple(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) t = t.mid(1, t.size() - 2);
    QStringList out;
    int start = 0;
    int i = 0;
    while (i < t.size()) {
        if (t[i] == QLatin1Char('[')) {
            if (!skipQuoted(t, i, QLatin1Char(']'))) return {};
            continue;
        }
        if (t[i] == QLatin1Char(',')) {
            out << t.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
    out << t.mid(start).trimmed();
    return out;
}

}  // namespace

bool writebackEntryOf(KCubeCore& core, const QString& tuple, const QString& method, double value, WritebackEntry& e) {
    return writebackEntryOf(core, tuple, method, value, e, nullptr);
}

bool writebackEntryOf(KCubeCore& core, const QString& tuple, const QString& method, double value, WritebackEntry& e,
                      QHash<QString, std::optional<MemberId>>* known) {
    const CubeData& data = core.data();
    e.cell.member.assign(data.hierarchies.size(), -1);
    e.cell.dataOnly.assign(data.hierarchies.size(), 0);
    e.measure = -1;
    e.value = value;
    if (method == QLatin1String(kMethods[0]))
        e.method = WritebackEntry::Allocation;
    else if (method == QLatin1String(kMethods[1]))
        e.method = WritebackEntry::Increment;
    else
        return false;
    for (const QString& name : splitTuple(tuple)) {
        std::optional<MemberId> found;
        if (const auto it = known ? known->constFind(name) : QHash<QString, std::optional<MemberId>>::const_iterator();
            known && it != known->cend()) {
            found = *it;
        } else {
            if (const KMemberRef m = core.session()->memberByUniqueName(name)) found = m->id();
            if (known) known->insert(name, found);
        }
        if (!found) return false;
        const MemberId id = *found;
        if (id.kind == MemberId::Calculated) return false;
        if (id.kind == MemberId::Measure) {
            if (e.measure >= 0 || data.def.measures[id.index].function != AggregateFunction::Sum) return false;
            e.measure = id.index;
            continue;
        }
        const int d = data.hierarchies[id.hierarchy].dimension;
        if (e.cell.member[id.hierarchy] >= 0 || core.hierarchiesOf(d + 1).front() != id.hierarchy) return false;
        e.cell.member[id.hierarchy] = id.index;
        e.cell.dataOnly[id.hierarchy] = id.kind == MemberId::Data ? 1 : 0;
    }
    return e.measure >= 0;
}

QString writebackTableError(const QString& cubeName) {
    return QStringLiteral("The writeback table of cube %1 does not exist or is invalid").arg(cubeName);
}

namespace {

// Milliseconds of a coarse monotonic clock (a tick of a few milliseconds): asked at every cell a
// grid reads, where a precise clock would cost more than the cell's own look-up.
int64_t coarseMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

}  // namespace

void syncWriteback(KCubeCore& core, Writeback& wb, bool force) {
    // Asked at every cell read: the cheapest tests first.
    if (!core.data().info.writeEnabled) return;
    const int64_t now = coarseMilliseconds();
    if (!force && wb.syncedAt != 0 && now - wb.syncedAt < 1000) return;
    const ServerCube* server = serverCubeOf(core.data());
    if (!server) return;
    const QString cube = core.data().def.name;
    std::vector<ServerCube::WritebackRow> rows;
    try {
        rows = server->writebackAfter(wb.serverMark, writebackTableError(cube));
    } catch (const VtError& e) {
        if (force || e.number() == err::UserInterrupt) throw;
        if (e.description() == writebackTableError(cube)) wb.error = e.description();
        return;  // the server cannot be asked now: what was read stays shown
    }
    if (!rows.empty() && !wb.doubtfulCommit.isEmpty()) {
        // A commit whose answer was lost, looked up at the first read that brings new entries: when
        // it landed its entries are among them, and they leave the pending ones (else a cell would
        // read them twice). A server that cannot say now leaves everything as it was read.
        int64_t landed = 0;
        try {
            landed = server->commitLanded(wb.doubtfulCommit);
        } catch (const VtError& e) {
            if (force || e.number() == err::UserInterrupt) throw;
            return;
        }
        if (landed > 0) {
            wb.pending.erase(wb.pending.begin(), wb.pending.begin() + static_cast<long>(std::min(wb.doubtfulEntries, wb.pending.size())));
            wb.landedAt = wb.doubtfulAt;
            wb.doubtfulCommit.clear();
            wb.doubtfulEntries = 0;
            wb.indexSlot.index.reset();
        }
    }
    wb.syncedAt = now;
    if (rows.empty()) return;
    QHash<QString, std::optional<MemberId>> known;  // the members the entries name, looked up once
    const size_t before = wb.committed.size();
    wb.committed.reserve(wb.committed.size() + rows.size());
    for (const ServerCube::WritebackRow& row : rows) {
        WritebackEntry e;
        wb.serverMark = row.id;
        if (!row.value || !writebackEntryOf(core, row.tuple, row.method, *row.value, e, &known)) {
            // A row that names no cell of the cube: left out, and the cube stays readable.
            wb.skipped.push_back(Writeback::Skipped{row.id, row.tuple, row.method, row.user, row.written});
            continue;
        }
        e.user = row.user;
        e.written = row.written;
        if (e.method == WritebackEntry::Allocation && row.before) e.before = *row.before;
        wb.committed.push_back(std::move(e));
    }
    if (!wb.pending.empty()) {
        // Entries came in before the pending ones: they are numbered anew. What the pending
        // allocations' cells held is worked out again only when a new entry touches one of their
        // cells (an allocation spread by weight can move a figure anywhere in its cell): while
        // others commit elsewhere, a commit sent again need not read and work out anything.
        wb.indexSlot.index.reset();
        bool touched = false;
        try {
            const Evaluator ev(core);
            CellMembers common;
            for (size_t i = before; i < wb.committed.size() && !touched; ++i)
                for (const WritebackEntry& e : wb.pending)
                    if (e.measure == wb.committed[i].measure && intersectCells(core.data(), ev.model(), wb.committed[i].cell, e.cell, common)) {
                        touched = true;
                        break;
                    }
        } catch (const EvalFailure&) {
            touched = true;  // cells that cannot be compared are taken as touched
        }
        for (const WritebackEntry& e : wb.pending) {
            if (touched) e.before.reset();
            e.indexed = 0;
        }
    }
    indexWriteback(core.data(), wb);
}

std::shared_ptr<Writeback> loadWriteback(KCubeCore& core) {
    auto wb = std::make_shared<Writeback>();
    const ServerCube* server = core.data().info.writeEnabled ? serverCubeOf(core.data()) : nullptr;
    // The entries this account kept when it last opened the cube, as long as the server's table
    // still holds those rows: only the rows committed after them are read.
    int64_t kept = 0;
    bool found = false, indexed = false;
    // Whether the server holds the rows of the entries read ahead, asked while they are indexed.
    struct Asked {
        int64_t rows = 0, mark = 0;
        bool holds = false;
    };
    std::optional<Asked> asked;
    if (server) {
        // Read, and indexed, while the program connected, when they were kept for this cube.
        if (const std::optional<KeptEntriesCount> counted = server->takeEntriesCountAhead();
            counted && counted->found && keptFor(server->keptAs(), counted->identity))
            asked = Asked{counted->rows, counted->mark, server->writebackHolds(counted->rows, counted->mark)};
        std::optional<KeptEntriesRead> ahead = server->takeEntriesReadAhead();
        if (ahead && ahead->entries && keptFor(server->keptAs(), ahead->identity)) {
            wb = std::move(ahead->entries);
            found = indexed = true;
        } else {
            found = keptEntries(server->keptAs(), core.data(), *wb);
        }
    }
    if (found) {
        const int64_t rows = static_cast<int64_t>(wb->committed.size() + wb->skipped.size());
        if (asked && asked->rows == rows && asked->mark == wb->serverMark ? asked->holds : server->writebackHolds(rows, wb->serverMark)) {
            kept = wb->serverMark;
            if (!indexed) indexWriteback(core.data(), *wb);
        } else {
            wb = std::make_shared<Writeback>();
        }
    }
    try {
        syncWriteback(core, *wb, true);
    } catch (const VtError& e) {
        if (e.description() != writebackTableError(core.data().def.name)) throw;
        wb->error = e.description();
    }
    // What the cells of allocations committed without it held is worked out here, their cells read
    // in one statement, and kept with the entries: every later opening reads it from the copy. (Left
    // to the reads, each opening read those cells again, and every grid above them waited on it.)
    int workedOut = 0;
    const auto lacking = [](const WritebackEntry& e) { return e.method == WritebackEntry::Allocation && !e.before; };
    if (server && wb->error.isEmpty() && std::any_of(wb->committed.begin(), wb->committed.end(), lacking)) {
        const Evaluator ev(core);
        workedOut = workOutCommittedBefores(core.data(), ev.model(), *wb);
    }
    if (server && wb->error.isEmpty() && (wb->serverMark != kept || workedOut > 0)) keepEntries(server->keptAs(), *wb);
    return wb;
}

namespace {

// Members' unique names, each made once, as KMember::uniqueName makes them: a member's is its
// parent's (the hierarchy's for a top member) and its own key; the cells of a commit share most of
// their members and all of their ancestors.
class UniqueNames {
public:
    explicit UniqueNames(KCubeCore& core) : core_(core) {}
    const QString& of(const MemberId& id) {
        const uint64_t key = (static_cast<uint64_t>(id.kind) << 56) | (static_cast<uint64_t>(static_cast<uint32_t>(id.hierarchy + 1)) << 32) |
                             static_cast<uint32_t>(id.index);
        if (const auto it = names_.find(key); it != names_.end()) return it->second;
        QString name;
        if (id.kind == MemberId::Regular || id.kind == MemberId::Data) {
            const MemberData& m = core_.data().hierarchies[static_cast<size_t>(id.hierarchy)].members[static_cast<size_t>(id.index)];
            if (id.kind == MemberId::Data)
                name = of(MemberId{MemberId::Regular, id.hierarchy, id.index});
            else if (m.parent >= 0)
                name = of(MemberId{MemberId::Regular, id.hierarchy, m.parent});
            else
                name = core_.hierarchy(id.hierarchy)->uniqueName();
            name += QLatin1Char('.') + bracketName(m.key);
        } else {
            name = core_.member(id)->uniqueName();
        }
        return names_.emplace(key, std::move(name)).first->second;
    }

private:
    KCubeCore& core_;
    std::unordered_map<uint64_t, QString> names_;
};

// The unique names of an entry's cell: its members in hierarchy order, then its measure.
std::vector<QString> writebackNames(UniqueNames& unique, const WritebackEntry& e) {
    std::vector<QString> names;
    names.reserve(e.cell.member.size() + 1);
    for (size_t h = 0; h < e.cell.member.size(); ++h)
        if (e.cell.member[h] >= 0)
            names.push_back(unique.of(MemberId{e.cell.dataOnly[h] ? MemberId::Data : MemberId::Regular, static_cast<int>(h), e.cell.member[h]}));
    names.push_back(unique.of(MemberId{MemberId::Measure, -1, e.measure}));
    return names;
}

QString tupleOf(const std::vector<QString>& names) {
    qsizetype length = 2;
    for (const QString& n : names) length += n.size() + 2;
    QString out;
    out.reserve(length);
    out += QLatin1Char('(');
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += QLatin1String(", ");
        out += names[i];
    }
    return out + QLatin1Char(')');
}

}  // namespace

QString writebackTupleText(KCubeCore& core, const WritebackEntry& e) {
    UniqueNames unique(core);
    return tupleOf(writebackNames(unique, e));
}

void workOutPendingBefores(KCubeCore& core, const Writeback& writeback) {
    const Evaluator ev(core);
    workOutPendingBefores(core.data(), ev.model(), writeback);
}

int64_t commitWriteback(KCubeCore& core, const std::vector<WritebackEntry>& entries, int64_t after, const QString& commitId,
                        ServerCube::CommitReceipt* receipt) {
    const ServerCube* server = serverCubeOf(core.data());
    if (!server) raiseOlap(QStringLiteral("Local cube files cannot be written back"));
    std::vector<ServerCube::WritebackRow> rows;
    rows.reserve(entries.size());
    UniqueNames unique(core);
    for (const WritebackEntry& e : entries) {
        const bool allocation = e.method == WritebackEntry::Allocation;
        std::vector<QString> names = writebackNames(unique, e);
        QString tuple = tupleOf(names);
        rows.push_back(ServerCube::WritebackRow{0, std::move(tuple), QString::fromLatin1(kMethods[allocation ? 0 : 1]), e.value, QString(),
                                                QDateTime(), allocation ? e.before : std::optional<std::optional<double>>(),
                                                std::move(names)});
    }
    return server->appendWriteback(rows, after, commitId, writebackTableError(core.data().def.name), receipt);
}

void keepCommitted(KCubeCore& core, Writeback& wb, size_t n, const ServerCube::CommitReceipt& receipt) {
    n = std::min(n, wb.pending.size());
    const QDateTime written = receipt.written;
    wb.committed.reserve(wb.committed.size() + n);
    // Each keeps its mark in the index: it stays where it was among the entries.
    for (size_t i = 0; i < n; ++i) {
        WritebackEntry& e = wb.pending[i];
        e.user = receipt.user;
        e.written = written;
        if (e.method != WritebackEntry::Allocation) e.before.reset();
        wb.committed.push_back(std::move(e));
    }
    wb.pending.erase(wb.pending.begin(), wb.pending.begin() + static_cast<long>(n));
    wb.serverMark = receipt.last;
    wb.syncedAt = coarseMilliseconds();
    indexWriteback(core.data(), wb);
}

const Writeback* KCubeCore::writeback() {
    if (!writeback_)
        writeback_ = loadWriteback(*this);
    else
        syncWriteback(*this, *writeback_, false);
    return writeback_.get();
}

}  // namespace vt::olap
