#pragma once
// Facts on their way from a cube file to the server, kept on disk rather than in memory: rows
// spilled to a temporary file by bucket (Spill), and the rows of a bucket too large to sort at once
// sorted in runs and merged a piece at a time (SortedRuns), so that what publishing holds does not
// grow with the facts however they fall.
//
//   Spill spill(buckets, layout.size(), context);
//   spill.add(bucket, record);                              // as the facts are read
//   spill.drain(bucket, [&](const char* r, qsizetype n) { runs.add(r, n); });
//   runs.finish();
//   for (QByteArray piece; !(piece = runs.next(16384)).isEmpty();) send(piece);   // in member order

#include "olap/cube_file.h"
#include "olap/fact_aggregates.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace vt::olap {

// A fact row as spilled: the member of each hierarchy (32 bits, by hierarchy number), each
// measure's value, and whether each is present.
struct RecordLayout {
    int hierarchies = 0, measures = 0;
    size_t size() const { return 4 * hierarchies + 9 * measures; }
    void write(const FactChunk& chunk, int row, char* out) const {
        for (int h = 0; h < hierarchies; ++h) std::memcpy(out + 4 * h, &chunk.members[h][row], 4);
        for (int m = 0; m < measures; ++m) std::memcpy(out + 4 * hierarchies + 8 * m, &chunk.values[m][row], 8);
        for (int m = 0; m < measures; ++m) out[4 * hierarchies + 8 * measures + m] = static_cast<char>(chunk.present[m][row]);
    }
    int32_t member(const char* record, int h) const {
        int32_t v;
        std::memcpy(&v, record + 4 * h, 4);
        return v;
    }
    double value(const char* record, int m) const {
        double v;
        std::memcpy(&v, record + 4 * hierarchies + 8 * m, 8);
        return v;
    }
    bool present(const char* record, int m) const { return record[4 * hierarchies + 8 * measures + m] != 0; }
};

// The order of `rows` records at `base` by their members in the key's order (the first hierarchy
// of the order first): the index of each record, the least first.
std::vector<uint32_t> sortedRecords(const RecordLayout& layout, const MemberKey& key, const char* base, size_t rows);

// Records spilled to a temporary file by bucket, in blocks, to be read back a bucket at a time.
// Buckets may be read back from several threads at once, each bucket by one.
class Spill {
public:
    Spill(int buckets, size_t record, const QString& context);
    // A record's bytes, `record` of them.
    void add(int bucket, const char* record) {
        Buffer& b = buffers_[bucket];
        if (b.bytes.empty()) b.bytes.resize(kBlock + record_);
        std::memcpy(b.bytes.data() + b.used, record, record_);
        b.used += static_cast<qsizetype>(record_);
        if (b.used >= kBlock) flush(bucket);
    }
    qsizetype size(int bucket) const;
    // Reads a bucket's bytes into `to` (size(bucket) of them) and lets the bucket go.
    void take(int bucket, char* to);
    // Hands a bucket's bytes to `put` a block at a time, whole records each, and lets it go.
    void drain(int bucket, const std::function<void(const char*, qsizetype)>& put);

private:
    static constexpr qsizetype kBlock = 1 << 14;
    struct Buffer {
        std::vector<char> bytes;
        qsizetype used = 0;
    };
    void flush(int bucket);
    void readAt(qint64 at, char* to, qsizetype size) const;
    size_t record_;
    QString context_;
    mutable QTemporaryFile file_;
    qint64 end_ = 0;
    std::vector<Buffer> buffers_;
    std::vector<std::vector<std::pair<qint64, qsizetype>>> blocks_;
};

// Records of any number sorted by their members with bounded memory: they come in any order and
// are sorted a run of `runRows` at a time into a temporary file, then merged.
class SortedRuns {
public:
    SortedRuns(const RecordLayout& layout, const MemberKey& key, int64_t runRows, const QString& context);
    // Records, whole ones, `bytes` of them.
    void add(const char* records, qsizetype bytes);
    // After the last add.
    void finish();
    // The next `rows` records (fewer at the end, none when all are out), in member order.
    QByteArray next(int64_t rows);

private:
    struct Run {
        qint64 at = 0;         // the next record's place in the file
        int64_t left = 0;      // records in the file after those read
        std::vector<char> read;  // records read ahead
        size_t next = 0;       // the first of them not yet taken
        uint64_t head = 0;     // its key, when the members number within 64 bits
        const char* record() const { return read.data() + next; }
    };
    void writeRun();
    bool fill(Run& r);
    bool before(const Run& a, const Run& b) const;
    RecordLayout layout_;
    MemberKey key_;
    size_t record_;
    int64_t runRows_;
    QString context_;
    QTemporaryFile file_;
    qint64 end_ = 0;
    std::vector<char> pending_;
    std::vector<Run> runs_;
    std::vector<size_t> heap_;  // runs with records left, the least first
};

}  // namespace vt::olap
