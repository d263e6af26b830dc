#include "olap/definition_read_ahead.h"

#include "olap/pg_connection.h"

#include <algorithm>
#include <future>
#include <mutex>

namespace vt::olap {

struct DefinitionReadAhead::Pending {
    DefinitionKey place;  // its server, database, catalog and cube
    // The read, and the name of the file it read. Its result is waited for when the last holder
    // lets it go.
    struct Read {
        ReadAhead ahead;
        QString file;
    };
    std::future<Read> read;
    bool taken = false;
};

namespace {

using Pending = DefinitionReadAhead::Pending;

std::mutex& pendingMutex() {
    static std::mutex m;
    return m;
}

std::vector<std::shared_ptr<Pending>>& pendingReads() {
    static auto* reads = new std::vector<std::shared_ptr<Pending>>;  // reads may end after static destruction
    return *reads;
}

// Whether two keys name the folder the same cube's definitions are kept in.
bool samePlace(const DefinitionKey& a, const DefinitionKey& b) {
    return a.server.trimmed() == b.server.trimmed() && a.database == b.database && a.catalog.compare(b.catalog, Qt::CaseInsensitive) == 0 &&
           a.cube.compare(b.cube, Qt::CaseInsensitive) == 0;
}

}  // namespace

DefinitionReadAhead::DefinitionReadAhead(const QString& server, const QString& catalog, const QString& cube) {
    DefinitionKey place;
    place.server = server;
    place.database = expectedDatabase(server);
    place.catalog = catalog;
    place.cube = cube;
    if (place.database.isEmpty() || server.trimmed().isEmpty() || catalog.isEmpty() || cube.isEmpty()) return;
    const std::lock_guard lock(pendingMutex());
    std::vector<std::shared_ptr<Pending>>& reads = pendingReads();
    if (std::any_of(reads.begin(), reads.end(), [&](const auto& p) { return samePlace(p->place, place); })) return;
    auto pending = std::make_shared<Pending>();
    pending->place = place;
    pending->read = std::async(std::launch::async, [place] {
        Pending::Read r;
        r.ahead.data = lastKeptDefinition(place, r.file);
        if (r.ahead.data) r.ahead.members = ServerCube::membersOf(*r.ahead.data);
        return r;
    });
    reads.push_back(pending);
    pending_ = std::move(pending);
}

DefinitionReadAhead::~DefinitionReadAhead() {
    if (!pending_) return;
    const std::lock_guard lock(pendingMutex());
    std::vector<std::shared_ptr<Pending>>& reads = pendingReads();
    reads.erase(std::remove(reads.begin(), reads.end(), pending_), reads.end());
}

std::optional<ReadAhead> takeReadAhead(const DefinitionKey& key) {
    std::shared_ptr<Pending> pending;
    {
        const std::lock_guard lock(pendingMutex());
        for (const std::shared_ptr<Pending>& p : pendingReads())
            if (!p->taken && samePlace(p->place, key)) pending = p;
        if (!pending) return std::nullopt;
        pending->taken = true;
    }
    Pending::Read r;
    try {
        r = pending->read.get();
    } catch (...) {
        return std::nullopt;  // read again on this thread, which reports what fails
    }
    if (!r.ahead.data || r.file != keptDefinitionFile(key)) return std::nullopt;
    return std::move(r.ahead);
}

}  // namespace vt::olap
