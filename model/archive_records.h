#pragma once
// What the archive records of the model classes share: counts of lists, the version gates of the
// reader, lists of texts, of worksheet ranges and of named children, and the refusal of a record
// that cannot be rebuilt. For the model's sources only.

#include "model/archive.h"
#include "model/model_private.h"

#include <QString>
#include <memory>

namespace vt::model {

// The smallest records a list entry can take: a text 4 bytes, an object reference 6.
constexpr int kTextBytes = 4;
constexpr int kObjectBytes = 6;

// Writes `count`. Reading, answers the stored count once it is sure the rest of the file can hold
// that many entries of at least minEntryBytes each, so that a damaged count cannot make the reader
// run on or reserve room for entries that are not there.
int serializeCount(CArchive& ar, int count, int minEntryBytes);

// Whether the reader takes a gated item: the version text occurs in the gate's list, compared
// with case; an empty version text passes every gate.
bool versionAdmits(const QString& version, const QString& gateList);

// A list of texts. Writing stores the count and the texts; reading appends the texts to `list`.
void serializeTexts(CArchive& ar, TextCollection& list);

// A list of worksheet ranges, each as its sheet name and its address. Writing stores the list;
// reading replaces `list` by a new one holding the pairs read.
void serializeRanges(CArchive& ar, DataRangeCollection& list);

// Ends the reading of an archive whose records cannot be put back together (two children of one
// name, a parent that cannot take a member, ...).
[[noreturn]] void refuseRecord(int32_t number, const QString& description);

// A list of named children (the dimensions of a cube, the hierarchies of a dimension, the levels
// of a hierarchy), each stored as its name and then the child. Reading makes each child new, gives
// it the name, hands it to `adopt`, which adds it to its owner, and reads its record into it. Two
// children of one name (keys ignore case) end the reading.
template <class T, class Adopt>
void serializeNamedChildren(CArchive& ar, BasicCollection<std::shared_ptr<T>>& list, const char* kinds,
                            const QString& ownerName, Adopt&& adopt) {
    const int n = serializeCount(ar, list.count(), kTextBytes + kObjectBytes);
    for (int i = 1; i <= n; ++i) {
        if (ar.IsSaving()) {
            std::shared_ptr<T> child = list.item(i);
            QString childName = child->name();
            ar.Serialize(childName);
            ar.Serialize(child);
            continue;
        }
        QString childName;
        ar.Serialize(childName);
        auto fresh = std::make_shared<T>();
        fresh->setName(childName);
        if (list.contains(keyOf(fresh->name())))
            refuseRecord(err::DuplicateKey, QStringLiteral("The archive holds two %1 named %2 in %3")
                                                .arg(QLatin1String(kinds), fresh->name(), ownerName));
        adopt(fresh);
        std::shared_ptr<T> child = fresh;
        ar.Serialize(child);  // a later reference in place of a first storing leaves `fresh` empty
    }
}

// Reading the name of a dimension, hierarchy or level: files `item`, held in `owner` under
// currentName, under storedName before the item takes it, so that its key and its name agree even
// when the record breaks off later. A name another item holds ends the reading (refuseRecord).
// Nothing happens when the owner does not hold the item.
template <class T>
void fileUnderName(BasicCollection<T>& owner, const T& item, const QString& currentName, const QString& storedName,
                   const char* kinds) {
    const QString oldKey = keyOf(currentName);
    const T* filed = owner.find(oldKey);
    if (!filed || *filed != item) return;
    const QString newKey = keyOf(storedName);
    const T* holder = owner.find(newKey);
    if (holder && *holder != item)
        refuseRecord(err::DuplicateKey,
                     QStringLiteral("The archive holds two %1 named %2").arg(QLatin1String(kinds), storedName));
    owner.rekey(oldKey, newKey);
}

}  // namespace vt::model
