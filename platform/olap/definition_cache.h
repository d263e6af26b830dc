#pragma once
// The definitions of server cubes this account opened, kept on its disk between runs of the
// program: a published cube's definition never changes (publishing again makes a new cube with a
// number of its own), so a cube opened before is read from here and its definition is not sent
// again.
//
//   const DefinitionKey key{server, database, catalog, cube, id, published, tableOid, length};
//   QString path = cachedDefinition(key);          // empty: not kept (or kept damaged)
//   if (path.isEmpty()) path = keepDefinition(key, bytesFromTheServer);
//
// A cube's definitions are kept in a folder of their own ("server-cubes" under VANTREL_HOME, else
// ~/.local/share/vantrel), readable by the account alone; keeping a new one removes the earlier
// ones of the same cube. A file is written beside its place and renamed into it, so a reader
// finds a whole file or none; a file of another length than the server's is not used.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace vt::olap {

struct DefinitionKey {
    QString server, database, catalog, cube;
    int64_t id = 0;        // the cube's number
    QString published;     // when it was published, as the server gives it
    int64_t tableOid = 0;  // the definition table's object id
    int64_t length = 0;    // the definition's length in bytes
};

// The kept definition's file, or empty.
QString cachedDefinition(const DefinitionKey& key);
// Keeps the definition and answers its file; empty when it could not be written (the caller then
// writes it where it can).
QString keepDefinition(const DefinitionKey& key, const QByteArray& definition);

}  // namespace vt::olap
