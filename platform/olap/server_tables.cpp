#include "olap/server_tables.h"

#include "olap/cube_file.h"
#include "olap/fact_aggregates.h"
#include "olap/fact_spill.h"
#include "olap/olap_error.h"
#include "olap/pg_copy_rows.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <memory>
#include <numeric>

namespace vt::olap {

namespace {

// Partitions: the facts spread over the connections that make them, at most about
// TableLayout::rowsPerPartition facts each (small enough that a read of a few cells looks at little
// of the partition's range index; each partition costs a session some catalog work the first time
// it reads it, about 2.5 ms on a new connection), at most this many.
constexpr int kMaxPartitions = 256;
constexpr int64_t kSmallestPartition = 1 << 16;
// The facts are spilled into this many buckets by their first two members, and sorted and sent in
// units of whole buckets of about TableLayout::unitRows facts. A bucket of more than kLargeUnit
// units' facts (a few members holding most facts) is a unit of its own, sorted in runs of that
// many units' facts on disk and sent a unit's worth at a time.
constexpr int kBuckets = 1024;
constexpr int64_t kLargeUnit = 2;
// Connections that make tables side by side while publishing, and readers of the cube file.
constexpr size_t kConnections = 6;
constexpr int kReaders = 2;

QByteArray n(qint64 v) { return QByteArray::number(v); }

}  // namespace

namespace {

// `order`: the fact order (which hierarchies the facts' indexes find); `atDefault`: per hierarchy,
// the facts at or below its default member; `facts`: all of them. `memberFacts`: per hierarchy,
// the facts of each member (their spread over the members weighs the aggregations' sizes; none
// given, they are taken as spread evenly).
std::vector<AggregationShape> shapesOf(const CubeData& cube, const std::vector<int>& order, const std::vector<int64_t>& atDefault, int64_t facts,
                                       const std::vector<std::vector<int64_t>>& memberFacts = {}) {
    std::vector<AggregationShape> shapes;
    const int widest = indexedWideHierarchy(cube, order);
    for (size_t hi = 0; hi < cube.hierarchies.size(); ++hi) {
        const HierarchyData& h = cube.hierarchies[hi];
        int depths = 1;
        for (const MemberData& m : h.members) depths = std::max(depths, m.depth + 1);
        AggregationShape& s = shapes.emplace_back();
        s.indexed = (!order.empty() && order.front() == static_cast<int>(hi)) || widest == static_cast<int>(hi);
        s.values.assign(depths, 0);
        for (int d = 0; d < depths; ++d)
            for (const MemberData& m : h.members) s.values[d] += m.depth == d || (m.depth < d && m.childCount == 0);
        s.time = cube.dimensionOf(static_cast<int>(hi)).dimensionType == DimTime;
        if (hi < atDefault.size() && facts > 0) s.defaultShare = static_cast<double>(atDefault[hi]) / static_cast<double>(facts);
        if (hi >= memberFacts.size() || memberFacts[hi].size() != h.members.size() || facts <= 0) continue;
        // Members are numbered in hierarchy order: a member's facts and its descendants' are a run.
        std::vector<int64_t> before(h.members.size() + 1, 0);
        for (size_t m = 0; m < h.members.size(); ++m) before[m + 1] = before[m] + memberFacts[hi][m];
        const double all = static_cast<double>(facts);
        for (int d = 0; d < depths; ++d) {
            std::vector<double> shares;
            for (size_t m = 0; m < h.members.size(); ++m) {
                const MemberData& member = h.members[m];
                if (member.depth == d || (member.depth < d && member.childCount == 0)) {
                    const size_t end = std::clamp<size_t>(static_cast<size_t>(member.subtreeEnd), m + 1, h.members.size());
                    shares.push_back(static_cast<double>(before[end] - before[m]) / all);
                }
            }
            s.spread.push_back(shareSpread(shares));
        }
    }
    return shapes;
}

// The rows of one partition, sorted by their members in the fact order: in binary COPY form, and
// as a chunk of facts for the aggregations.
struct Partition {
    QByteArray rows;
    std::shared_ptr<FactChunk> facts;
};

// `first`, `last`: whether the rows begin and end their COPY; `sorted`: whether the records come
// sorted already.
Partition partitionRows(const CubeData& cube, const RecordLayout& layout, const MemberKey& key, const QByteArray& records, bool first,
                        bool last, bool sorted = false) {
    const size_t size = layout.size();
    const size_t rows = size ? static_cast<size_t>(records.size()) / size : 0;
    const char* base = records.constData();
    std::vector<uint32_t> order;
    if (sorted) {
        order.resize(rows);
        std::iota(order.begin(), order.end(), 0u);
    } else {
        order = sortedRecords(layout, key, base, rows);
    }
    Partition out;
    out.rows.reserve(static_cast<qsizetype>(rows) * (2 + 8 * layout.hierarchies + 12 * layout.measures) + 32);
    out.facts = std::make_shared<FactChunk>();
    FactChunk& facts = *out.facts;
    facts.rows = static_cast<int>(rows);
    facts.members.assign(layout.hierarchies, std::vector<int32_t>(rows));
    facts.values.assign(layout.measures, std::vector<double>(rows));
    facts.present.assign(layout.measures, std::vector<uint8_t>(rows));
    BinaryRows copy(out.rows, first);
    for (size_t i = 0; i < rows; ++i) {
        const char* record = base + static_cast<size_t>(order[i]) * size;
        copy.row(layout.hierarchies + layout.measures);
        for (int h = 0; h < layout.hierarchies; ++h) {
            const int32_t member = layout.member(record, h);
            facts.members[h][i] = member;
            if (narrowMembers(cube, h)) copy.int2(static_cast<qint16>(member));
            else copy.int4(member);
        }
        for (int m = 0; m < layout.measures; ++m) {
            facts.present[m][i] = layout.present(record, m);
            facts.values[m][i] = layout.value(record, m);
            if (layout.present(record, m)) copy.float8(layout.value(record, m));
            else copy.null();
        }
    }
    copy.end(last);
    return out;
}

constexpr qsizetype kCopyBlock = 1 << 20;

// The cells of an aggregation in binary COPY form, in the order of their keys: the members, the
// facts each sums, and per measure its value (NULL when no fact had one) and count. Handed to
// `put` a block of about kCopyBlock bytes at a time (the first with the header, the last with the
// trailer), so that what they take while sent does not grow with the aggregation.
void aggregationRows(const CubeData& cube, const AggregationBuilder& aggregations, size_t aggregation,
                     const std::function<void(const QByteArray&)>& put) {
    const CellSums& cells = aggregations.cells(aggregation);
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    std::vector<int> members(hierarchies);
    QByteArray out;
    out.reserve(kCopyBlock + 4096);
    auto copy = std::make_unique<BinaryRows>(out);
    for (uint32_t i : cells.sortedByKey()) {
        aggregations.members(aggregation, cells.key(i), members.data());
        copy->row(hierarchies + 1 + 2 * measures);
        for (int h = 0; h < hierarchies; ++h) {
            if (narrowMembers(cube, h)) copy->int2(static_cast<qint16>(members[h]));
            else copy->int4(members[h]);
        }
        copy->int8(cells.facts(i));
        for (int m = 0; m < measures; ++m) {
            const int64_t count = cells.count(i, m);
            if (count == 0) copy->null();
            else if (cube.def.measures[m].function == AggregateFunction::Count) copy->float8(static_cast<double>(count));
            else copy->float8(cells.value(i, m));
            copy->int8(count);
        }
        if (copy->size() >= kCopyBlock) {
            copy->end(false);
            put(out);
            out.resize(0);
            copy = std::make_unique<BinaryRows>(out, false);
        }
    }
    copy->end();
    put(out);
}

// Connections of their own that run tasks side by side, each task on one connection; the first
// failure stops the others from taking more and is raised.
class TableWorkers {
public:
    // `role`: the role the tables are made as (that of the publishing transaction).
    TableWorkers(const QString& server, const QString& role, int count, const QString& context)
        : server_(server), role_(role), count_(std::max(1, count)), context_(context) {}
    // Opens the connections that `tasks` tasks take (at most the count given), ahead of run.
    void open(size_t tasks) {
        while (static_cast<int>(connections_.size()) < std::min<int>(count_, static_cast<int>(std::max<size_t>(tasks, 1)))) {
            auto c = PgConnection::open(server_);
            c->command("SET ROLE " + PgConnection::identifier(role_), context_);
            connections_.push_back(std::move(c));
        }
    }
    void run(size_t tasks, const std::function<void(PgConnection&, size_t)>& task) {
        open(tasks);
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr failure;
        std::mutex failureMutex;
        auto work = [&](PgConnection& c) {
            for (size_t i; !failed && (i = next++) < tasks;) {
                try {
                    task(c, i);
                } catch (...) {
                    c.rollback();
                    std::lock_guard<std::mutex> lock(failureMutex);
                    if (!failure) failure = std::current_exception();
                    failed = true;
                }
            }
        };
        std::vector<std::thread> threads;
        for (size_t w = 1; w < connections_.size(); ++w) threads.emplace_back(work, std::ref(*connections_[w]));
        work(*connections_[0]);
        for (std::thread& t : threads) t.join();
        if (failure) std::rethrow_exception(failure);
    }

private:
    QString server_, role_;
    int count_;
    QString context_;
    std::vector<std::shared_ptr<PgConnection>> connections_;
};

// Chunks of facts on their way to the aggregations, each to every one of a few summers (each sums
// its own aggregations): a few at most waiting for any summer, so that senders wait for the summing
// rather than memory filling.
class ChunkQueue {
public:
    explicit ChunkQueue(size_t summers) : chunks_(std::max<size_t>(summers, 1)) {}
    size_t summers() const { return chunks_.size(); }
    void push(const std::shared_ptr<FactChunk>& chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            return aborted_ || std::all_of(chunks_.begin(), chunks_.end(), [](const auto& c) { return c.size() < kWaiting; });
        });
        if (aborted_) return;
        for (auto& c : chunks_) c.push_back(chunk);
        changed_.notify_all();
    }
    // Whether it was stopped before it was closed: the facts summed are not all of them.
    bool aborted() {
        std::lock_guard<std::mutex> lock(mutex_);
        return aborted_ && !closed_;
    }
    bool pop(size_t summer, std::shared_ptr<FactChunk>& chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto& mine = chunks_[summer];
        changed_.wait(lock, [&] { return !mine.empty() || closed_ || aborted_; });
        if (mine.empty() || aborted_) return false;
        chunk = std::move(mine.front());
        mine.pop_front();
        changed_.notify_all();
        return true;
    }
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (aborted_) return;
        closed_ = true;
        changed_.notify_all();
    }
    void abort() {
        std::lock_guard<std::mutex> lock(mutex_);
        aborted_ = true;
        changed_.notify_all();
    }

private:
    static constexpr size_t kWaiting = 4;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::deque<std::shared_ptr<FactChunk>>> chunks_;  // per summer
    bool closed_ = false, aborted_ = false;
};

// Hierarchy h's rows in COPY text form: each member's ordinal, depth and rank among the members
// of each depth at or above its own.
QByteArray hierarchyRows(const CubeData& cube, int h) {
    const auto& members = cube.hierarchies[h].members;
    int depths = 1;
    for (const MemberData& m : members) depths = std::max(depths, m.depth + 1);
    std::vector<int> counter(depths, 0), rank(members.size(), 0);
    QByteArray data;
    for (size_t m = 0; m < members.size(); ++m) {
        rank[m] = counter[members[m].depth]++;
        std::vector<int> ranks(depths, -1);
        for (int a = static_cast<int>(m); a >= 0; a = members[a].parent) ranks[members[a].depth] = rank[a];
        data += n(static_cast<qint64>(m)) + '\t' + n(members[m].depth);
        for (int r : ranks) data += '\t' + (r < 0 ? QByteArray("\\N") : n(r));
        data += '\n';
    }
    return data;
}

}  // namespace

// A hierarchy kept at its default member alone is written as a letter: programs of earlier versions
// read every level as a number and take a text they cannot read as a cube without aggregations
// (they read its facts), where a number such as -2 would have been kept by some of them and served
// reads that sum the hierarchy over whole.
constexpr char kDefaultMemberText[] = "d";

QString tablesText(const std::vector<Aggregation>& aggregations, const std::vector<int64_t>& partitionStarts) {
    QStringList out;
    for (const Aggregation& a : aggregations) {
        QStringList levels;
        for (int l : a.levels) levels << (l == kDefaultMember ? QString(kDefaultMemberText) : QString::number(l));
        out << levels.join(QLatin1Char('.')) + QLatin1Char(':') + QString::number(a.rows);
    }
    QStringList starts;
    for (int64_t p : partitionStarts) starts << QString::number(p);
    return out.join(QLatin1Char(';')) + QLatin1Char('|') + starts.join(QLatin1Char(','));
}

void readTablesText(const QString& text, std::vector<Aggregation>& aggregations, std::vector<int64_t>& partitionStarts) {
    aggregations.clear();
    partitionStarts.clear();
    const QStringList halves = text.split(QLatin1Char('|'));
    if (halves.size() != 2) return;
    for (const QString& item : halves[0].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        Aggregation a;
        bool ok = parts.size() == 2;
        if (ok) a.rows = parts[1].toLongLong(&ok);
        for (const QString& l : ok ? parts[0].split(QLatin1Char('.')) : QStringList()) {
            if (l == QLatin1String(kDefaultMemberText)) {
                a.levels.push_back(kDefaultMember);
                continue;
            }
            a.levels.push_back(l.toInt(&ok));
            if (!ok || a.levels.back() < kSummedOver) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            aggregations.clear();
            return;
        }
        aggregations.push_back(std::move(a));
    }
    for (const QString& p : halves[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        partitionStarts.push_back(p.toLongLong(&ok));
        if (!ok) {
            aggregations.clear();
            partitionStarts.clear();
            return;
        }
    }
}

namespace {

// Runs work(0) on this thread and work(1) to work(count - 1) on threads of their own, waits for
// every one, then throws the first failure.
void onThreads(size_t count, const std::function<void(size_t)>& work) {
    std::vector<std::future<void>> others;
    for (size_t i = 1; i < count; ++i) others.push_back(std::async(std::launch::async, work, i));
    std::exception_ptr failed;
    try {
        work(0);
    } catch (...) {
        failed = std::current_exception();
    }
    for (auto& o : others) {
        try {
            o.get();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

// Where the facts go: the buckets they are spilled into by the pair of their first two members in
// the fact order (consecutive ranges of the order, so that each can be sorted on its own), the
// units of whole buckets they are sorted and sent in, and the partitions (runs of whole units).
struct FactPlan {
    int lead = -1, second = -1;  // the first two hierarchies of the fact order
    int64_t secondMembers = 1, pairs = 1;
    int buckets = 1;
    std::vector<int64_t> inBucket;
    // Per hierarchy of several top members, the members at or below its default member [from, to)
    // and the facts among them (the aggregations' choice weighs that member's share).
    std::vector<std::pair<int, int>> defaultSpan;
    std::vector<int64_t> atDefault;
    std::vector<std::vector<int64_t>> memberFacts;  // per hierarchy, the facts of each member
    std::vector<std::pair<int, int>> units;  // bucket ranges [from, to)
    std::vector<size_t> partitionStart;      // the first unit of each partition
    int64_t unitRows_ = 1;                   // the facts a unit takes (about)

    FactPlan(const CubeData& cube, const std::vector<int>& order) {
        lead = !order.empty() ? order[0] : -1;
        second = order.size() > 1 ? order[1] : -1;
        const int64_t leadMembers = lead >= 0 ? std::max<int64_t>(1, static_cast<int64_t>(cube.hierarchies[lead].members.size())) : 1;
        secondMembers = second >= 0 ? std::max<int64_t>(1, static_cast<int64_t>(cube.hierarchies[second].members.size())) : 1;
        pairs = leadMembers * secondMembers;
        buckets = static_cast<int>(std::min<int64_t>(kBuckets, pairs));
        inBucket.assign(buckets, 0);
        for (const HierarchyData& h : cube.hierarchies)
            defaultSpan.push_back(h.roots.size() > 1 ? std::pair<int, int>(h.roots.front(), h.members[h.roots.front()].subtreeEnd)
                                                     : std::pair<int, int>(0, 0));
        atDefault.assign(cube.hierarchies.size(), 0);
        for (const HierarchyData& h : cube.hierarchies) memberFacts.emplace_back(h.members.size(), 0);
    }
    int64_t pairOf(const FactChunk& c, int row) const {
        return (lead >= 0 ? c.members[lead][row] : 0) * secondMembers + (second >= 0 ? c.members[second][row] : 0);
    }
    int bucketOf(int64_t pair) const { return static_cast<int>(pair * buckets / pairs); }
    // The first pair of a bucket: the least with bucketOf(pair) >= b.
    int64_t firstPair(int b) const { return (static_cast<int64_t>(b) * pairs + buckets - 1) / buckets; }
    int64_t unitRows(size_t u) const {
        int64_t rows = 0;
        for (int b = units[u].first; b < units[u].second; ++b) rows += inBucket[b];
        return rows;
    }
    size_t partitions() const { return partitionStart.size(); }
    // A unit too large to sort in memory; the pieces it is sent in.
    bool large(size_t u) const { return unitRows(u) > kLargeUnit * unitRows_; }
    int64_t pieces(size_t u) const { return large(u) ? (unitRows(u) + unitRows_ - 1) / unitRows_ : 1; }
    size_t endUnit(size_t p) const { return p + 1 < partitions() ? partitionStart[p + 1] : units.size(); }
    // The pairs partition p holds, from its first bucket's first pair up to the next one's (-1: no
    // bound).
    int64_t partitionFrom(size_t p) const { return p > 0 ? firstPair(units[partitionStart[p]].first) : -1; }
    int64_t partitionTo(size_t p) const { return p + 1 < partitions() ? firstPair(units[partitionStart[p + 1]].first) : -1; }

    // Units of whole buckets of about `perUnit` facts (at most a partition's), a large bucket a
    // unit of its own, and partitions of whole units of about `perPartition`.
    void divide(int64_t rowsPerPartition, int64_t facts, int64_t perUnit) {
        perUnit = std::max<int64_t>(1, std::min(perUnit, rowsPerPartition));
        for (int b = 0, from = 0; b < buckets; ++b) {
            if (inBucket[b] > kLargeUnit * perUnit) {
                if (from < b) units.emplace_back(from, b);
                units.emplace_back(b, b + 1);
                from = b + 1;
                continue;
            }
            int64_t rows = 0;
            for (int x = from; x <= b; ++x) rows += inBucket[x];
            if (rows >= perUnit || b == buckets - 1) {
                units.emplace_back(from, b + 1);
                from = b + 1;
            }
        }
        unitRows_ = perUnit;
        // Fewer facts than the connections' partitions hold are spread over them all, so that they
        // all send (not below kSmallestPartition facts a partition).
        const int64_t connections = static_cast<int64_t>(kConnections);
        const int64_t spread = std::max<int64_t>((facts + connections - 1) / connections, std::min(kSmallestPartition, rowsPerPartition));
        const int64_t perPartition = std::max<int64_t>(std::min(rowsPerPartition, spread), (facts + kMaxPartitions - 1) / kMaxPartitions);
        partitionStart = {0};
        for (size_t u = 0, p = 0; u < units.size(); ++u) {
            int64_t rows = 0;
            for (size_t x = partitionStart[p]; x < u; ++x) rows += unitRows(x);
            if (u > partitionStart[p] && rows >= perPartition) {
                partitionStart.push_back(u);
                ++p;
            }
        }
    }
};

// Step 1: two readers each take every other chunk of the cube file and write its rows to a spill of
// their own, by bucket; the plan learns how many facts each bucket holds.
std::vector<std::unique_ptr<Spill>> spillFacts(const QString& cubeFile, const std::shared_ptr<const CubeData>& definition, FactPlan& plan, const RecordLayout& layout, int64_t facts,
                                               const PublishProgress& report, const QString& context) {
    std::vector<std::unique_ptr<Spill>> spills;
    std::vector<std::vector<int64_t>> counted(kReaders, std::vector<int64_t>(plan.buckets, 0));
    std::vector<std::vector<int64_t>> atDefault(kReaders, std::vector<int64_t>(plan.atDefault.size(), 0));
    std::vector<std::vector<std::vector<int64_t>>> memberFacts(kReaders, plan.memberFacts);
    std::vector<int> severalTops;
    for (size_t h = 0; h < plan.defaultSpan.size(); ++h)
        if (plan.defaultSpan[h].second > plan.defaultSpan[h].first) severalTops.push_back(static_cast<int>(h));
    for (int r = 0; r < kReaders; ++r) spills.push_back(std::make_unique<Spill>(plan.buckets, layout.size(), context));
    std::atomic<int64_t> read{0};
    std::mutex reportMutex;
    auto readPart = [&](int part) {
        FactChunks chunks(cubeFile, definition, part, kReaders);
        Spill& spill = *spills[part];
        std::vector<int64_t>& inBucket = counted[part];
        std::vector<int64_t>& underDefault = atDefault[part];
        std::vector<std::vector<int64_t>>& ofMember = memberFacts[part];
        FactChunk current, next;
        bool more = chunks.next(current);
        std::vector<char> record(layout.size());
        while (more) {
            auto spilled = std::async(std::launch::async, [&] {
                for (int row = 0; row < current.rows; ++row) {
                    const int b = plan.bucketOf(plan.pairOf(current, row));
                    layout.write(current, row, record.data());
                    spill.add(b, record.data());
                    ++inBucket[b];
                }
                for (size_t h = 0; h < ofMember.size(); ++h) {
                    std::vector<int64_t>& counts = ofMember[h];
                    const std::vector<int32_t>& members = current.members[h];
                    for (int row = 0; row < current.rows; ++row)
                        if (members[row] >= 0 && static_cast<size_t>(members[row]) < counts.size()) ++counts[static_cast<size_t>(members[row])];
                }
                for (int h : severalTops) {
                    const auto [from, to] = plan.defaultSpan[h];
                    const std::vector<int32_t>& members = current.members[h];
                    int64_t under = 0;
                    for (int row = 0; row < current.rows; ++row) under += members[row] >= from && members[row] < to;
                    underDefault[h] += under;
                }
            });
            bool following = false;
            std::exception_ptr failed;
            try {
                following = chunks.next(next);
            } catch (...) {
                failed = std::current_exception();
            }
            spilled.get();
            if (failed) std::rethrow_exception(failed);
            const int64_t done = read += current.rows;
            {
                std::lock_guard<std::mutex> lock(reportMutex);
                report(QStringLiteral("Reading the facts"), done, facts);
            }
            std::swap(current, next);
            more = following;
        }
    };
    onThreads(kReaders, [&](size_t r) { readPart(static_cast<int>(r)); });
    for (const auto& c : counted)
        for (int b = 0; b < plan.buckets; ++b) plan.inBucket[b] += c[b];
    for (const auto& c : atDefault)
        for (size_t h = 0; h < c.size(); ++h) plan.atDefault[h] += c[h];
    for (const auto& c : memberFacts)
        for (size_t h = 0; h < c.size(); ++h)
            for (size_t m = 0; m < c[h].size(); ++m) plan.memberFacts[h][m] += c[h][m];
    return spills;
}

// The tables made beside the publishing transaction, dropped should publishing fail.
class MadeTables {
public:
    void add(const QByteArray& table) {
        std::lock_guard<std::mutex> lock(mutex_);
        made_.push_back(table);
    }
    void drop(const QString& server, const QString& context) {
        try {
            auto c = PgConnection::open(server);
            for (const QByteArray& t : made_) c->command("DROP TABLE IF EXISTS " + t + " CASCADE", context);
        } catch (...) {
            // Left for the next publishing to find.
        }
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> made_;
};

// Step 2: each partition on a connection of its own, in a transaction of its own: the table with its
// check constraint, one COPY of its units in turn (the next sorted while the server takes this one),
// each unit then summed into the aggregations, and the indexes and statistics. `copied` is called
// once every partition's COPY is over: every fact is then on its way to the aggregations.
void sendPartitions(TableWorkers& workers, const CubeObjects& objects, const CubeData& cube, const FactPlan& plan, const MemberKey& key,
                    const RecordLayout& layout, std::vector<std::unique_ptr<Spill>>& spills, ChunkQueue& summing, MadeTables& made,
                    int64_t facts, const PublishProgress& report, const std::function<void()>& copied, const QString& context) {
    auto prepare = [&](size_t u, bool first, bool last) {
        qsizetype size = 0;
        for (int b = plan.units[u].first; b < plan.units[u].second; ++b)
            for (const auto& spill : spills) size += spill->size(b);
        QByteArray records(size, Qt::Uninitialized);
        char* to = records.data();
        for (int b = plan.units[u].first; b < plan.units[u].second; ++b)
            for (const auto& spill : spills) {
                const qsizetype bytes = spill->size(b);
                spill->take(b, to);
                to += bytes;
            }
        return partitionRows(cube, layout, key, records, first, last);
    };
    std::atomic<int64_t> sent{0};
    std::atomic<size_t> partitionsCopied{0};
    // After the partitions, the B-trees of the wide hierarchies' columns, one task each: a sort of
    // every fact of the partition, where its other indexes find the rows in order, so each goes to
    // whichever connection is free once the partition is committed rather than after the
    // partition's other work on its own connection. The tasks are taken in order: every partition is
    // at work or done when the first index is taken.
    const std::vector<int>& wide = objects.wideHierarchies();
    const size_t partitions = plan.partitions();
    std::mutex committedMutex;
    std::condition_variable committedChanged;
    std::vector<bool> committed(partitions, false);
    bool broken = false;
    workers.run(partitions + partitions * wide.size(), [&](PgConnection& c, size_t task) {
        if (task >= partitions) {
            const size_t p = (task - partitions) / wide.size();
            {
                std::unique_lock<std::mutex> lock(committedMutex);
                committedChanged.wait(lock, [&] { return committed[p] || broken; });
                if (!committed[p]) return;  // the partition's failure is the one raised
            }
            objects.indexWideColumn(c, p, wide[(task - partitions) % wide.size()], context);
            return;
        }
        struct Breaks {
            std::mutex& m;
            std::condition_variable& changed;
            bool& broken;
            bool done = false;
            ~Breaks() {
                if (done) return;
                const std::lock_guard<std::mutex> lock(m);
                broken = true;
                changed.notify_all();
            }
        } breaks{committedMutex, committedChanged, broken};
        const size_t p = task;
        c.command("BEGIN", context);
        objects.makePartition(c, p, objects.partitionCheck(plan.partitionFrom(p), plan.partitionTo(p)), context);
        made.add(objects.partition(p));
        // The partition's facts go out in steps: a unit each, or a piece of a large unit.
        struct Step {
            size_t unit;
            int64_t piece;  // of a large unit, else -1
        };
        std::vector<Step> steps;
        for (size_t u = plan.partitionStart[p]; u < plan.endUnit(p); ++u)
            for (int64_t i = 0; i < plan.pieces(u); ++i) steps.push_back({u, plan.large(u) ? i : -1});
        std::unique_ptr<SortedRuns> runs;  // the large unit being sent
        auto prepareStep = [&](size_t s) {
            const bool first = s == 0, last = s + 1 == steps.size();
            const Step step = steps[s];
            if (step.piece < 0) return prepare(step.unit, first, last);
            if (step.piece == 0) {
                runs = std::make_unique<SortedRuns>(layout, key, kLargeUnit * plan.unitRows_, context);
                for (int b = plan.units[step.unit].first; b < plan.units[step.unit].second; ++b)
                    for (const auto& spill : spills) spill->drain(b, [&](const char* records, qsizetype bytes) { runs->add(records, bytes); });
                runs->finish();
            }
            Partition out = partitionRows(cube, layout, key, runs->next(plan.unitRows_), first, last, true);
            if (step.piece + 1 == plan.pieces(step.unit)) runs.reset();
            return out;
        };
        std::future<Partition> next = std::async(std::launch::async, prepareStep, size_t{0});
        c.copyInStart(objects.copyPartition(p), context);
        for (size_t s = 0; s < steps.size(); ++s) {
            Partition prepared = next.get();
            if (s + 1 < steps.size()) next = std::async(std::launch::async, prepareStep, s + 1);
            c.copyInPut(prepared.rows, context);
            prepared.rows = QByteArray();
            const int64_t rows = prepared.facts->rows;
            summing.push(std::move(prepared.facts));
            report(QStringLiteral("Sending the facts"), sent += rows, facts);
        }
        c.copyInFinish(context);
        if (++partitionsCopied == partitions) copied();
        objects.indexPartition(c, p, context);
        c.command("COMMIT", context);
        const std::lock_guard<std::mutex> lock(committedMutex);
        committed[p] = true;
        breaks.done = true;
        committedChanged.notify_all();
    });
}

// Step 3: the aggregations, the smallest first, none kept that came out larger than half the facts;
// each a megabyte of rows at a time on a connection of its own.
std::vector<Aggregation> sendAggregations(TableWorkers& workers, const CubeObjects& objects, const CubeData& cube,
                                          const std::vector<std::vector<int>>& chosen, const AggregationBuilder& aggregations, MadeTables& made,
                                          int64_t facts, const PublishProgress& report, const QString& context) {
    std::vector<size_t> kept;
    for (size_t a = 0; a < chosen.size(); ++a)
        if (aggregations.cells(a).cells() * 2 <= static_cast<size_t>(std::max<int64_t>(facts, 1))) kept.push_back(a);
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) { return aggregations.cells(a).cells() < aggregations.cells(b).cells(); });
    std::atomic<int64_t> written{0};
    workers.run(kept.size(), [&](PgConnection& c, size_t i) {
        const CellSums& cells = aggregations.cells(kept[i]);
        c.command("BEGIN", context);
        objects.makeAggregation(c, i, context);
        made.add(objects.table(QStringLiteral("a%1").arg(i)));
        c.copyInStart(objects.copyAggregation(i), context);
        aggregationRows(cube, aggregations, kept[i], [&](const QByteArray& rows) { c.copyInPut(rows, context); });
        c.copyInFinish(context);
        objects.indexAggregation(c, i, chosen[kept[i]], static_cast<int64_t>(cells.cells()), context);
        c.command("COMMIT", context);
        report(QStringLiteral("Sending the aggregations"), ++written, static_cast<int64_t>(kept.size()));
    });
    std::vector<Aggregation> out;
    for (size_t a : kept) out.push_back(Aggregation{chosen[a], static_cast<int64_t>(aggregations.cells(a).cells())});
    return out;
}

}  // namespace

CubeTables writeCubeTables(PgConnection& pg, int64_t catalog, int64_t id, const CubeData& cube, const QString& cubeFile, const PublishProgress& progress,
                           const QString& context, const TableLayout& tableLayout, const BesideFacts& beside) {
    // Told from the threads that send the facts and those that send the aggregations, one at a time.
    std::mutex reportMutex;
    const PublishProgress report = [&](const QString& step, int64_t done, int64_t total) {
        std::lock_guard<std::mutex> lock(reportMutex);
        if (progress) progress(step, done, total);
    };
    const CubeObjects objects(catalog, id, cube);
    // The tables are made by connections of their own, side by side (the server takes rows on
    // several connections at once much faster than on one), each in a transaction of its own so
    // that its rows are written frozen, as the publishing transaction's role (the catalog's
    // publishers own them); the publishing transaction then makes the partitions the facts'.
    const QString role = pg.exec("SELECT current_user", context).text(0, 0);
    MadeTables made;
    // The hierarchies, and what the caller makes beside the facts, each on one more connection
    // while the facts are read and sent.
    std::atomic<bool> stopping{false};
    auto ownConnection = [&] {
        auto own = PgConnection::open(pg.server());
        own->command("SET ROLE " + PgConnection::identifier(role), context);
        return own;
    };
    auto members = std::async(std::launch::async, [&] {
        auto own = ownConnection();
        own->command("BEGIN", context);
        for (int h = 0; h < static_cast<int>(cube.hierarchies.size()) && !stopping; ++h) {
            objects.makeHierarchy(*own, h, hierarchyRows(cube, h), context);
            made.add(objects.table(QStringLiteral("h%1").arg(h)));
        }
        own->command("COMMIT", context);
    });
    auto besides = std::async(std::launch::async, [&] {
        if (beside) beside(*ownConnection(), [&](const QByteArray& table) { made.add(table); });
    });

    CubeTables out;
    try {
        // The readers of the facts check them against the definition at hand rather than read it
        // again (the cube outlives them).
        const std::shared_ptr<const CubeData> definition(std::shared_ptr<const CubeData>(), &cube);
        out.facts = FactChunks(cubeFile, definition).total();
        const std::vector<int> order = factOrder(cube);
        const MemberKey key(cube, order);
        FactPlan plan(cube, order);
        const RecordLayout layout{static_cast<int>(cube.hierarchies.size()), static_cast<int>(cube.def.measures.size())};
        std::vector<std::unique_ptr<Spill>> spills = spillFacts(cubeFile, definition, plan, layout, out.facts, report, context);
        plan.divide(tableLayout.rowsPerPartition, out.facts, tableLayout.unitRows);

        // An aggregation's cells are numbered by the members it keeps, whether or not the facts'
        // own members number within 64 bits. The choice weighs the default members' shares of the
        // facts just read.
        std::vector<std::vector<int>> chosen;
        if (!cube.hierarchies.empty())
            chosen = chooseAggregations(shapesOf(cube, order, plan.atDefault, out.facts, plan.memberFacts), out.facts,
                                        static_cast<int64_t>(tableLayout.aggregationShare * static_cast<double>(out.facts)),
                                        static_cast<int64_t>(tableLayout.sliceShare * static_cast<double>(out.facts)));
        AggregationBuilder aggregations(cube, order, chosen, out.facts);

        const size_t partitionTasks = plan.partitions() * (1 + objects.wideHierarchies().size());
        TableWorkers workers(pg.server(), role, static_cast<int>(std::min<size_t>(kConnections, std::max<size_t>(partitionTasks, 1))), context);
        // The aggregations go on connections of their own, made while the facts are sent, so that
        // they are sent while the server builds the partitions' indexes.
        TableWorkers aggregationWorkers(pg.server(), role, static_cast<int>(kConnections), context);
        auto opening = std::async(std::launch::async, [&] { aggregationWorkers.open(chosen.size()); });
        // While the server takes the facts, they are summed into the aggregations, a unit at a time
        // as it is sent (nearby facts fall into nearby cells), by a few summers that each sum every
        // unit into aggregations of their own.
        ChunkQueue queue(aggregations.summers());
        auto summing = std::async(std::launch::async, [&] {
            auto sum = [&](size_t part) {
                try {
                    for (std::shared_ptr<FactChunk> chunk; queue.pop(part, chunk);) aggregations.addFacts(*chunk, part, queue.summers());
                } catch (...) {
                    queue.abort();
                    throw;
                }
            };
            onThreads(queue.summers(), sum);
        });
        // The partitions are sent, indexed and committed on a thread of their own; the queue is
        // closed once their last fact is sent, stopped should they fail.
        auto partitions = std::async(std::launch::async, [&] {
            try {
                sendPartitions(workers, objects, cube, plan, key, layout, spills, queue, made, out.facts, report, [&] { queue.close(); },
                               context);
            } catch (...) {
                queue.abort();
                throw;
            }
        });
        // Whatever ends this early, the queue stops first, so that no sender waits on it.
        struct Closer {
            ChunkQueue& q;
            std::future<void>& f;
            ~Closer() {
                q.abort();
                if (f.valid()) f.wait();
            }
        } closer{queue, summing};
        summing.get();
        // The partitions' failure, when they stopped the queue before every fact was summed.
        if (queue.aborted()) {
            partitions.get();
            raiseOlap(context);
        }
        report(QStringLiteral("Summing the aggregations"), 0, 0);
        aggregations.finish();
        out.aggregationBytes = aggregations.bytes();
        opening.get();
        out.aggregations = sendAggregations(aggregationWorkers, objects, cube, chosen, aggregations, made, out.facts, report, context);
        partitions.get();
        if (plan.lead >= 0)
            for (size_t p = 1; p < plan.partitions(); ++p) out.partitionStarts.push_back(plan.partitionFrom(p));
        report(QStringLiteral("Finishing the definition"), 0, 0);
        members.get();
        besides.get();
        // In the publishing transaction: the facts over their partitions.
        report(QStringLiteral("Joining the partitions"), 0, 0);
        objects.joinPartitions(pg, plan.partitions(), context);
    } catch (...) {
        stopping = true;
        if (members.valid()) members.wait();
        if (besides.valid()) besides.wait();
        made.drop(pg.server(), context);
        throw;
    }
    return out;
}

}  // namespace vt::olap
