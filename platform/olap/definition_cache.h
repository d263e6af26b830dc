#pragma once
// The definitions of server cubes this account opened, kept on its disk between runs of the
// program: a published cube's definition never changes (publishing again makes a new cube with a
// number of its own), so a cube opened before is read from here and its definition is not sent
// again.
//
//   const DefinitionKey key{server, database, catalog, cube, id, published, tableOid};
//   std::shared_ptr<CubeData> data = keptDefinition(key);   // null: not kept (or kept damaged)
//   if (!data) { data = readFromTheServer(); keepDefinition(key, *data); }
//
// What is kept is the definition as read, in the compact form of compact_definition.h: opening
// it again reads a few arrays and texts per hierarchy, not the cube file's rows one by one.
// A cube's definitions are kept in a folder of their own ("server-cubes" under VANTREL_HOME, else
// ~/.local/share/vantrel), readable by the account alone; keeping a new one removes the earlier
// ones of the same cube. A file is written beside its place and renamed into it, so a reader
// finds a whole file or none; a file that is not whole (its digest) is not used.

#include "olap/cube_data.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace vt::olap {

class Writeback;

struct DefinitionKey {
    QString server, database, catalog, cube;
    int64_t id = 0;        // the cube's number
    QString published;     // when it was published, as the server gives it
    int64_t tableOid = 0;  // the definition table's object id
};

// The kept definition, prepared as CubeData::load prepares a cube without facts; null when none
// is kept under the key or the kept file is damaged.
std::shared_ptr<CubeData> keptDefinition(const DefinitionKey& key);
// The definition kept where the key's server, database, catalog and cube keep theirs, whichever
// cube of that name it is (its number and publishing unused), and in `file` the name of its file;
// null when none is kept there or it is damaged.
std::shared_ptr<CubeData> lastKeptDefinition(const DefinitionKey& place, QString& file);
// The name of the file the definition kept under the key has.
QString keptDefinitionFile(const DefinitionKey& key);
// Keeps the definition (a cube without facts); false when it could not be written, which costs
// only the next opening's sending it again.
bool keepDefinition(const DefinitionKey& key, const CubeData& definition);

// Fills `into`'s committed entries, skipped rows and serverMark with those kept for the cube under
// the key; false when none are kept or the kept copy is not whole (`into` is left as it was).
bool keptEntries(const DefinitionKey& key, const CubeData& cube, Writeback& into);
// Committed entries read from this disk before the cube they were kept for was known.
struct KeptEntriesRead {
    std::shared_ptr<Writeback> entries;  // null: none were kept
    QByteArray identity;                 // the cube they were kept for (keptFor)
};

// What entries read ahead hold, known as soon as they are read (before they are indexed): the
// server can be asked meanwhile whether it still holds those rows.
struct KeptEntriesCount {
    bool found = false;   // entries were kept
    QByteArray identity;  // the cube they were kept for (keptFor)
    int64_t rows = 0;     // committed and skipped
    int64_t mark = 0;     // the number of the last row held (Writeback::serverMark)
};

// The committed entries kept beside the definition in `definitionFile` of the place
// (lastKeptDefinition), whichever cube they were kept for: null when none are, else with the
// identity of that cube, for keptFor.
std::shared_ptr<Writeback> lastKeptEntries(const DefinitionKey& place, const QString& definitionFile, const CubeData& cube, QByteArray& identity);
// Whether entries of that identity were kept for the cube the key names.
bool keptFor(const DefinitionKey& key, const QByteArray& identity);
// Keeps the committed entries and skipped rows of `entries`, up to its serverMark, in place of
// those kept before; false when they could not be written, which costs only the next opening's
// reading them from the server again.
bool keepEntries(const DefinitionKey& key, const Writeback& entries);

}  // namespace vt::olap
