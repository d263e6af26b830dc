#pragma once
// FactWriter: writes the records of one data load into the "Fact" table of a cube's fact
// database, all of them in one transaction.
//
//   FactWriter w;
//   if (!w.open(vtfPath)) ... w.error() ...          // the file is not touched
//   w.begin();                                         // one write transaction for the whole load
//   if (initialise) w.clear();
//   w.write(record, LoadMode::Append);                 // for every good record
//   w.commit();                                        // or rollback(), or let the writer die
//
// A writer destroyed (or a process killed) before commit leaves "Fact" as it was: SQLite's
// rollback journal undoes everything, the clearing included.
//
// A record names its dimension columns, each with a member name, in two groups: the conditions
// (columns that identify the row to change) and the scanned fields (columns whose names hold a
// blank: a record with any of them adds a row of its own, except in overwrite mode, where they are
// compared too). Measure columns carry a number, or nothing to leave the column as it is.
//
// In overwrite mode the rows of a record are found through an index over its condition columns
// that the writer creates inside the transaction and drops before the commit, so the file's layout
// is unchanged. The other modes change only the oldest matching row: the writer finds it through a
// table in memory of every row's key (a hash of its condition members) and rowid, read from "Fact"
// once and kept up to date with each row it adds, and checks the members of the row the key names.
// Names are quoted and values bound, never pasted into the statements.

#include "row_key_table.h"

#include "runtime/error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace vt::dao::detail {
class Statement;
}

namespace vt::dataimport {

enum class LoadMode { Initialise, Overwrite, Append, Reverse };

struct FactRecord {
    struct Dim {
        QString column;
        QString member;
    };
    struct Measure {
        QString column;
        std::optional<double> value;  // nothing: the column keeps what it holds
    };
    std::vector<Dim> conditions;
    std::vector<Dim> scanned;
    std::vector<Measure> measures;
};

class FactWriter {
public:
    FactWriter();
    ~FactWriter();
    FactWriter(const FactWriter&) = delete;
    FactWriter& operator=(const FactWriter&) = delete;

    // Opens an existing fact database; false (with error()) when it is missing or not a database.
    bool open(const QString& path);
    const QString& error() const { return error_; }
    // The failure that made open false, when it raised one (another process's lock, for one).
    const std::optional<VtError>& openFailure() const { return openFailure_; }
    bool isOpen() const { return db_ != nullptr; }

    void begin();
    // Deletes every row of "Fact"; answers how many there were.
    int64_t clear();
    // Writes one record by the mode's rules; false, with nothing written, when adding a value to
    // (or taking it from) what a row holds gives a number a double cannot hold. Failures raise the
    // database layer's error.
    bool write(const FactRecord& record, LoadMode mode);
    // Appends a member's row to a hierarchy table, by field position: name, caption, then the order
    // number (a table of three fields) or the parent's name ("" for a top member) and the order
    // number, the order number being the table's row count before the row plus one.
    void addMemberRow(const QString& table, const QString& name, const QString& caption, const QString& parentName);
    // Marks, inside the transaction, that the cube file must be rebuilt from what it commits, with
    // the cube's definition to store first when the load changed it (rebuild_mark.h).
    void markRebuild(const QByteArray& definition);
    void commit();
    void rollback();
    void close();

    // The columns of "Fact" as stored.
    const QStringList& columns() const { return columns_; }

private:
    // The statements of one shape of record (its columns, which measures carry a value, the mode),
    // prepared once; a load whose records all have one shape builds its statements once.
    // The rows of "Fact" by the key of their members in a set of condition columns.
    struct KeyRows {
        std::vector<QString> columns;
        RowKeyTable first;                                       // key -> oldest row
        std::unordered_map<int64_t, std::vector<int64_t>> more;  // key -> the later rows, oldest first
        dao::detail::Statement* check = nullptr;                 // does row ? hold members ?, ?, ...
        dao::detail::Statement* read = nullptr;                  // the members of row ?
        void add(int64_t key, int64_t rowid);
    };
    struct Plan {
        KeyRows* rows = nullptr;  // the other modes' look-up, when the record has conditions
        dao::detail::Statement* find = nullptr;
        dao::detail::Statement* insert = nullptr;
        dao::detail::Statement* update = nullptr;  // nothing when no measure carries a value
        dao::detail::Statement* zero = nullptr;    // overwrite mode: the other matching rows
        bool insertOnly = false;
        int whereCount = 0;
    };
    struct Shape {
        LoadMode mode = LoadMode::Overwrite;
        std::vector<QString> conditions, scanned, measures;
        std::vector<bool> valued;
        bool matches(const FactRecord& r, LoadMode m) const;
    };
    const Plan& plan(const FactRecord& record, LoadMode mode);
    dao::detail::Statement& statement(const QString& sql);
    void ensureIndex(const std::vector<FactRecord::Dim>& conditions);
    KeyRows& keyRows(const std::vector<FactRecord::Dim>& conditions);
    std::optional<int64_t> oldestMatch(KeyRows& rows, int64_t key);
    bool rowHolds(KeyRows& rows, int64_t rowid);
    void noteRow(const FactRecord& record, int64_t rowid);
    void insert(const FactRecord& record, LoadMode mode, dao::detail::Statement& ins);
    void dropIndexes();

    sqlite3* db_ = nullptr;
    QString error_;
    bool inTransaction_ = false;
    std::optional<VtError> openFailure_;
    QStringList columns_;
    QHash<QString, std::shared_ptr<dao::detail::Statement>> statements_;
    QHash<QString, QString> indexes_;  // condition columns -> index name
    QHash<QString, Plan> plans_;
    Shape lastShape_;
    const Plan* lastPlan_ = nullptr;
    std::vector<int64_t> rowids_;
    std::vector<std::unique_ptr<KeyRows>> keyRows_;
    std::vector<QByteArray> utf8_;  // the record's members in UTF-8: conditions, then scanned fields
};

// Why a record that FactWriter::write refused was not loaded.
QString tooLargeText();

// The SQLite form of an identifier: in double quotes, an inner double quote doubled.
QString quoteName(const QString& name);

}  // namespace vt::dataimport
