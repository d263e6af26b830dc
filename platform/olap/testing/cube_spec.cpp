/*
 * Turns a compact cube description into a SQLite fact database and a cube file built from it
 * through the provider's connection. The build writes one table per dimension and a Fact table,
 * commits, points the data source Vantrel at the database and opens a connection string holding
 * the two cube statements. The naming helpers supply the table and column names both when the
 * tables are written and when the SELECT is composed, which keeps the two sides in agreement.
 */
#include "olap/testing/cube_spec.h"

#include "olap/ado_connection.h"
#include "olap/sqlite_db.h"
#include "registry/seed.h"

#include <QDir>
#include <QFile>

namespace vt::olap::testing {

namespace {

QString table(const SpecDimension& d) { return d.name + QStringLiteral("Table"); }
// Levels are numbered from 0 at the top, so two levels give L0_Code and L1_Code, whatever the
// levels are called in the cube.
QString codeColumn(int level) { return QStringLiteral("L%1_Code").arg(level); }
QString nameColumn(int level) { return QStringLiteral("L%1_Name").arg(level); }
QString measureColumn(int m) { return QStringLiteral("M%1").arg(m); }

}  // namespace

QString CubeSpec::createCube() const {
    QStringList items;
    for (const SpecDimension& d : dimensions) {
        QString item = QStringLiteral("DIMENSION [%1] %2\r\n")
                           .arg(d.name, d.time ? QStringLiteral("TYPE TIME, ") : QStringLiteral("OPTIONS (ALLOWSIBLINGSWITHSAMENAME), "));
        QStringList levels;
        for (const SpecLevel& l : d.levels)
            levels << QStringLiteral("      LEVEL [%1] %2OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME "
                                     "ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, \r\n         PROPERTY [Order] CAPTION [Order]")
                          .arg(l.name, l.type.isEmpty() ? QString() : QStringLiteral("TYPE %1 ").arg(l.type));
        items << item + levels.join(QStringLiteral(",\r\n"));
    }
    for (const SpecMeasure& m : measures)
        items << QStringLiteral("MEASURE [%1] FUNCTION %2 FORMAT '#.##' TYPE DBTYPE_R8").arg(m.name, m.function);
    for (const QString& c : calculatedMembers) {
        // The text splits at the first equals sign: "Margin=[Measures].[Sales] -
        // [Measures].[Cost]" gives the member Margin, and later equals signs stay in the formula.
        // The three-argument arg replaces in one pass, so a percent sign with a digit in a formula
        // is not taken for a placeholder.
        const int eq = c.indexOf(QLatin1Char('='));
        items << QStringLiteral("COMMAND (CREATE MEMBER [%1].[Measures].[%2] AS '%3')").arg(name, c.left(eq), c.mid(eq + 1));
    }
    for (const CellCalculation& c : cellCalculations) {
        QString item = QStringLiteral("COMMAND (CREATE CELL CALCULATION [%1].[%2] FOR '%3' AS '%4'").arg(name, c.name, c.forSet, c.formula);
        if (!c.condition.isEmpty()) item += QStringLiteral(", CONDITION = '%1'").arg(c.condition);
        items << item + QLatin1Char(')');
    }
    return QStringLiteral("CREATE CUBE [%1] (\r\n").arg(name) + items.join(QStringLiteral(", \r\n")) + QLatin1Char(')');
}

QString CubeSpec::insertInto() const {
    QStringList columns, select, from, where;
    for (const SpecDimension& d : dimensions) {
        for (int l = 0; l < static_cast<int>(d.levels.size()); ++l) {
            const QString level = QStringLiteral("[%1].[%2]").arg(d.name, d.levels[l].name);
            // The two lists are matched by position, so each level adds key, name and order to
            // both in the same sequence. The table's single Order column serves every level of the
            // dimension.
            columns << level + QStringLiteral(".KEY") << level + QStringLiteral(".NAME") << level + QStringLiteral(".[Order]");
            select << QStringLiteral("[%1].[%2]").arg(table(d), codeColumn(l)) << QStringLiteral("[%1].[%2]").arg(table(d), nameColumn(l))
                   << QStringLiteral("[%1].[Order]").arg(table(d));
        }
        // A fact row holds only the key of the lowest level, so the join uses the last code
        // column: with two levels, L1_Code against the fact column named after the dimension.
        from << QStringLiteral("[%1]").arg(table(d));
        where << QStringLiteral("[%1].[%2]=[Fact].[%3]").arg(table(d), codeColumn(static_cast<int>(d.levels.size()) - 1), d.name);
    }
    for (int m = 0; m < static_cast<int>(measures.size()); ++m) {
        columns << QStringLiteral("[Measures].[%1]").arg(measures[m].name);
        select << QStringLiteral("[Fact].[%1]").arg(measureColumn(m));
    }
    from << QStringLiteral("[Fact]");
    return QStringLiteral("INSERT INTO [%1] (\r\n   %2)\r\nSELECT \r\n   %3\r\nFROM \r\n   %4\r\nWHERE \r\n   %5")
        .arg(name, columns.join(QStringLiteral(", \r\n   ")), select.join(QStringLiteral(",\r\n   ")), from.join(QLatin1Char(',')),
             where.join(QStringLiteral(" AND \r\n   ")));
}

QString CubeSpec::build(const QString& folder) const {
    const QString database = QDir(folder).filePath(name + QStringLiteral(".VTF"));
    const QString cube = QDir(folder).filePath(name + QStringLiteral(".CUB"));
    // A database left from an earlier build would still hold these tables, and CREATE TABLE would
    // fail on them.
    QFile::remove(database);
    SqliteDb db;
    if (!db.open(database, SqliteDb::Mode::ReadWriteCreate)) qFatal("cannot create %s", qPrintable(database));
    db.exec("BEGIN", "spec");
    for (const SpecDimension& d : dimensions) {
        QStringList cols;
        for (int l = 0; l < static_cast<int>(d.levels.size()); ++l)
            cols << QStringLiteral("\"%1\" TEXT, \"%2\" TEXT").arg(codeColumn(l), nameColumn(l));
        db.exec(QStringLiteral("CREATE TABLE \"%1\"(%2, \"Order\" INTEGER)").arg(table(d), cols.join(", ")).toUtf8(), "spec");
        SqliteStatement ins;
        QStringList marks;
        for (size_t i = 0; i < d.levels.size() * 2 + 1; ++i) marks << "?";
        ins.prepare(db, QStringLiteral("INSERT INTO \"%1\" VALUES(%2)").arg(table(d), marks.join(",")).toUtf8(), "spec");
        qint64 order = 0;
        for (const auto& row : d.rows) {
            ins.reset();
            // A row must hold one member per level: with two levels the members take parameters 1
            // to 4, which leaves 5 for Order. A member without a name gets its key as name.
            int at = 1;
            for (const SpecMember& m : row) {
                ins.bind(at++, m.key);
                ins.bind(at++, m.name.isEmpty() ? m.key : m.name);
            }
            ins.bind(at, ++order);
            ins.step("spec");
        }
    }
    QStringList factColumns, marks;
    for (const SpecDimension& d : dimensions) {
        factColumns << QStringLiteral("\"%1\" TEXT").arg(d.name);
        marks << "?";
    }
    for (int m = 0; m < static_cast<int>(measures.size()); ++m) {
        factColumns << QStringLiteral("\"%1\" DOUBLE").arg(measureColumn(m));
        marks << "?";
    }
    db.exec(QStringLiteral("CREATE TABLE \"Fact\"(%1)").arg(factColumns.join(", ")).toUtf8(), "spec");
    SqliteStatement fact;
    fact.prepare(db, QStringLiteral("INSERT INTO \"Fact\" VALUES(%1)").arg(marks.join(",")).toUtf8(), "spec");
    for (const SpecFact& f : facts) {
        fact.reset();
        int at = 1;
        for (const QString& leaf : f.leaves) fact.bind(at++, leaf);
        for (size_t m = 0; m < measures.size(); ++m) {
            // A values list shorter than the measures leaves the rest missing; missing values are
            // stored as NULL, which keeps them distinct from a fact of 0.
            const std::optional<double> v = m < f.values.size() ? f.values[m] : std::nullopt;
            if (v)
                fact.bind(at++, *v);
            else
                fact.bindNull(at++);
        }
        fact.step("spec");
    }
    // Other connections see only committed rows, so the commit must come before the provider opens
    // its own.
    db.exec("COMMIT", "spec");
    db.close();
    reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                 {reg::SeedValue::text(QStringLiteral("DBQ"), database)});

    QString statement = createCube();
    // The statement stands inside double quotes in the connection string, so quotes within it are
    // doubled.
    statement.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    Connection cn;
    cn.Open(QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;\r\nCREATECUBE = \"%2\";\r\nINSERTINTO = %3;")
                .arg(cube, statement, insertInto()));
    cn.Close();
    return cube;
}

}  // namespace vt::olap::testing
