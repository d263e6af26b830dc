#pragma once
// The cube file: one cube in a SQLite database of our own (rollback journal, never WAL), marked by
// its application id and a format version. Tables:
//   cube_meta (key, value)       format version, cube and catalog name, times, user, description,
//                                write-enabled flag, the CREATE CUBE and INSERT INTO texts
//   dimensions, hierarchies, levels, properties
//   members (hierarchy, ordinal in hierarchy order, parent ordinal, depth, key, name)
//   member_values (member, property ordinal, value)
//   measures, calculated_members, cell_calculations
//   facts (chunk, row_count, members, vals, present): the fact rows in chunks, column by column
//         (little-endian 32-bit member ordinals per hierarchy, doubles per measure, one byte per
//         value telling whether it is present)
// Reading is CubeData::load.

#include "olap/cube_data.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vt::olap {

// Writes `cube` into a new file at `path`, which must not exist yet. Raises the layer's error when
// the file cannot be written; a partly written file is removed.
void writeCubeFile(const QString& path, const CubeData& cube);

// A cube file without its facts (factCount 0, the fact columns empty), for a program that reads
// the facts a chunk at a time (FactChunks) instead of holding them all.
std::shared_ptr<CubeData> loadCubeDefinition(const QString& path);

// Fact rows as stored: a chunk of rows, column by column.
struct FactChunk {
    int rows = 0;
    std::vector<std::vector<int32_t>> members;  // [hierarchy][row]
    std::vector<std::vector<double>> values;    // [measure][row]
    std::vector<std::vector<uint8_t>> present;  // [measure][row]
};

// The facts of a cube file, one chunk at a time in the order they were written; raises what
// CubeData::load raises for a file that is not a cube file or a damaged chunk.
//
//   FactChunks facts(path);
//   for (FactChunk chunk; facts.next(chunk);) use(chunk);
class FactChunks {
public:
    explicit FactChunks(const QString& path);
    // Every `parts`-th chunk from the `part`-th on: readers side by side each take a part.
    FactChunks(const QString& path, int part, int parts);
    // The same, checked against the file's definition the caller read already (loadCubeDefinition),
    // which is then not read again.
    FactChunks(const QString& path, std::shared_ptr<const CubeData> definition, int part = 0, int parts = 1);
    ~FactChunks();
    FactChunks(const FactChunks&) = delete;
    FactChunks& operator=(const FactChunks&) = delete;
    int64_t total() const { return total_; }  // fact rows in the file
    bool next(FactChunk& chunk);

private:
    struct State;
    std::unique_ptr<State> state_;
    int64_t total_ = 0;
};

}  // namespace vt::olap
