/*
 * Copies a cube file through SQLite into a database in memory and returns that database's bytes.
 * The file is attached as source; its marks, schema and rows go over to main, which is then
 * serialized. The facts table is created in main too, but stays empty.
 */
#include "olap/definition_image.h"

#include "olap/olap_error.h"
#include "olap/sqlite_db.h"

#include <QFileInfo>
#include <vector>

namespace vt::olap {

namespace {

// Doubles the quotes in a name and puts quotes around it, so that SQL reads it as one identifier:
// a"b becomes "a""b".
QByteArray quoted(const QByteArray& name) {
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

}  // namespace

QByteArray definitionImage(const QString& cubeFile, const QString& context) {
    if (!QFileInfo(cubeFile).isFile()) raiseOlap(QStringLiteral("%1: the cube file %2 cannot be found").arg(context, cubeFile));
    SqliteDb db;
    if (!db.open(QStringLiteral(":memory:"), SqliteDb::Mode::ReadWriteCreate)) raiseOlap(context);
    {
        SqliteStatement attach;
        attach.prepare(db, "ATTACH DATABASE ? AS source", context);
        attach.bind(1, cubeFile);
        attach.step(context);
    }
    // The file's marks first: the reader knows a cube file by them.
    for (const char* pragma : {"application_id", "user_version"}) {
        SqliteStatement s;
        s.prepare(db, QByteArray("PRAGMA source.") + pragma, context);
        const qint64 value = s.step(context) ? s.integer(0) : 0;
        db.exec((QByteArray("PRAGMA main.") + pragma + " = " + QByteArray::number(value)).constData(), context);
    }
    struct Object {
        QByteArray type, name, sql;
    };
    std::vector<Object> objects;
    {
        // The escaped underscore matches only itself: a table named sqliteX is taken along, while
        // SQLite's own sqlite_ objects, which a CREATE statement may not make, stay out.
        SqliteStatement s;
        s.prepare(db,
                  "SELECT type, name, sql FROM source.sqlite_schema WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                  "ORDER BY type <> 'table', rowid",
                  context);
        while (s.step(context)) objects.push_back({s.text(0).toUtf8(), s.text(1).toUtf8(), s.text(2).toUtf8()});
    }
    db.exec("BEGIN", context);
    for (const Object& o : objects) {
        // The stored SQL names no database, so it creates the object in main.
        db.exec(o.sql.constData(), context);
        // Every table's rows but the facts': tables first, so that the indexes are made over them.
        if (o.type == "table" && o.name != "facts")
            db.exec(("INSERT INTO main." + quoted(o.name) + " SELECT * FROM source." + quoted(o.name)).constData(), context);
    }
    db.exec("COMMIT", context);
    db.exec("DETACH DATABASE source", context);
    sqlite3_int64 size = 0;
    unsigned char* bytes = sqlite3_serialize(db.handle(), "main", &size, 0);
    if (!bytes) raiseOlap(context);
    // A deep copy, as SQLite's buffer is freed right after it.
    const QByteArray image(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    sqlite3_free(bytes);
    return image;
}

}  // namespace vt::olap
