#include "olap/server_cube.h"

#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"
#include "olap/server_rows.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>

namespace vt::olap {

namespace {

// A number in COPY text form: the shortest text that reads back as the same double.
void appendNumber(QByteArray& out, double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

// A text[] literal: every element quoted, with its quotes and backslashes escaped.
QString textArray(const std::vector<QString>& values) {
    QString out = QStringLiteral("{");
    for (size_t i = 0; i < values.size(); ++i) {
        QString v = values[i];
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        out += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + v + QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

// Appends a text[] element: quoted, with its quotes and backslashes escaped.
void appendQuoted(QString& out, const QString& v) {
    out += QLatin1Char('"');
    if (v.contains(QLatin1Char('\\')) || v.contains(QLatin1Char('"'))) {
        for (const QChar c : v) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
            out += c;
        }
    } else {
        out += v;
    }
    out += QLatin1Char('"');
}

// The rows' cells as the commit function that takes names takes them: the names, each once (a text[]
// literal), and a row per entry of the places of its names among them, 1 for the first, NULL after
// its last (a two-dimensional int4[] literal).
std::pair<QString, QByteArray> namesAndCells(const std::vector<ServerCube::WritebackRow>& rows) {
    size_t width = 0;
    for (const ServerCube::WritebackRow& r : rows) width = std::max(width, r.names.size());
    QHash<QString, int> places;
    QString names = QStringLiteral("{");
    QByteArray cells = "{";
    cells.reserve(static_cast<qsizetype>(rows.size() * width * 6));
    for (size_t i = 0; i < rows.size(); ++i) {
        cells += i ? ",{" : "{";
        for (size_t k = 0; k < width; ++k) {
            if (k) cells += ',';
            if (k >= rows[i].names.size()) {
                cells += "NULL";
                continue;
            }
            const QString& name = rows[i].names[k];
            auto it = places.constFind(name);
            if (it == places.cend()) {
                if (!places.isEmpty()) names += QLatin1Char(',');
                appendQuoted(names, name);
                it = places.insert(name, static_cast<int>(places.size()) + 1);
            }
            cells += QByteArray::number(*it);
        }
        cells += '}';
    }
    return {names + QLatin1Char('}'), cells + '}'};
}

}  // namespace

std::vector<ServerCube::WritebackRow> ServerCube::writebackAfter(int64_t afterId, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the changes committed to cube %1").arg(entry_.cube));
    {
        const std::lock_guard lock(handOverMutex_);
        std::optional<std::pair<int64_t, std::vector<WritebackRow>>> read = std::move(rowsAfter_);
        rowsAfter_.reset();
        if (read && read->first == afterId) return std::move(read->second);
    }
    // Whether the table is there: asked once.
    if (!writebackSeen_) {
        const PgResult t = pg_->exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(table(QStringLiteral("writeback")))}, context);
        if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t")) {
            raiseIfGone();
            raiseOlap(missing);
        }
        writebackSeen_ = true;
    }
    PgResult r;
    try {
        r = pg_->execBinaryAnswer(QByteArray("SELECT ") + kWritebackColumns + " FROM " + table(QStringLiteral("writeback")) + " WHERE id > $1 ORDER BY id",
                                  {QString::number(afterId)}, context);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        raiseIfGone();
        throw;
    }
    std::vector<WritebackRow> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(writebackRowOf(r, i));
    return out;
}

bool ServerCube::writebackHolds(int64_t rows, int64_t last) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the changes committed to cube %1").arg(entry_.cube));
    try {
        // With the rows after them (none: one row of nulls but the count): a new server process
        // pays for each statement. Where the server keeps the number of entries, the rows up to
        // `last` are that number less the rows after it (ids only grow: a row taken away up to
        // `last` leaves fewer); else they are counted, which took a new server process 1.6 to
        // 2 ms for 10,000 rows, read from the table, with the highest id among them. The number is
        // one row to the planner: read as a table of its own, never analysed, it was taken for
        // thousands of rows joined to the rows after, and the server compiled the statement
        // (43 to 206 ms) to read one row.
        const QByteArray writeback = table(QStringLiteral("writeback"));
        const bool counted = entriesCounted_;
        const QByteArray upTo = counted ? "SELECT (SELECT c.n FROM " + table(QStringLiteral("counted")) + " c) AS n, $1::int8 AS m"
                                        : "SELECT count(*) AS n, coalesce(max(id), 0) AS m FROM " + writeback + " WHERE id <= $1";
        const PgResult r = pg_->execBinaryAnswer(QByteArray("SELECT ") + kWritebackColumns + ", k.n, k.m FROM (" + upTo + ") k LEFT JOIN (SELECT * FROM " +
                                                     writeback + " WHERE id > $1) w ON true ORDER BY id",
                                                 {QString::number(last)}, context);
        if (r.rows() < 1 || r.isNull(0, kWritebackColumnCount)) return false;
        // The table is there: the first read of the entries need not ask.
        writebackSeen_ = true;
        int64_t upToLast = r.integer(0, kWritebackColumnCount);
        if (counted)
            for (int i = 0; i < r.rows(); ++i) upToLast -= r.isNull(i, 0) ? 0 : 1;
        if (upToLast != rows || r.integer(0, kWritebackColumnCount + 1) != last) return false;
        std::vector<WritebackRow> after;
        for (int i = 0; i < r.rows(); ++i)
            if (!r.isNull(i, 0)) after.push_back(writebackRowOf(r, i));
        const std::lock_guard lock(handOverMutex_);
        rowsAfter_.emplace(last, std::move(after));
        return true;
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        return false;
    }
}

int64_t ServerCube::appendWriteback(const std::vector<WritebackRow>& rows, int64_t after, const QString& commitId, const QString& missing,
                                    CommitReceipt* receipt) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be saved on the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Committing changes to cube %1").arg(entry_.cube));
    // A cube published by an earlier version has only the commit function that takes tuples. Asked
    // at the first commit (and again after one that failed): a commit sent again while others
    // commit in between need not ask each time, and a right taken away since is refused by the
    // call itself, in the same words.
    if (commitsBy_ == 0) {
        const PgResult t = pg_->exec("SELECT CASE WHEN to_regprocedure($1) IS NULL OR to_regclass($2) IS NULL THEN NULL "
                                     "ELSE has_function_privilege(to_regprocedure($1), 'EXECUTE') END, "
                                     "coalesce(has_function_privilege(to_regprocedure($3), 'EXECUTE'), false)",
                                     {QString::fromUtf8(commitFunctionSignature(entry_.catalogId, entry_.id)), QString::fromUtf8(table(QStringLiteral("writeback"))),
                                      QString::fromUtf8(commitByNamesSignature(entry_.catalogId, entry_.id))},
                                     context);
        if (t.rows() != 1 || t.isNull(0, 0)) {
            raiseIfGone();
            raiseOlap(missing);
        }
        if (t.text(0, 0) != QLatin1String("t")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
        commitsBy_ = t.text(0, 1) == QLatin1String("t") ? 1 : 2;
    }
    const bool byNames = commitsBy_ == 1 && std::all_of(rows.begin(), rows.end(), [](const WritebackRow& r) { return !r.names.empty(); });
    QString names;
    QByteArray cells;
    if (byNames) {
        std::tie(names, cells) = namesAndCells(rows);
    } else {
        std::vector<QString> tuples;
        for (const WritebackRow& r : rows) tuples.push_back(r.tuple);
        names = textArray(tuples);
    }
    QByteArray methods = "{";
    QByteArray values = "{";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) methods += ',';
        // The methods are the program's own words: nothing in them needs quoting.
        if (byNames)
            methods += rows[i].method == QLatin1String("ALLOCATION") ? 't' : 'f';
        else
            methods += '"' + rows[i].method.toUtf8() + '"';
        if (i) values += ',';
        if (rows[i].value)
            appendNumber(values, *rows[i].value);
        else
            values += "NULL";
    }
    methods += '}';
    values += '}';
    QByteArray befores = "{", known = "{";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) {
            befores += ',';
            known += ',';
        }
        if (rows[i].before && *rows[i].before)
            appendNumber(befores, **rows[i].before);
        else
            befores += "NULL";
        known += rows[i].before ? 't' : 'f';
    }
    befores += '}';
    known += '}';
    // One statement, committed on its own: the server numbers the entries in commit order among
    // every writer and sets their user and time.
    try {
        QStringList params{commitId, names, QString::fromUtf8(methods), QString::fromLatin1(values),
                           after == kSendAnyway ? QString() : QString::number(after), QString::fromLatin1(befores), QString::fromLatin1(known)};
        if (byNames) params.insert(2, QString::fromLatin1(cells));
        const PgResult r = pg_->exec((byNames ? "SELECT * FROM " + commitByNamesCall(entry_.catalogId, entry_.id)
                                              : "SELECT " + commitFunctionCall(entry_.catalogId, entry_.id)),
                                     params, context);
        if (receipt && byNames && !r.isNull(0, 1) && !r.isNull(0, 2)) {
            receipt->last = r.integer(0, 1);
            receipt->written = QDateTime::fromMSecsSinceEpoch(r.integer(0, 2), Qt::UTC);
            receipt->user = r.text(0, 3);
        }
        return r.integer(0, 0);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) {
            commitsBy_ = 0;
            throw;
        }
        const QString state = pg_->lastSqlState();
        if (state == QLatin1String("VT002")) return kOthersCommittedSince;
        commitsBy_ = 0;
        if (state == QLatin1String("42501")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
        raiseIfGone();
        throw;
    }
}

QString ServerCube::writeRefusal() const {
    try {
        const PgResult may = pg_->exec("SELECT CASE WHEN to_regprocedure($1) IS NULL THEN true "
                                       "ELSE has_function_privilege(to_regprocedure($1), 'EXECUTE') END",
                                       {QString::fromUtf8(commitFunctionSignature(entry_.catalogId, entry_.id))}, QStringLiteral("write-back"));
        if (may.rows() == 1 && may.text(0, 0) == QLatin1String("t")) return QString();
        raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
    } catch (const VtError& e) {
        if (e.number() == kErrNoAccess) return e.description();
    }
    return QString();
}

int64_t ServerCube::commitLanded(const QString& commitId) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    try {
        const PgResult r = pg_->exec("SELECT count(*) FROM " + table(QStringLiteral("writeback")) + " WHERE commit_id = $1", {commitId}, context);
        return r.integer(0, 0);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        raiseIfGone();
        throw;
    }
}

}  // namespace vt::olap
