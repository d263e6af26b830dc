#include "model/archive.h"

#include "model/model_private.h"
#include "runtime/binaryfile.h"
#include "runtime/cp1252.h"

#include <cstring>
#include <limits>

namespace vt {

namespace {

const QString kSource = QStringLiteral("CArchive");
constexpr int16_t kInteger = 2;
constexpr int16_t kLong = 3;
constexpr int16_t kString = 8;
constexpr int16_t kBoolean = 11;
constexpr qsizetype kFlushAt = 1 << 16;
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

void putLE(char* at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t getLE(const char* at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return v;
}

}  // namespace

CArchive::CArchive() = default;

CArchive::~CArchive() {
    try {
        CloseArchive();
    } catch (...) {
    }
}

void CArchive::setVersionID(int32_t vID) {
    MODEL_TRAP_BEGIN
    if (vID < 1 || IsRestoring())
        raiseError(ERROR_INVALID_VERSIONID, QStringLiteral("Version ID is invalid or cannot be set"), kSource);
    versionID_ = vID;
    MODEL_TRAP_END()
}

void CArchive::CloseArchive() {
    const bool saving = IsSaving();
    state_ = State::Closed;
    storedAt_.clear();
    readObjects_.clear();
    in_.clear();
    readAt_ = 0;
    std::unique_ptr<BinaryFile> file = std::move(file_);
    if (!file) return;
    asArchive([&] {
        if (saving && !out_.isEmpty()) {
            const QByteArray rest = std::move(out_);
            out_.clear();
            file->write(rest);
        }
        file->close();
    });
}

void CArchive::OpenArchive(const QString& file, bool bStore) {
    if (file_) raiseError(ERROR_ARCHIVE_OPEN, QStringLiteral("Archive already open"), kSource);
    if (bStore && versionID_ < 1) raiseError(ERROR_NO_VERSIONID, QStringLiteral("Current VersionID is invalid"), kSource);
    asArchive([&] {
        auto opened = std::make_unique<BinaryFile>(file, bStore ? BinaryFile::Write : BinaryFile::Read);
        if (bStore) {
            out_.clear();
            written_ = 0;
            char head[4];
            putLE(head, static_cast<uint32_t>(versionID_), 4);
            out_.append(head, 4);
        } else {
            in_ = opened->read(opened->size());
            readAt_ = 0;
            if (in_.size() < 4) raiseError(err::InputPastEndOfFile);
            versionID_ = static_cast<int32_t>(getLE(in_.constData(), 4));
            readAt_ = 4;
            readObjects_.reserve(static_cast<size_t>(in_.size() / 128));
        }
        file_ = std::move(opened);
    });
    fileName_ = file;
    state_ = bStore ? State::Saving : State::Restoring;
    storedAt_.clear();
}

qint64 CArchive::position() const {
    if (IsSaving()) return written_ + out_.size() + 1;
    if (IsRestoring()) return readAt_ + 1;
    return 0;
}

bool CArchive::checkOpen() {
    if (state_ != State::Closed) return true;
    MODEL_TRAP_BEGIN
    raiseError(ERROR_UNDEFINED_STATUS, QStringLiteral("Archive not opened"), kSource);
    MODEL_TRAP_END(false)
}

void CArchive::fail(int32_t number, const QString& description) const {
    throw VtError(number, description, kSource, lastSystemError());
}

// ----- writing -----

void CArchive::put(const char* bytes, qsizetype n) {
    out_.append(bytes, n);
    if (out_.size() >= kFlushAt) flush();
}

void CArchive::flush() {
    asArchive([&] {
        file_->write(out_);
    });
    written_ += out_.size();
    out_.clear();
}

void CArchive::writeInt16(int16_t v) {
    char b[4];
    putLE(b, kInteger, 2);
    putLE(b + 2, static_cast<uint16_t>(v), 2);
    put(b, 4);
}

void CArchive::writeInt32(int32_t v) {
    char b[6];
    putLE(b, kLong, 2);
    putLE(b + 2, static_cast<uint32_t>(v), 4);
    put(b, 6);
}

void CArchive::writeBool(bool v) {
    char b[4];
    putLE(b, kBoolean, 2);
    putLE(b + 2, v ? 0xFFFF : 0, 2);
    put(b, 4);
}

void CArchive::writeText(const QString& v) {
    // Code page 1252 where every character has a code there, encoded straight into the buffer;
    // otherwise UTF-8 behind a byte order mark, which the reader recognises. A text in code page
    // 1252 that itself begins with the mark's three characters is written as UTF-8 too, so that it
    // cannot be mistaken for one.
    char b[4];
    putLE(b, kString, 2);
    const qsizetype head = out_.size();
    out_.append(b, 4);
    const qsizetype start = out_.size();
    out_.resize(start + v.size());
    char* at = out_.data() + start;
    bool fits = true;
    for (qsizetype i = 0; i < v.size() && fits; ++i) {
        const QChar c = v.at(i);
        const int code = cp1252Code(c);
        fits = code != '?' || c == QLatin1Char('?');
        *at++ = static_cast<char>(code);
    }
    if (fits && v.size() >= 3 && std::memcmp(out_.constData() + start, kUtf8Mark, 3) == 0) fits = false;
    qsizetype n = v.size();
    if (!fits) {
        const QByteArray utf8 = v.toUtf8();
        n = 3 + utf8.size();
        out_.resize(start);
        if (n <= 0xFFFF) {
            out_.append(kUtf8Mark, 3);
            out_.append(utf8);
        }
    }
    if (n > 0xFFFF) {
        out_.resize(head);
        fail(err::Overflow, QStringLiteral("A text of %1 bytes is longer than a cube archive can hold (65,535)").arg(n));
    }
    putLE(out_.data() + head + 2, static_cast<uint32_t>(n), 2);
    if (out_.size() >= kFlushAt) flush();
}

void CArchive::saveValue(const Variant& v) {
    if (v.isBool()) return writeBool(v.toBool());
    if (v.isInt16()) return writeInt16(v.toInt16());
    if (v.isInt32()) return writeInt32(v.toInt32());
    if (v.isString()) return writeText(v.toString());
    fail(err::TypeMismatch, QStringLiteral("A value of the kind %1 cannot be stored in a cube archive").arg(v.typeName()));
}

// ----- reading -----

const char* CArchive::take(qsizetype n) {
    if (n > in_.size() - readAt_)
        fail(err::InputPastEndOfFile, QStringLiteral("Input past end of file"));
    const char* at = in_.constData() + readAt_;
    readAt_ += n;
    return at;
}

CArchive::Record CArchive::readRecord() {
    Record r;
    r.type = static_cast<int16_t>(getLE(take(2), 2));
    switch (r.type) {
    case kInteger: r.number = static_cast<int16_t>(getLE(take(2), 2)); break;
    case kLong: r.number = static_cast<int32_t>(getLE(take(4), 4)); break;
    case kBoolean: r.number = getLE(take(2), 2) != 0 ? -1 : 0; break;
    case kString: {
        const qsizetype n = getLE(take(2), 2);
        const char* bytes = take(n);
        if (n >= 3 && std::memcmp(bytes, kUtf8Mark, 3) == 0 && isValidUtf8(bytes + 3, n - 3))
            r.text = QString::fromUtf8(bytes + 3, n - 3);
        else if (n > 0)
            r.text = fromCp1252(QByteArray::fromRawData(bytes, n));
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
    const qint64 start = readAt_;
    try {
        fill(readRecord());
    } catch (const VtError& e) {
        readAt_ = start;
        throw VtError(e.number(), e.description(), kSource, e.lastDllError());
    }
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
        if (!a.isAllocated()) return;
        if (a.dimensions() != 1) fail(err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
        for (int i = a.lbound(); i <= a.ubound(); ++i) Serialize(a.at(i));
        return;
    }
    if (vData.isObject()) {
        ObjectRef slot = vData.toObject();
        serializeObject(slot, dynamic_cast<ISerialize*>(slot.get()), [](const Object*) { return true; });
        if (IsRestoring()) vData = Variant(slot);
        return;
    }
    if (IsSaving()) return saveValue(vData);
    restoreInto([&](const Record& r) { vData = r.asVariant(); });
}

void CArchive::serializeObject(ObjectRef& slot, ISerialize* record, ClassTest isRightClass) {
    if (IsSaving()) {
        if (!slot) return writeInt32(0);
        if (auto known = storedAt_.find(slot.get()); known != storedAt_.end()) return writeInt32(known->second);
        if (!record) fail(err::TypeMismatch, QStringLiteral("Type mismatch: the object cannot be stored in an archive"));
        const qint64 at = position() + 6;
        if (at > std::numeric_limits<int32_t>::max()) fail(err::Overflow, QStringLiteral("Overflow: the archive is too large"));
        writeInt32(static_cast<int32_t>(at));
        storedAt_.emplace(slot.get(), static_cast<int32_t>(at));
        record->Serialize(*this);
        return;
    }

    ISerialize* firstStoring = nullptr;
    restoreInto([&](const Record& r) {
        if (r.type != kLong && r.type != kInteger)
            fail(err::TypeMismatch, QStringLiteral("Type mismatch: an object reference was expected"));
        if (r.number == 0) {
            slot.reset();
            return;
        }
        if (r.number == position()) {
            firstStoring = record;
            if (!firstStoring) fail(err::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
            readObjects_.emplace(r.number, slot);
            return;
        }
        auto known = readObjects_.find(r.number);
        if (known == readObjects_.end())
            fail(err::InvalidProcedureCall,
                 QStringLiteral("Invalid procedure call or argument: no object was stored at byte %1").arg(r.number));
        if (!isRightClass(known->second.get()))
            fail(err::TypeMismatch,
                 QStringLiteral("Type mismatch: the object stored at byte %1 is of another kind").arg(r.number));
        slot = known->second;
    });
    // The object's own fields follow its first storing.
    if (firstStoring) firstStoring->Serialize(*this);
}

}  // namespace vt
