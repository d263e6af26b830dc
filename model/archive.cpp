/*
 * Stores values and objects in a cube archive as records, a two-byte type tag then the value,
 * behind an untagged four-byte version number. Opening sets the direction, and the same Serialize
 * calls in the same order write the fields or read them back. Records gather in a buffer on the
 * way out and are parsed from a sliding window on the way in. An object's first storing holds its
 * own file position, with its fields after it; later ones hold just that position, which both
 * directions look up in tables kept until closing. Closing writes what is still buffered.
 */
#include "model/archive.h"

#include "model/model_private.h"
#include "runtime/binaryfile.h"
#include "runtime/cp1252.h"
#include "runtime/replacing_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

namespace {

const QString kSource = QStringLiteral("CArchive");
// The tags belong to the file format: reading picks the conversion by them, so a changed value
// would make archives already saved unreadable.
constexpr int16_t kInteger = 2;
constexpr int16_t kLong = 3;
constexpr int16_t kString = 8;
constexpr int16_t kBoolean = 11;

constexpr qsizetype kWindow = 1 << 18;  // the bytes read from the file at a time

// The buffer a save writes its records into, kept for the thread's next save when the archive is
// closed: a model is saved again and again while a person works, and memory already in use is
// written faster than memory taken afresh, which the system first has to map page by page.
struct SaveBuffer {
    static thread_local std::unique_ptr<char[]> kept;
    // Every save asks for the same size.
    static std::unique_ptr<char[]> take(size_t size) {
        // Moving out leaves `kept` empty, so a second archive saving on this thread meanwhile gets
        // memory of its own. The size of the kept buffer is recorded nowhere, so all callers must
        // ask for the same one.
        if (kept) return std::move(kept);
        return std::make_unique_for_overwrite<char[]>(size);
    }
    explicit SaveBuffer(std::unique_ptr<char[]> b) : bytes(std::move(b)) {}
    ~SaveBuffer() {
        // An archive that was reading closes with no buffer; without this test it would drop the
        // one an earlier save left.
        if (bytes) kept = std::move(bytes);
    }
    SaveBuffer(const SaveBuffer&) = delete;
    SaveBuffer& operator=(const SaveBuffer&) = delete;
    std::unique_ptr<char[]> bytes;
};
thread_local std::unique_ptr<char[]> SaveBuffer::kept;

// Leads a text record written as UTF-8 (a text that code page 1252 cannot hold).
constexpr char kUtf8Mark[3] = {'\xEF', '\xBB', '\xBF'};

// Runs a file operation; its error leaves with the source "CArchive".
template <class F>
void asArchive(F&& f) {
    try {
        f();
    } catch (const VtError& e) {
        throw VtError(e.number(), e.description(), kSource, e.lastDllError());
    }
}

// Lowest byte first, whatever the machine's own order: 258 in two bytes becomes 02 01. `bytes` may
// be 4 at most.
void putLE(char* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getLE(const char* at, int bytes) {
    uint32_t v = 0;
    // The step through unsigned char keeps a byte such as 0xFF from being sign-extended, which
    // would set all the higher bits of the result.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

// The character of each code page 1252 byte.
struct Cp1252Table {
    char16_t chars[256];
    Cp1252Table() {
        for (int b = 0; b < 256; ++b) chars[b] = cp1252Char(b).unicode();
    }
};
const Cp1252Table& cp1252Table() {
    static const Cp1252Table table;
    return table;
}

// One byte gives one character, so `out` needs room for exactly `n` of them.
void widenCp1252(const char* bytes, qsizetype n, QChar* out) {
    const char16_t* table = cp1252Table().chars;
    for (qsizetype i = 0; i < n; ++i) out[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
}

bool isUtf8Text(const char* bytes, qsizetype n) {
    // The mark alone does not decide: when the bytes behind it are not valid UTF-8, the record is
    // read as code page 1252.
    return n >= 3 && std::memcmp(bytes, kUtf8Mark, 3) == 0 && isValidUtf8(bytes + 3, n - 3);
}

// The code page 1252 byte of a character, or -1 when the code page has none.
inline int cp1252Byte(QChar c) {
    const char16_t u = c.unicode();
    // ASCII is answered first, so a real question mark never reaches the test below, where '?'
    // stands for a character without a code.
    if (u < 0x80) return u;
    const int code = cp1252Code(c);
    return code == '?' ? -1 : code;
}

}  // namespace

CArchive::CArchive() = default;

CArchive::~CArchive() {
    try {
        // An error must not leave a destructor, so a failed last write goes unreported here. A
        // caller who has to know about it calls CloseArchive itself.
        CloseArchive();
    } catch (...) {
    }
}

// An ID must be at least 1 and cannot be set while restoring, when it comes from the file. A
// change made during a save does not reach that file, whose version bytes are laid down on
// opening.
void CArchive::setVersionID(int32_t vID) {
    MODEL_TRAP_BEGIN
    if (vID < 1 || IsRestoring())
        raiseError(ERROR_INVALID_VERSIONID, QStringLiteral("Version ID is invalid or cannot be set"), kSource);
    versionID_ = vID;
    MODEL_TRAP_END()
}

void CArchive::CloseArchive() {
    // Asked before the state changes, since afterwards the archive no longer counts as saving and
    // the buffered rest would be lost.
    const bool saving = IsSaving();
    state_ = State::Closed;
    storedAt_.clear();
    readObjects_.clear();
    memberPositions_ = std::vector<int32_t>();
    membersRead_ = std::vector<Member*>();
    in_ = QByteArray();
    inBase_ = readAt_ = inEnd_ = recordStart_ = fileSize_ = 0;
    textStart_ = -1;
    // File and buffer move into locals, so that even when the last write fails the archive is
    // closed, can be opened again, and gives its buffer back to the thread.
    std::unique_ptr<BinaryFile> file = std::move(file_);
    if (!file) return;
    const SaveBuffer rest(std::move(out_));
    const qsizetype restSize = outSize_;
    outSize_ = 0;
    asArchive([&] {
        if (saving && restSize > 0) file->write(rest.bytes.get(), restSize);
        file->close();
    });
}

void CArchive::OpenArchive(const QString& file, bool bStore) {
    if (file_) raiseError(ERROR_ARCHIVE_OPEN, QStringLiteral("Archive already open"), kSource);
    if (bStore && versionID_ < 1) raiseError(ERROR_NO_VERSIONID, QStringLiteral("Current VersionID is invalid"), kSource);
    asArchive([&] {
        auto opened = std::make_unique<BinaryFile>(file, bStore ? BinaryFile::Write : BinaryFile::Read);
        if (bStore) return startSaving(std::move(opened));
        fileSize_ = opened->size();
        if (fileSize_ < 4) raiseError(err::InputPastEndOfFile);
        file_ = std::move(opened);
        in_ = QByteArray(static_cast<qsizetype>(std::min<qint64>(fileSize_, kWindow)), Qt::Uninitialized);
        inBase_ = readAt_ = inEnd_ = recordStart_ = 0;
        try {
            versionID_ = static_cast<int32_t>(getLE(take(4), 4));
        } catch (...) {
            // Otherwise the archive would hold a file while its state is still Closed, and the
            // next OpenArchive would be refused as already open.
            file_.reset();
            throw;
        }
        recordStart_ = readAt_;
    });
    // Set only after the opening has succeeded, so a failed one leaves the archive closed.
    fileName_ = file;
    state_ = bStore ? State::Saving : State::Restoring;
    storedAt_.clear();
}

// Saves into the temporary file behind `out` instead of opening a path, so fileName_ becomes the
// temporary path. CloseArchive ends the writing but does not touch `out` again.
void CArchive::OpenArchive(ReplacingFile& out) {
    if (file_) raiseError(ERROR_ARCHIVE_OPEN, QStringLiteral("Archive already open"), kSource);
    if (versionID_ < 1) raiseError(ERROR_NO_VERSIONID, QStringLiteral("Current VersionID is invalid"), kSource);
    asArchive([&] { startSaving(std::make_unique<BinaryFile>(out.handle(), out.tempPath())); });
    fileName_ = out.tempPath();
    state_ = State::Saving;
    storedAt_.clear();
}

void CArchive::startSaving(std::unique_ptr<BinaryFile> opened) {
    // kFlushAt bytes, then room for the largest record, a text of 65,535 bytes.
    out_ = SaveBuffer::take(kFlushAt + 4 + 0xFFFF + 64);
    written_ = 0;
    putLE(out_.get(), static_cast<uint32_t>(versionID_), 4);
    outSize_ = 4;
    file_ = std::move(opened);
}

// The position of the next byte, counted from 1, so that 0 is free to mean no object. Right after
// the four version bytes of a new archive it is 5.
qint64 CArchive::position() const {
    if (IsSaving()) return written_ + outSize_ + 1;
    if (IsRestoring()) return inBase_ + readAt_ + 1;
    return 0;
}

// Callers stop when this is false and leave their argument as it was, or return a zero or empty
// value.
bool CArchive::checkOpen() {
    if (state_ != State::Closed) return true;
    MODEL_TRAP_BEGIN
    raiseError(ERROR_UNDEFINED_STATUS, QStringLiteral("Archive not opened"), kSource);
    MODEL_TRAP_END(false)
}

void CArchive::fail(int32_t number, const QString& description) const {
    throw VtError(number, description, kSource, lastSystemError());
}

void CArchive::failHere(const VtError& e, qint64 recordStart) {
    readAt_ = recordStart;
    throw VtError(e.number(), e.description(), kSource, e.lastDllError());
}

// ----- writing -----

void CArchive::put(const char* bytes, qsizetype n) {
    // Space is not checked here: the room behind kFlushAt has to hold whatever one call adds.
    std::memcpy(out_.get() + outSize_, bytes, static_cast<size_t>(n));
    outSize_ += n;
    flushWhenFull();
}

void CArchive::flush() {
    asArchive([&] { file_->write(out_.get(), outSize_); });
    // The bytes move from one count to the other, so position() gives the same answer before and
    // after a flush.
    written_ += outSize_;
    outSize_ = 0;
}

void CArchive::writeInt16(int16_t v) {
    char b[4];
    putLE(b, kInteger, 2);
    // A negative number keeps its bit pattern: -2 is stored as FE FF behind its tag.
    putLE(b + 2, static_cast<uint16_t>(v), 2);
    put(b, 4);
}


namespace {

// The code page 1252 bytes of a text, into `out`; false (with `out` partly written) at the first
// character the code page has no code for.
bool encodeCp1252(const QChar* text, qsizetype n, char* out) {
    qsizetype i = 0;
#if defined(__SSE2__)
    if (n >= 8) {
        // A 16-bit character is ASCII when none of these bits is set. The masked bytes are then
        // all zero, and comparing them with zero gives a full movemask.
        const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        // Sixteen ASCII characters at a time, packed to their bytes.
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), notAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
        }
        // Then eight at a time, the last eight ending at the text's end, over some already done.
        while (i < n) {
            // With 21 characters the loop above does 0 to 15, and this one takes 13 to 20, doing
            // three again with the same result. It needs n >= 8, or `at` would be negative.
            const qsizetype at = std::min(i, n - 8);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(a, notAscii), _mm_setzero_si128())) != 0xFFFF) {
                // Falls back to the start of this group; the slower loops below encode it again
                // and handle the character that is not ASCII.
                i = at;
                break;
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(a, a));
            i = at + 8;
        }
    }
#endif
    // Four at a time the same way (a text of four to seven characters: twice).
    while (i + 4 <= n || (i > 0 && i < n && n >= 4)) {
        // With six characters the groups start at 0 and at 2. Texts of one to three characters
        // skip this loop, as eight bytes would reach past their end.
        const qsizetype at = std::min(i, n - 4);
        uint64_t w;
        std::memcpy(&w, text + at, 8);
        if (w & 0xFF80FF80FF80FF80ULL) {
            i = at;
            break;
        }
        // The shifts take the first character from the lowest bits, which relies on a
        // little-endian machine.
        out[at] = static_cast<char>(w);
        out[at + 1] = static_cast<char>(w >> 16);
        out[at + 2] = static_cast<char>(w >> 32);
        out[at + 3] = static_cast<char>(w >> 48);
        i = at + 4;
    }
    for (; i < n; ++i) {
        const int code = cp1252Byte(text[i]);
        if (code < 0) return false;
        out[i] = static_cast<char>(code);
    }
    return true;
}

}  // namespace

void CArchive::writeTextOf(const QString& v) {
    // Code page 1252 where every character has a code there, encoded straight into the buffer;
    // otherwise UTF-8 behind a byte order mark, which the reader recognises. A text in code page
    // 1252 that itself begins with the mark's three characters is written as UTF-8 too, so that it
    // cannot be mistaken for one.
    char* head = out_.get() + outSize_;
    qsizetype n = v.size();
    // The text is encoded four bytes past `head`, leaving room for the tag and length written once
    // `n` is final. The length is tested first because the buffer has no room for a longer text.
    bool fits = n <= 0xFFFF && encodeCp1252(v.constData(), n, head + 4);
    if (fits && n >= 3 && std::memcmp(head + 4, kUtf8Mark, 3) == 0) fits = false;
    if (!fits) {
        const QByteArray utf8 = v.toUtf8();
        n = 3 + utf8.size();
        // The mark counts towards the limit: 21,844 characters of three UTF-8 bytes each make
        // 65,535 and still fit, one more does not. Failing here leaves outSize_ unchanged, so no
        // part of the record is kept.
        if (n > 0xFFFF) {
            if (std::all_of(v.begin(), v.end(), [](QChar c) { return cp1252Byte(c) >= 0; })) n = v.size();
            fail(err::Overflow, QStringLiteral("A text of %1 bytes is longer than a cube archive can hold (65,535)").arg(n));
        }
        std::memcpy(head + 4, kUtf8Mark, 3);
        std::memcpy(head + 7, utf8.constData(), static_cast<size_t>(utf8.size()));
    }
    putLE(head, kString, 2);
    putLE(head + 2, static_cast<uint32_t>(n), 2);
    outSize_ += 4 + n;
    flushWhenFull();
}

// Starts a text record built from parts, skipping four bytes for its tag and length. Until endText
// nothing else may be written: other bytes would land inside the text, and a flush would make
// textStart_ point to the wrong place.
void CArchive::beginText() {
    textStart_ = outSize_;
    textFits_ = true;
    outSize_ += 4;
}

void CArchive::addText(const QChar* part, qsizetype n) {
    if (!textFits_) return;
    // The limit is tested before encoding, so a part never runs beyond the room for one record.
    // After a failure further parts are ignored and endText reports it.
    if (outSize_ + n - textStart_ - 4 > 0xFFFF || !encodeCp1252(part, n, out_.get() + outSize_)) {
        textFits_ = false;
        return;
    }
    outSize_ += n;
}

// Completes the record and, if asked, appends a copy of its bytes to `record`. On false nothing of
// the text remains in the buffer, and the caller has to write it another way, such as writeTextOf
// with its UTF-8 form.
bool CArchive::endText(std::vector<char>* record) {
    const qsizetype head = textStart_;
    textStart_ = -1;
    const qsizetype n = outSize_ - head - 4;
    char* at = out_.get() + head;
    if (!textFits_ || (n >= 3 && std::memcmp(at + 4, kUtf8Mark, 3) == 0)) {
        outSize_ = head;
        return false;
    }
    putLE(at, kString, 2);
    putLE(at + 2, static_cast<uint32_t>(n), 2);
    if (record) record->insert(record->end(), at, at + 4 + n);
    flushWhenFull();
    return true;
}

void CArchive::writeFirstStoring() {
    // This record takes six bytes, so the stored number is the position just behind it. As the
    // first record of an archive it starts at 5 and holds 11.
    const qint64 at = position() + 6;
    if (at > std::numeric_limits<int32_t>::max()) fail(err::Overflow, QStringLiteral("Overflow: the archive is too large"));
    writeInt32(static_cast<int32_t>(at));
}

// The record keeps the kind of the value, so a 16-bit number comes back as 16-bit. Other kinds
// raise a type mismatch before anything is written.
void CArchive::saveValue(const Variant& v) {
    if (v.isBool()) return writeBool(v.toBool());
    if (v.isInt16()) return writeInt16(v.toInt16());
    if (v.isInt32()) return writeInt32(v.toInt32());
    if (v.isString()) return writeText(v.toString());
    fail(err::TypeMismatch, QStringLiteral("A value of the kind %1 cannot be stored in a cube archive").arg(v.typeName()));
}

// ----- reading -----

const char* CArchive::take(qsizetype n) {
    if (n > inEnd_ - readAt_) refill(n);
    const char* at = in_.constData() + readAt_;
    readAt_ += n;
    return at;
}

void CArchive::refill(qsizetype n) {
    // The record being read stays in the window; what lies before it is dropped.
    const qint64 keep = std::min(recordStart_, readAt_);
    if (keep > 0) {
        std::memmove(in_.data(), in_.constData() + keep, static_cast<size_t>(inEnd_ - keep));
        inBase_ += keep;
        readAt_ -= keep;
        recordStart_ -= keep;
        inEnd_ -= keep;
    }
    const qint64 need = readAt_ + n;
    const qint64 left = fileSize_ - inBase_ - inEnd_;
    // Checked against the file's size before reading, so a record cut off by the end of the file
    // fails without waiting for a read to return nothing.
    if (need > inEnd_ + left) fail(err::InputPastEndOfFile, QStringLiteral("Input past end of file"));
    if (need > in_.size()) in_.resize(static_cast<qsizetype>(std::max<qint64>(need, std::min<qint64>(inEnd_ + left, kWindow))));
    // One read may bring fewer bytes than asked for, hence the loop; each asks for as much as the
    // window still holds.
    while (inEnd_ < need) {
        qint64 got = 0;
        asArchive([&] { got = file_->readSome(in_.data() + inEnd_, in_.size() - inEnd_); });
        if (got <= 0) fail(err::InputPastEndOfFile, QStringLiteral("Input past end of file"));
        inEnd_ += got;
    }
}

CArchive::Record CArchive::readRecord() {
    Record r;
    r.type = static_cast<int16_t>(getLE(take(2), 2));
    switch (r.type) {
    case kInteger: r.number = static_cast<int16_t>(getLE(take(2), 2)); break;
    case kLong: r.number = static_cast<int32_t>(getLE(take(4), 4)); break;
    // Any value but zero counts as true and is kept as -1, which is also what a numeric field
    // receives from a Boolean record.
    case kBoolean: r.number = getLE(take(2), 2) != 0 ? -1 : 0; break;
    case kString: {
        const qsizetype n = getLE(take(2), 2);
        const char* bytes = take(n);
        if (isUtf8Text(bytes, n)) {
            r.text = QString::fromUtf8(bytes + 3, n - 3);
        } else if (n > 0) {
            r.text = QString(n, Qt::Uninitialized);
            widenCp1252(bytes, n, r.text.data());
        }
        break;
    }
    default: fail(err::TypeMismatch, QStringLiteral("Type mismatch: a record of the unknown type %1").arg(r.type));
    }
    return r;
}

Variant CArchive::Record::asVariant() const {
    switch (type) {
    case kInteger: return Variant(static_cast<int16_t>(number));
    case kLong: return Variant(number);
    case kBoolean: return Variant(number != 0);
    default: return Variant(text);
    }
}

// ----- Serialize -----

// Reads one record and puts it into the slot. When that fails the reader is left at the start of
// the record, and the error leaves with the source "CArchive".
template <class F>
void CArchive::restoreInto(F&& fill) {
    recordStart_ = readAt_;
    try {
        // The conversion runs inside the try as well, so a value that does not fit its slot also
        // puts the reader back.
        fill(readRecord());
    } catch (const VtError& e) {
        // recordStart_ is read only now, because refill shifts it whenever it moves the window; a
        // copy taken before the read could be out of date.
        failHere(e, recordStart_);
    }
}

bool CArchive::readBool() {
    if (!checkOpen()) return false;
    // The short way, for a Boolean record lying wholly in the window. Another type, or a record
    // across the window's end, takes the general way below, which converts and refills.
    if (inEnd_ - readAt_ >= 4) {
        const char* p = in_.constData() + readAt_;
        if (p[0] == kBoolean && p[1] == 0) {
            readAt_ += 4;
            return p[2] != 0 || p[3] != 0;
        }
    }
    bool v = false;
    restoreInto([&](const Record& r) { v = r.type == kString ? r.asVariant().toBool() : r.number != 0; });
    return v;
}

int32_t CArchive::readInt32() {
    if (!checkOpen()) return 0;
    if (inEnd_ - readAt_ >= 6) {
        const char* p = in_.constData() + readAt_;
        if (p[0] == kLong && p[1] == 0) {
            readAt_ += 6;
            return static_cast<int32_t>(getLE(p + 2, 4));
        }
    }
    int32_t v = 0;
    restoreInto([&](const Record& r) { v = r.type == kString ? r.asVariant().toInt32() : r.number; });
    return v;
}

void CArchive::readText(QString& into) {
    if (!checkOpen()) return;
    if (inEnd_ - readAt_ >= 4) {
        const char* p = in_.constData() + readAt_;
        // Means a length only if the tag is that of a text; for another type the number is
        // ignored, as the tag is tested before it is used.
        const qsizetype n = getLE(p + 2, 2);
        if (p[0] == kString && p[1] == 0 && inEnd_ - readAt_ >= 4 + n) {
            const char* bytes = p + 4;
            readAt_ += 4 + n;
            if (n == 0) {
                into = QString();
            } else if (isUtf8Text(bytes, n)) {
                into = QString::fromUtf8(bytes + 3, n - 3);
            } else {
                into = QString(n, Qt::Uninitialized);
                widenCp1252(bytes, n, into.data());
            }
            return;
        }
    }
    restoreInto([&](const Record& r) { into = r.type == kString ? r.text : r.asVariant().toString(); });
}

// The view leads into a buffer of the archive that the next call overwrites, so a caller who keeps
// the text must copy it. UTF-8 texts, other record types and records not wholly in the window go
// through readText.
QStringView CArchive::readTextView() {
    if (!checkOpen()) return {};
    if (inEnd_ - readAt_ >= 4) {
        const char* p = in_.constData() + readAt_;
        const qsizetype n = getLE(p + 2, 2);
        if (p[0] == kString && p[1] == 0 && inEnd_ - readAt_ >= 4 + n && !isUtf8Text(p + 4, n)) {
            textView_.resize(n);
            widenCp1252(p + 4, n, textView_.data());
            readAt_ += 4 + n;
            return QStringView(textView_.constData(), n);
        }
    }
    readText(textViewString_);
    return QStringView(textViewString_);
}

int32_t CArchive::readObjectReference(bool& firstStoring) {
    firstStoring = false;
    if (!checkOpen()) return 0;
    int32_t v = 0;
    restoreInto([&](const Record& r) {
        if (r.type != kLong && r.type != kInteger)
            fail(err::TypeMismatch, QStringLiteral("Type mismatch: an object reference was expected"));
        v = r.number;
    });
    // A reference equal to the position right behind itself marks a first storing: one read from
    // bytes 5 to 10 with the value 11 says that the object's fields come next.
    firstStoring = v != 0 && v == position();
    return v;
}

// If a position is registered twice, the first object stays.
void CArchive::registerObject(int32_t at, const ObjectRef& object) { readObjects_.emplace(at, object); }

void CArchive::registerMember(int32_t at, Member* member) {
    // The positions must rise strictly for the binary search in objectAt. After 11 and 40, a
    // member at 25 goes into the general table instead.
    if (!memberPositions_.empty() && at <= memberPositions_.back()) {
        registerObject(at, member->shared_from_this());
        return;
    }
    memberPositions_.push_back(at);
    // A plain pointer does not keep the member alive, so something else must own it for as long as
    // references to it may be read.
    membersRead_.push_back(member);
}

// Must follow readObjectReference directly: on failure it goes back to recordStart_, which then is
// still the start of the reference.
ObjectRef CArchive::objectAt(int32_t at, ClassTest isRightClass) {
    ObjectRef found;
    if (auto known = readObjects_.find(at); known != readObjects_.end()) {
        found = known->second;
    } else {
        auto it = std::lower_bound(memberPositions_.begin(), memberPositions_.end(), at);
        if (it != memberPositions_.end() && *it == at) found = membersRead_[it - memberPositions_.begin()]->shared_from_this();
    }
    if (!found) {
        readAt_ = recordStart_;
        fail(err::InvalidProcedureCall,
             QStringLiteral("Invalid procedure call or argument: no object was stored at byte %1").arg(at));
    }
    if (!isRightClass(found.get())) {
        readAt_ = recordStart_;
        fail(err::TypeMismatch, QStringLiteral("Type mismatch: the object stored at byte %1 is of another kind").arg(at));
    }
    return found;
}

void CArchive::Serialize(bool& vData) {
    if (!checkOpen()) return;
    if (IsSaving()) return writeBool(vData);
    restoreInto([&](const Record& r) { vData = r.type == kString ? r.asVariant().toBool() : r.number != 0; });
}

void CArchive::Serialize(int16_t& vData) {
    if (!checkOpen()) return;
    if (IsSaving()) return writeInt16(vData);
    restoreInto([&](const Record& r) {
        if (r.type == kString) {
            vData = r.asVariant().toInt16();
            return;
        }
        // A Long record is accepted if its value fits: 300 is, 40,000 raises an overflow and
        // leaves the reader before the record.
        if (r.number < std::numeric_limits<int16_t>::min() || r.number > std::numeric_limits<int16_t>::max())
            fail(err::Overflow, QStringLiteral("Overflow: %1 does not fit a 16-bit number").arg(r.number));
        vData = static_cast<int16_t>(r.number);
    });
}

void CArchive::Serialize(int32_t& vData) {
    if (!checkOpen()) return;
    if (IsSaving()) return writeInt32(vData);
    restoreInto([&](const Record& r) { vData = r.type == kString ? r.asVariant().toInt32() : r.number; });
}

void CArchive::Serialize(QString& vData) {
    if (!checkOpen()) return;
    if (IsSaving()) return writeText(vData);
    restoreInto([&](const Record& r) { vData = r.type == kString ? r.text : r.asVariant().toString(); });
}

void CArchive::Serialize(Variant& vData) {
    if (!checkOpen()) return;
    if (vData.isArray()) {
        VariantArray& a = vData.array();
        // Neither bounds nor a count are stored, so when reading, the array must already have the
        // bounds it was saved with. An array without memory stores and reads nothing.
        if (!a.isAllocated()) return;
        if (a.dimensions() != 1) fail(err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        for (int i = a.lbound(); i <= a.ubound(); ++i) Serialize(a.at(i));
        return;
    }
    // What the variant holds beforehand decides this when reading too: without an object in it,
    // the reference would come back as a plain number.
    if (vData.isObject()) {
        ObjectRef slot = vData.toObject();
        serializeObject(slot, dynamic_cast<ISerialize*>(slot.get()), [](const Object*) { return true; });
        // The slot may now hold another object, or none, so the variant has to be set again.
        if (IsRestoring()) vData = Variant(slot);
        return;
    }
    if (IsSaving()) return saveValue(vData);
    restoreInto([&](const Record& r) { vData = r.asVariant(); });
}

// Stores or restores one reference. No object is created here: when reading a first storing,
// `slot` must already hold the object to fill and `record` must be its ISerialize side.
void CArchive::serializeObject(ObjectRef& slot, ISerialize* record, ClassTest isRightClass) {
    if (IsSaving()) {
        if (!slot) return writeInt32(0);
        // Objects are known by their address, so they must stay alive during the save; a new
        // object at a freed address would be taken for the old one.
        if (auto known = storedAt_.find(slot.get()); known != storedAt_.end()) return writeInt32(known->second);
        if (!record) fail(err::TypeMismatch, QStringLiteral("Type mismatch: the object cannot be stored in an archive"));
        const qint64 at = position() + 6;
        if (at > std::numeric_limits<int32_t>::max()) fail(err::Overflow, QStringLiteral("Overflow: the archive is too large"));
        writeInt32(static_cast<int32_t>(at));
        // Entered before the fields are written, so that an object referring back to this one
        // finds its position instead of storing it again without end.
        storedAt_.emplace(slot.get(), static_cast<int32_t>(at));
        record->Serialize(*this);
        return;
    }

    bool first = false;
    const int32_t at = readObjectReference(first);
    if (at == 0) {
        slot.reset();
        return;
    }
    if (!first) {
        slot = objectAt(at, isRightClass);
        return;
    }
    if (!record) {
        readAt_ = recordStart_;
        fail(err::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
    }
    // Registered before its fields are read, since these may already refer back to it.
    registerObject(at, slot);
    // The object's own fields follow its first storing.
    record->Serialize(*this);
}

}  // namespace vt
