#include "olap/definition_read_ahead.h"

#include "olap/pg_connection.h"
#include "olap/writeback.h"
#include "runtime/passing_points.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <system_error>

namespace vt::olap {

struct DefinitionReadAhead::Pending {
    DefinitionKey place;  // its server, database, catalog and cube
    // The definition as read, and the name of its file.
    struct Read {
        std::shared_ptr<CubeData> data;
        std::vector<ServerCube::Members> members;
        QString file;
    };
    std::future<Read> definition;
    // The entries kept beside it, read after it: handed to the cube opened with the definition,
    // with what they hold as soon as they are read.
    std::future<KeptEntriesRead> entries;
    std::future<KeptEntriesCount> counted;
    // The thread: waited for when the read ahead goes (the cube opened may go before the entries
    // are read, and its last holder be the thread, which cannot wait for itself).
    std::future<void> thread;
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
    auto definition = std::make_shared<std::promise<Pending::Read>>();
    auto entries = std::make_shared<std::promise<KeptEntriesRead>>();
    auto counted = std::make_shared<std::promise<KeptEntriesCount>>();
    pending->definition = definition->get_future();
    pending->entries = entries->get_future();
    pending->counted = counted->get_future();
    // The definition, then the committed entries kept beside it.
    const auto read = [place, definition, entries, counted] {
        std::shared_ptr<CubeData> data;
        QString file;
        try {
            Pending::Read r;
            r.data = data = lastKeptDefinition(place, r.file);
            if (data) r.members = ServerCube::membersOf(*data);
            file = r.file;
            definition->set_value(std::move(r));
        } catch (...) {
            definition->set_exception(std::current_exception());
            entries->set_exception(std::current_exception());
            counted->set_exception(std::current_exception());
            return;
        }
        // The definition's data is read (not changed) here while the opening goes on with it.
        bool countGiven = false;
        try {
            passPoint("olap", QStringLiteral("readAheadEntries"));
            KeptEntriesRead kept;
            if (data) kept.entries = lastKeptEntries(place, file, *data, kept.identity);
            KeptEntriesCount count;
            if (kept.entries) {
                count.found = true;
                count.identity = kept.identity;
                count.rows = static_cast<int64_t>(kept.entries->committed.size() + kept.entries->skipped.size());
                count.mark = kept.entries->serverMark;
            }
            counted->set_value(std::move(count));
            countGiven = true;
            if (kept.entries) indexWriteback(*data, *kept.entries);
            data.reset();
            entries->set_value(std::move(kept));
        } catch (...) {
            if (!countGiven) counted->set_exception(std::current_exception());
            entries->set_exception(std::current_exception());
        }
    };
    try {
        pending->thread = std::async(std::launch::async, read);
    } catch (const std::system_error&) {
        return;  // no thread to read on: the opening reads it as it would have
    }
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
        r = pending->definition.get();
    } catch (...) {
        return std::nullopt;  // read again on this thread, which reports what fails
    }
    if (!r.data || r.file != keptDefinitionFile(key)) return std::nullopt;
    return ReadAhead{std::move(r.data), std::move(r.members), std::move(pending->entries), std::move(pending->counted)};
}

}  // namespace vt::olap
