/*
 * Carries counted lists through an archive, one function serving both writing and reading. The
 * count goes first through serializeCount, and its result drives the loop over the entries. Errors
 * thrown here unwind to the cube or dimension load, which adds the file name and byte.
 */
#include "model/archive_records.h"

#include "model/records.h"

namespace vt::model {

int serializeCount(CArchive& ar, int count, int minEntryBytes) {
    if (ar.IsSaving()) {
        ar.writeInt32(count);
        return count;
    }
    int32_t stored = count;
    // Taken before the count is read, so the error names the byte where its record starts.
    const qint64 at = ar.position();
    if (ar.IsRestoring())
        stored = ar.readInt32();
    else
        ar.Serialize(stored);  // a closed archive: reported, and the count stays
    // With 10 bytes left and 4-byte entries, 10 / 4 gives 2, so a count of 3 is refused.
    if (ar.IsRestoring() && (stored < 0 || stored > ar.bytesLeft() / minEntryBytes))
        throw VtError(err::InputPastEndOfFile,
                      QStringLiteral("Input past end of file: the list at byte %1 counts %2 entries").arg(at).arg(stored),
                      QStringLiteral("CArchive"));
    return stored;
}

bool versionAdmits(const QString& version, const QString& gateList) {
    // A substring search: "1.7" is found in "1.7:1.8:1.9", "1.6" is not.
    return version.isEmpty() || gateList.contains(version, Qt::CaseSensitive);
}

void serializeTexts(CArchive& ar, TextCollection& list) {
    const int n = serializeCount(ar, list.count(), kTextBytes);
    for (int i = 1; i <= n; ++i) {
        if (ar.IsSaving()) {
            QString text = list.item(i);
            ar.Serialize(text);
        } else {
            QString text;
            ar.Serialize(text);
            list.add(text);
        }
    }
}

void serializeRanges(CArchive& ar, DataRangeCollection& list) {
    const int n = serializeCount(ar, list.count(), 2 * kTextBytes);
    if (ar.IsSaving()) {
        for (const auto& r : list) {
            // A null entry still writes two empty texts, since the count already includes it.
            QString sheet = r ? r->theSheet() : QString();
            QString range = r ? r->theRange() : QString();
            ar.Serialize(sheet);
            ar.Serialize(range);
        }
        return;
    }
    // Filled apart, so a failure midway leaves the list untouched.
    DataRangeCollection read;
    for (int i = 1; i <= n; ++i) {
        auto r = std::make_shared<dataRange>();
        QString sheet, range;
        ar.Serialize(sheet);
        ar.Serialize(range);
        r->setTheSheet(sheet);
        r->setTheRange(range);
        read.add(r);
    }
    list = std::move(read);
}

void refuseRecord(int32_t number, const QString& description) { throw VtError(number, description); }

}  // namespace vt::model
