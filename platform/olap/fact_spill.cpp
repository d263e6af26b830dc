/*
 * Keeps records of a fixed size in temporary files, in two ways. Spill deals them into buckets: a
 * bucket's buffer is appended to the file as a block, and the bucket is read back as its blocks
 * followed by what is still buffered. SortedRuns gathers records into runs, sorts and writes each
 * run, and merges the runs through a heap. It needs its calls in order: every add, then finish
 * once, then next until it returns nothing. Both append at their own end_ and raise an error when
 * a read or write fails.
 */
#include "olap/fact_spill.h"

#include "olap/olap_error.h"

#include <QVarLengthArray>
#include <algorithm>
#include <numeric>
#include <unistd.h>

namespace vt::olap {

namespace {

// Records a run reads ahead from the file at a time while runs are merged.
constexpr int64_t kReadAhead = 512;

void writeAll(int fd, const char* from, qsizetype size, qint64 at, const QString& context) {
    for (qsizetype done = 0; done < size;) {
        // pwrite may write less than asked, hence the loop. It takes its own position and leaves
        // the file's offset alone.
        const ssize_t put = ::pwrite(fd, from + done, static_cast<size_t>(size - done), at + done);
        if (put <= 0) raiseOlap(context + QStringLiteral(": the temporary file cannot be written"));
        done += put;
    }
}

void readAll(int fd, char* to, qsizetype size, qint64 at, const QString& context) {
    for (qsizetype done = 0; done < size;) {
        const ssize_t got = ::pread(fd, to + done, static_cast<size_t>(size - done), at + done);
        // Zero means the end of the file, which is an error too: callers ask only for bytes
        // written earlier.
        if (got <= 0) raiseOlap(context + QStringLiteral(": the temporary file cannot be read"));
        done += got;
    }
}

}  // namespace

std::vector<uint32_t> sortedRecords(const RecordLayout& layout, const MemberKey& key, const char* base, size_t rows) {
    const size_t size = layout.size();
    std::vector<uint32_t> sorted(rows);
    // With a 64-bit key each record is decoded once and the sort compares numbers, not members
    // hierarchy by hierarchy.
    if (key.fits()) {
        std::vector<int> members(layout.hierarchies);
        std::vector<std::pair<uint64_t, uint32_t>> keyed(rows);
        for (size_t r = 0; r < rows; ++r) {
            for (int h = 0; h < layout.hierarchies; ++h) members[h] = layout.member(base + r * size, h);
            keyed[r] = {key.encode(members.data()), static_cast<uint32_t>(r)};
        }
        // Pairs compare by key and then by row, so records with equal members keep their input
        // order. The comparison further down promises no such order.
        std::sort(keyed.begin(), keyed.end());
        for (size_t r = 0; r < rows; ++r) sorted[r] = keyed[r].second;
        return sorted;
    }
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
        for (int h : key.order()) {
            const int32_t x = layout.member(base + a * size, h), y = layout.member(base + b * size, h);
            if (x != y) return x < y;
        }
        return false;
    });
    return sorted;
}

// ----- Spill -----

Spill::Spill(int buckets, size_t record, const QString& context) : record_(record), context_(context), buffers_(buckets), blocks_(buckets) {
    if (!file_.open()) raiseOlap(context_ + QStringLiteral(": no temporary file can be made"));
}

qsizetype Spill::size(int bucket) const {
    qsizetype total = buffers_[bucket].used;
    for (const auto& [at, size] : blocks_[bucket]) total += size;
    return total;
}

void Spill::readAt(qint64 at, char* to, qsizetype size) const { readAll(file_.handle(), to, size, at, context_); }

// The caller must provide room for size(bucket) bytes. Blocks come first and the buffer last,
// which is the order in which the bytes were added. The bucket is empty afterwards, but its space
// in the file is not used again.
void Spill::take(int bucket, char* to) {
    for (const auto& [at, size] : blocks_[bucket]) {
        readAt(at, to, size);
        to += size;
    }
    if (buffers_[bucket].used > 0) std::memcpy(to, buffers_[bucket].bytes.data(), static_cast<size_t>(buffers_[bucket].used));
    buffers_[bucket] = Buffer();
    blocks_[bucket].clear();
}

// Like take, but holds one block in memory at a time. The bytes handed to put last only for that
// call, as the next block overwrites them.
void Spill::drain(int bucket, const std::function<void(const char*, qsizetype)>& put) {
    std::vector<char> block;
    for (const auto& [at, size] : blocks_[bucket]) {
        block.resize(static_cast<size_t>(size));
        readAt(at, block.data(), size);
        put(block.data(), size);
    }
    if (buffers_[bucket].used > 0) put(buffers_[bucket].bytes.data(), buffers_[bucket].used);
    buffers_[bucket] = Buffer();
    blocks_[bucket].clear();
}

void Spill::flush(int bucket) {
    Buffer& b = buffers_[bucket];
    writeAll(file_.handle(), b.bytes.data(), b.used, end_, context_);
    // Blocks of different buckets lie mixed in the file, so each bucket lists its own. Flushing
    // 100 bytes of bucket 0 and then 60 of bucket 1 notes (0, 100) and (100, 60), with end_ at
    // 160.
    blocks_[bucket].emplace_back(end_, b.used);
    end_ += b.used;
    b.used = 0;
}

// ----- SortedRuns -----

SortedRuns::SortedRuns(const RecordLayout& layout, const MemberKey& key, int64_t runRows, const QString& context)
    : layout_(layout), key_(key), record_(layout.size()), runRows_(std::max<int64_t>(1, runRows)), context_(context) {
    if (!file_.open()) raiseOlap(context_ + QStringLiteral(": no temporary file can be made"));
}

void SortedRuns::add(const char* records, qsizetype bytes) {
    if (record_ == 0) return;
    const size_t full = static_cast<size_t>(runRows_) * record_;
    while (bytes > 0) {
        // One call may fill several runs or stop within a record. With 100 rows of 12 bytes a run
        // is 1200 bytes, so 3000 bytes write two runs and leave 600 pending.
        const size_t take = std::min(static_cast<size_t>(bytes), full - pending_.size());
        pending_.insert(pending_.end(), records, records + take);
        records += take;
        bytes -= static_cast<qsizetype>(take);
        if (pending_.size() >= full) writeRun();
    }
}

void SortedRuns::writeRun() {
    const size_t rows = pending_.size() / record_;
    if (rows == 0) return;
    const std::vector<uint32_t> order = sortedRecords(layout_, key_, pending_.data(), rows);
    std::vector<char> sorted(rows * record_);
    // The sorted copy stands beside the pending records, so writing a run briefly takes twice its
    // memory.
    for (size_t i = 0; i < rows; ++i) std::memcpy(sorted.data() + i * record_, pending_.data() + size_t(order[i]) * record_, record_);
    writeAll(file_.handle(), sorted.data(), static_cast<qsizetype>(sorted.size()), end_, context_);
    Run& run = runs_.emplace_back();
    run.at = end_;
    run.left = static_cast<int64_t>(rows);
    end_ += static_cast<qint64>(sorted.size());
    pending_.clear();
}

// Makes the run's next record ready, reading ahead when the part in memory is used up, and returns
// false once the run is exhausted. A run of 1200 records is read as 512, 512 and 176.
bool SortedRuns::fill(Run& r) {
    if (r.next >= r.read.size()) {
        if (r.left == 0) return false;
        const int64_t rows = std::min(r.left, kReadAhead);
        r.read.resize(static_cast<size_t>(rows) * record_);
        readAll(file_.handle(), r.read.data(), static_cast<qsizetype>(r.read.size()), r.at, context_);
        r.at += static_cast<qint64>(r.read.size());
        r.left -= rows;
        r.next = 0;
    }
    if (key_.fits()) {
        QVarLengthArray<int, 16> members(layout_.hierarchies);
        for (int h = 0; h < layout_.hierarchies; ++h) members[h] = layout_.member(r.record(), h);
        // The key is kept with the run so that the heap's comparisons need not encode it again.
        r.head = key_.encode(members.data());
    }
    return true;
}

bool SortedRuns::before(const Run& a, const Run& b) const {
    if (key_.fits()) return a.head < b.head;
    for (int h : key_.order()) {
        const int32_t x = layout_.member(a.record(), h), y = layout_.member(b.record(), h);
        if (x != y) return x < y;
    }
    return false;
}

void SortedRuns::finish() {
    // The last run may be shorter than the others.
    writeRun();
    pending_.shrink_to_fit();
    for (size_t r = 0; r < runs_.size(); ++r)
        if (fill(runs_[r])) heap_.push_back(r);
    // The standard heap puts the greatest element in front, so the comparison is turned round to
    // bring the smallest record there. next must use the same one.
    std::make_heap(heap_.begin(), heap_.end(), [&](size_t a, size_t b) { return before(runs_[b], runs_[a]); });
}

QByteArray SortedRuns::next(int64_t rows) {
    QByteArray out;
    // The reservation is capped at 65536 records, so a caller may pass a huge count to ask for all
    // that is left.
    out.reserve(static_cast<qsizetype>(std::min<int64_t>(rows, 1 << 16) * static_cast<int64_t>(record_)));
    const auto later = [&](size_t a, size_t b) { return before(runs_[b], runs_[a]); };
    for (; rows > 0 && !heap_.empty(); --rows) {
        // Moves the run with the smallest record to the back, outside the heap proper. Only there
        // may its head change; push_heap then puts it back in its place.
        std::pop_heap(heap_.begin(), heap_.end(), later);
        Run& run = runs_[heap_.back()];
        out.append(run.record(), static_cast<qsizetype>(record_));
        run.next += record_;
        if (fill(run)) std::push_heap(heap_.begin(), heap_.end(), later);
        else {
            // An exhausted run gives up its read buffer at once, not at the end of the merge.
            run.read = std::vector<char>();
            heap_.pop_back();
        }
    }
    return out;
}

}  // namespace vt::olap
