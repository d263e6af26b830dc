#pragma once
// A kept definition read while the program connects. A pivot table and a connection string name
// the server, catalog and cube before the program connects, and reading the definition this
// account kept of the cube (definition_cache.h) takes about as long as connecting does: it is read
// on a thread of its own meanwhile, with what reading needs of its members, then the committed
// entries kept beside it. The opening takes the definition when it is the one of the cube the
// server names now (a cube published again since is read as before, and what was read ahead is
// dropped), the first reading of the entries takes them when they were kept for that cube.
//
//   const DefinitionReadAhead ahead(server, catalog, cube);
//   auto pg = PgConnection::shared(server);         // connecting
//   auto data = openServerCube(pg, catalog, cube);  // takes what was read ahead
//
// What was read and not taken goes with the object that started it. Nothing is read ahead for a
// cube whose definition is already being read ahead, nor where the database the connection opens
// is not known before connecting (a service names it).

#include "olap/definition_cache.h"
#include "olap/server_cube.h"

#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace vt::olap {

struct ReadAhead {
    std::shared_ptr<CubeData> data;
    std::vector<ServerCube::Members> members;  // ServerCube::membersOf(*data)
    // The committed entries kept beside the definition, perhaps still being read, and what they
    // hold (ServerCube::setEntriesReadAhead).
    std::future<KeptEntriesRead> entries;
    std::future<KeptEntriesCount> counted;
};

class DefinitionReadAhead {
public:
    DefinitionReadAhead(const QString& server, const QString& catalog, const QString& cube);
    ~DefinitionReadAhead();
    DefinitionReadAhead(const DefinitionReadAhead&) = delete;
    DefinitionReadAhead& operator=(const DefinitionReadAhead&) = delete;

    struct Pending;

private:
    std::shared_ptr<Pending> pending_;
};

// What was read ahead for the cube the key names, waiting for the read to end, when it is the
// definition kept under the key; empty when nothing was read ahead for it, it is another cube's of
// that name, or it was taken before.
std::optional<ReadAhead> takeReadAhead(const DefinitionKey& key);

}  // namespace vt::olap
