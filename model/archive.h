#pragma once
// CArchive: the binary object-graph archive of the cube model. One object writes or reads one
// file of typed value records; an object is stored once, at its first reference, and every later
// reference to it is the file position of its fields.
//
// File: VersionID as four raw little-endian bytes, then the records of the values passed to
// Serialize, in call order, back to back. A value record is a 16-bit type code and the value:
//   2  16-bit integer      02 00 vv vv
//   3  32-bit integer      03 00 vv vv vv vv
//   8  text                08 00 nn nn, then nn bytes of code page 1252 text, or of a text that
//                          code page 1252 cannot hold: EF BB BF and the text in UTF-8
//   11 Boolean             0B 00 FF FF (True) or 0B 00 00 00 (False)
// An object reference is a 32-bit record: 0 for no object, else the 1-based file position of the
// object's fields. At the first storing that position is the byte right after the record, and the
// object's ISerialize::Serialize follows at once; a later reference repeats the position alone.
//
// Writing:                                  Reading:
//     CArchive ar;                              CArchive ar;
//     ar.setVersionID(1);                       ar.OpenArchive(path, false);
//     ar.OpenArchive(path, true);               ar.Serialize(total);     // fills total
//     ar.Serialize(total);                      auto cube = std::make_shared<Cube>();
//     ar.Serialize(cubeRef);                    ar.Serialize(cube);      // reads the Cube record
//     ar.CloseArchive();                        ar.CloseArchive();
//
// Errors (source "CArchive"): 21701 opening for writing without a VersionID, 21702 opening an
// open archive, the file errors of opening, reading and writing (53, 62, 70, ...), and for a file
// that does not hold what the reader asks for: 13 (a record of the wrong kind), 5 (a reference to
// a position where no object was stored), 6 (a number too large for its slot). They pass to the
// caller, so a damaged file stops the reading at its first fault. Serialize on a closed archive
// (21703) and a refused VersionID (21704) are reported through the library's error trap instead,
// and the call then does nothing.
//
// The file is written through a buffer and read through a window as the records go, so writing or
// reading a large archive takes no more memory than its model.

#include "model/iserialize.h"
#include "runtime/variant.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vt {

class BinaryFile;
class ReplacingFile;

enum ARCHIVE_ERRORS : int32_t {
    ERROR_NO_VERSIONID = 21701,
    ERROR_ARCHIVE_OPEN = 21702,
    ERROR_UNDEFINED_STATUS = 21703,
    ERROR_INVALID_VERSIONID = 21704,
};

class Member;

class CArchive {
public:
    using ClassTest = bool (*)(const Object*);

    CArchive();
    ~CArchive();  // closes an open file; failures are not reported
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    int32_t VersionID() const { return versionID_; }
    void setVersionID(int32_t vID);
    bool IsSaving() const { return state_ == State::Saving; }
    bool IsRestoring() const { return state_ == State::Restoring; }
    // Writes what is still buffered, closes the file and forgets the objects met; VersionID stays.
    void CloseArchive();
    // Opens `file` for writing (bStore true: created when missing, written from its first byte
    // and not truncated) or for reading (bStore false: VersionID is read from its first bytes).
    void OpenArchive(const QString& file, bool bStore);
    // Opens for writing into the temporary file of a save that replaces its target, through the
    // handle the save holds; the save commits once the archive is closed.
    void OpenArchive(ReplacingFile& out);

    // Writes the slot while saving, fills it while restoring. A record of another kind than the
    // slot is converted by the old runtime's rules (a 32-bit record into a 16-bit slot, ...).
    void Serialize(bool& vData);
    void Serialize(int16_t& vData);
    void Serialize(int32_t& vData);
    void Serialize(QString& vData);
    // A slot of any kind: a value, an object reference, or an array whose elements are stored one
    // by one from its lower to its upper bound (the reader must size the array first).
    void Serialize(Variant& vData);
    // An object slot. Reading a first storing needs a new object of the right class in the slot;
    // a later reference replaces the slot's object by the one read at that position.
    template <class T>
    void Serialize(std::shared_ptr<T>& vData);

    // The 1-based file position of the next record, and the bytes left to read.
    qint64 position() const;
    qint64 bytesLeft() const { return IsRestoring() ? fileSize_ - inBase_ - readAt_ : 0; }
    const QString& fileName() const { return fileName_; }

    // For the records of the model, which read and write their fields straight from and into the
    // archive's buffer. Each reads a record as Serialize reads it into a slot of that kind (a record
    // of another kind is converted the same way) and fails the same way.
    bool readBool();
    int32_t readInt32();
    void readText(QString& into);
    // A text record as characters in the archive's own buffer, without a string made for it;
    // valid until the next read.
    QStringView readTextView();
    void writeBool(bool v) {
        char* at = out_.get() + outSize_;
        at[0] = 11;
        at[1] = 0;
        at[2] = at[3] = v ? '\xFF' : '\0';
        outSize_ += 4;
        flushWhenFull();
    }
    void writeInt32(int32_t v) {
        char* at = out_.get() + outSize_;
        const auto u = static_cast<uint32_t>(v);
        at[0] = 3;
        at[1] = 0;
        at[2] = static_cast<char>(u);
        at[3] = static_cast<char>(u >> 8);
        at[4] = static_cast<char>(u >> 16);
        at[5] = static_cast<char>(u >> 24);
        outSize_ += 6;
        flushWhenFull();
    }
    void writeText(const QString& v) {
        if (!v.isEmpty()) return writeTextOf(v);
        char* at = out_.get() + outSize_;
        at[0] = 8;
        at[1] = at[2] = at[3] = 0;
        outSize_ += 4;
        flushWhenFull();
    }
    // A text made of parts, written straight into the archive's buffer as one text record: begin,
    // add the parts, end. endText answers false and leaves nothing written when the text is not
    // plain code page 1252 text; the caller then writes it whole with writeText.
    void beginText();
    void addText(const QChar* part, qsizetype n);
    void addText(const QString& part) { addText(part.constData(), part.size()); }
    // With `record`, the bytes of the text record written are appended there too.
    bool endText(std::vector<char>* record = nullptr);
    // A record as bytes endText copied, written again.
    void writeRecord(const char* record, qsizetype n) { put(record, n); }

    // Object records. Reading: the value of the record (0, the position of a first storing, or a
    // back reference), and whether it is a first storing; the caller then registers the object and
    // reads its fields, or takes the object registered at that position.
    int32_t readObjectReference(bool& firstStoring);
    void registerObject(int32_t at, const ObjectRef& object);
    // A member registered by position, which the model keeps alive for as long as the reading runs.
    void registerMember(int32_t at, Member* member);
    // The object read at a position; error 5 when none was, 13 when it is of another class.
    ObjectRef objectAt(int32_t at, ClassTest isRightClass);
    // Writing: the record of an object met for the first time, without registering it, for an
    // object the model writes only once (a member, written by the level it sits on).
    void writeFirstStoring();

private:
    enum class State { Closed, Saving, Restoring };
    // The write buffer is written out once it holds this many bytes.
    static constexpr qsizetype kFlushAt = 1 << 17;
    struct Record {
        int16_t type = 0;
        int32_t number = 0;  // types 2, 3 and 11 (True is -1)
        QString text;        // type 8
        Variant asVariant() const;
    };
    void startSaving(std::unique_ptr<BinaryFile> opened);
    // Reports 21703 through the trap and answers false when the archive is closed.
    bool checkOpen();
    // `record` is the slot's object seen as ISerialize (null when the slot is empty).
    void serializeObject(ObjectRef& slot, ISerialize* record, ClassTest isRightClass);
    void saveValue(const Variant& v);
    template <class F>
    void restoreInto(F&& fill);
    template <class T, class Fast>
    T readValue(Fast&& fast, T (*convert)(const Record&));
    void writeInt16(int16_t v);
    void writeTextOf(const QString& v);  // a text that is not empty
    void put(const char* bytes, qsizetype n);
    // Writes the buffer out when it holds kFlushAt bytes or more.
    void flushWhenFull() {
        if (outSize_ >= kFlushAt) flush();
    }
    void flush();
    Record readRecord();
    const char* take(qsizetype n);
    void refill(qsizetype n);
    [[noreturn]] void fail(int32_t number, const QString& description) const;
    [[noreturn]] void failHere(const VtError& e, qint64 recordStart);

    int32_t versionID_ = 0;
    State state_ = State::Closed;
    QString fileName_;
    std::unique_ptr<BinaryFile> file_;
    // Saving: what is not yet written, and how much was.
    std::unique_ptr<char[]> out_;  // room for kFlushAt bytes and one more record of any size
    qsizetype outSize_ = 0;
    qint64 written_ = 0;
    qsizetype textStart_ = -1;  // beginText: where the text's record begins in out_
    bool textFits_ = true;
    // Restoring: a window onto the file, read as the reader goes; the offset in the file of its
    // first byte, the offset in the window of the next byte and of the record being read (which
    // stays in the window, so that a failing record is where the reader stands).
    QByteArray in_;
    qint64 inBase_ = 0;
    qint64 readAt_ = 0;
    qint64 inEnd_ = 0;
    qint64 recordStart_ = 0;
    qint64 fileSize_ = 0;
    QVarLengthArray<QChar, 256> textView_;
    QString textViewString_;
    // knownObjects: saving, object → position of its fields; restoring, position → object. The
    // members read are kept apart, by ascending position, without holding them.
    std::unordered_map<const Object*, int32_t> storedAt_;
    std::unordered_map<int32_t, ObjectRef> readObjects_;
    std::vector<int32_t> memberPositions_;
    std::vector<Member*> membersRead_;
};

template <class T>
void CArchive::Serialize(std::shared_ptr<T>& vData) {
    static_assert(std::is_base_of_v<Object, T>, "archived objects derive from vt::Object");
    if (!checkOpen()) return;
    ObjectRef slot = vData;
    ISerialize* record = nullptr;
    if constexpr (std::is_base_of_v<ISerialize, T>)
        record = vData.get();
    else
        record = dynamic_cast<ISerialize*>(vData.get());
    serializeObject(slot, record, [](const Object* o) { return dynamic_cast<const T*>(o) != nullptr; });
    if (IsRestoring()) vData = std::dynamic_pointer_cast<T>(slot);
}

}  // namespace vt
