#include "olap/compact_entries.h"

#include "olap/compact_form.h"
#include "olap/large_array.h"

#include <QHash>
#include <cstring>
#include <limits>

namespace vt::olap {

namespace {

// The layout (compact_form.h): the mark, the version, the body's length and its digest, then the
// body: the identity of the cube, the number of the last row held, the cube's hierarchy count, the
// users' names (each once), the entries (method, what is known of the cell's value before it, the
// measure, the user's place, the time in milliseconds since the epoch, the value, the value before,
// then a member number per hierarchy and a data-only flag per hierarchy), then the skipped rows
// (number, tuple, method, user, time).
constexpr char kMark[8] = {'V', 'T', 'C', 'E', 'N', 'T', '\r', '\n'};
constexpr uint32_t kVersion = 1;
constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

enum Before : uint8_t { NotKnown = 0, KnownEmpty = 1, KnownValue = 2 };

int64_t timeOf(const QDateTime& t) { return t.isValid() ? t.toMSecsSinceEpoch() : kNoTime; }

QDateTime utcOf(int64_t ms) { return ms == kNoTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

}  // namespace

QByteArray compactEntries(const Writeback& wb, const QByteArray& identity) {
    const size_t width = wb.committed.empty() ? 0 : wb.committed.front().cell.member.size();
    QByteArray body;
    body.reserve(qsizetype(64 + identity.size() + wb.committed.size() * (34 + width * 5)));
    putValue<int32_t>(body, static_cast<int32_t>(identity.size()));
    body.append(identity);
    putValue<int64_t>(body, wb.serverMark);
    putValue<int32_t>(body, static_cast<int32_t>(width));
    // Each user once; the entries of one commit share theirs.
    QHash<QString, int32_t> users;
    std::vector<const QString*> names;
    std::vector<int32_t> userOf;
    userOf.reserve(wb.committed.size());
    for (const WritebackEntry& e : wb.committed) {
        if (!userOf.empty() && e.user == *names[size_t(userOf.back())]) {
            userOf.push_back(userOf.back());
            continue;
        }
        const auto it = users.constFind(e.user);
        if (it != users.cend()) {
            userOf.push_back(*it);
            continue;
        }
        userOf.push_back(static_cast<int32_t>(names.size()));
        users.insert(e.user, userOf.back());
        names.push_back(&e.user);
    }
    putValue<int32_t>(body, static_cast<int32_t>(names.size()));
    for (const QString* name : names) putText(body, *name);
    putValue<int32_t>(body, static_cast<int32_t>(wb.committed.size()));
    // The entries of one commit share its time, in local time: turning one back into milliseconds
    // asks the system's time zone rules, and comparing two of the same offset does not.
    QDateTime lastWritten;
    int64_t lastTime = kNoTime;
    // Each entry a record of a fixed length, made in place.
    const size_t record = 2 + 4 + 4 + 8 + 8 + 8 + width * 5;
    const qsizetype start = body.size();
    body.resize(start + qsizetype(record * wb.committed.size()));
    char* p = body.data() + start;
    const auto put = [&p](const auto v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    };
    for (size_t i = 0; i < wb.committed.size(); ++i) {
        const WritebackEntry& e = wb.committed[i];
        if (!(e.written == lastWritten)) {
            lastWritten = e.written;
            lastTime = timeOf(e.written);
        }
        const Before before = !e.before ? NotKnown : *e.before ? KnownValue : KnownEmpty;
        put(uint8_t(e.method == WritebackEntry::Allocation ? 0 : 1));
        put(uint8_t(before));
        put(int32_t(e.measure));
        put(userOf[i]);
        put(lastTime);
        put(e.value);
        put(before == KnownValue ? **e.before : 0.0);
        for (size_t h = 0; h < width; ++h) put(int32_t(h < e.cell.member.size() ? e.cell.member[h] : -1));
        for (size_t h = 0; h < width; ++h) put(uint8_t(h < e.cell.dataOnly.size() ? e.cell.dataOnly[h] : 0));
    }
    putValue<int32_t>(body, static_cast<int32_t>(wb.skipped.size()));
    for (const Writeback::Skipped& s : wb.skipped) {
        putValue<int64_t>(body, s.id);
        putText(body, s.tuple);
        putText(body, s.method);
        putText(body, s.user);
        putValue<int64_t>(body, timeOf(s.written));
    }
    return sealCompact(kMark, kVersion, body);
}

namespace {

// Reads the copy when it was kept for `expected` (any cube when null); the identity it was kept
// for in `found` when given.
bool readEntries(const QByteArray& bytes, const QByteArray* expected, QByteArray* found, const CubeData& cube, Writeback& out) {
    const std::optional<QByteArrayView> opened = openCompact(bytes, kMark, kVersion);
    if (!opened) return false;
    CompactCursor c(opened->data(), opened->size());
    const int32_t identityLength = c.take<int32_t>();
    if (!c.ok() || identityLength < 0 || (expected && identityLength != expected->size())) return false;
    const char* kept = c.at();
    c.skip(identityLength);
    if (!c.ok() || (expected && QByteArrayView(kept, identityLength) != QByteArrayView(*expected))) return false;
    const int64_t last = c.take<int64_t>();
    const int32_t width = c.take<int32_t>();
    const int32_t userCount = c.take<int32_t>();
    if (!c.ok() || last < 0 || width < 0 || userCount < 0 || userCount > opened->size() / 4) return false;
    const size_t hierarchies = cube.hierarchies.size();
    std::vector<QString> users(static_cast<size_t>(userCount));
    for (QString& u : users) u = c.text();
    const int32_t count = c.take<int32_t>();
    // A record: two flags, measure, user, time, value, before, then the cell.
    const qsizetype record = 2 + 4 + 4 + 8 + 8 + 8 + qsizetype(width) * 5;
    if (!c.ok() || count < 0 || (count > 0 && size_t(width) != hierarchies) || count > opened->size() / record) return false;
    LargeArray<WritebackEntry> committed;
    resizeLarge(committed, static_cast<size_t>(count));
    // The entries of one commit share its time.
    int64_t lastTime = kNoTime;
    QDateTime lastWritten;
    for (WritebackEntry& e : committed) {
        const uint8_t method = c.take<uint8_t>(), before = c.take<uint8_t>();
        const int32_t measure = c.take<int32_t>(), user = c.take<int32_t>();
        const int64_t written = c.take<int64_t>();
        e.value = c.take<double>();
        const double beforeValue = c.take<double>();
        if (!c.ok() || method > 1 || before > KnownValue || user < 0 || user >= userCount || measure < 0 ||
            size_t(measure) >= cube.def.measures.size() || cube.def.measures[size_t(measure)].function != AggregateFunction::Sum)
            return false;
        e.method = method == 0 ? WritebackEntry::Allocation : WritebackEntry::Increment;
        e.measure = measure;
        e.user = users[size_t(user)];
        if (written != lastTime) {
            lastTime = written;
            lastWritten = utcOf(written);
        }
        e.written = lastWritten;
        if (before == KnownValue)
            e.before = std::optional<double>(beforeValue);
        else if (before == KnownEmpty)
            e.before = std::optional<double>();
        e.cell.member.resize(hierarchies);
        e.cell.dataOnly.resize(hierarchies);
        for (size_t h = 0; h < hierarchies; ++h) {
            const int32_t m = c.take<int32_t>();
            if (m < -1 || m >= static_cast<int32_t>(cube.hierarchies[h].members.size())) return false;
            e.cell.member[h] = m;
        }
        for (size_t h = 0; h < hierarchies; ++h) {
            const uint8_t d = c.take<uint8_t>();
            if (d > 1 || (d && e.cell.member[h] < 0)) return false;
            e.cell.dataOnly[h] = d;
        }
        if (!c.ok()) return false;
    }
    const int32_t skippedCount = c.take<int32_t>();
    if (!c.ok() || skippedCount < 0 || skippedCount > opened->size() / 8) return false;
    std::vector<Writeback::Skipped> skipped(static_cast<size_t>(skippedCount));
    for (Writeback::Skipped& s : skipped) {
        s.id = c.take<int64_t>();
        s.tuple = c.text();
        s.method = c.text();
        s.user = c.text();
        s.written = utcOf(c.take<int64_t>());
        if (!c.ok() || s.id <= 0 || s.id > last) return false;
    }
    if (!c.atEnd()) return false;
    out.committed = std::move(committed);
    out.skipped = std::move(skipped);
    out.serverMark = last;
    if (found) *found = QByteArray(kept, identityLength);
    return true;
}

}  // namespace

bool readCompactEntries(const QByteArray& bytes, const QByteArray& identity, const CubeData& cube, Writeback& out) {
    return readEntries(bytes, &identity, nullptr, cube, out);
}

bool readCompactEntriesOfAnyCube(const QByteArray& bytes, const CubeData& cube, Writeback& out, QByteArray& identity) {
    return readEntries(bytes, nullptr, &identity, cube, out);
}

}  // namespace vt::olap
