// Creating and opening database files, and table definitions.

#include "dao_fixture.h"

#include "dao/testing/dao_kit.h"
#include "runtime/testing/expect_error.h"

#include <QFile>
#include <sqlite3.h>

namespace vt::dao::tests {
namespace {

using testkit::errorNumberOf;

// The value of a pragma read with a plain SQLite connection of the test's own.
QString pragmaOf(const QString& file, const char* pragma) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, (QByteArray("PRAGMA ") + pragma).constData(), -1, &st, nullptr);
    QString value;
    // The text is copied into the QString here because SQLite frees the column's buffer when the
    // statement is finalized. Without a row the result stays empty and the caller's comparison
    // fails.
    if (sqlite3_step(st) == SQLITE_ROW) value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // The statement has to be finalized first, since sqlite3_close() refuses to close a connection
    // that still has one.
    sqlite3_close(raw);
    return value;
}

TEST_F(DaoTest, CreatedFileIsAPlainRollbackJournalDatabaseWithRealTablesAndColumns) {
    auto db = createFactDatabase();
    db->Close();
    // WAL mode is recorded in the file, so this second connection would read "wal" if the layer
    // had switched to it. "delete" is the rollback journal that SQLite uses by default.
    EXPECT_EQ(pragmaOf(path, "journal_mode"), QStringLiteral("delete"));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT group_concat(name, ',') FROM pragma_table_info('Fact')", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Product,Region,Amount,Order,Comment");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

TEST_F(DaoTest, CreateAndOpenReportTheOldEngineNumbers) {
    // The file has to exist before the cases run: two of them try to create it again, once under
    // another letter case.
    createFactDatabase()->Close();
    QFile text(QDir(folder).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The file needs some content, because SQLite takes an empty file for an empty database and
    // would not refuse it.
    text.write("This is not a database, only a text file that is long enough to have a header.\n");
    text.close();

    struct Case {
        const char* what;
        std::function<void()> call;
        int number;
    };
    // The calls are stored as lambdas and run in the loop below, so each error is caught for its
    // own case. They capture the locals by reference, which is fine as long as they run within
    // this test.
    const std::vector<Case> cases = {
        {"existing file", [&] { ws().CreateDatabase(path); }, daoerr::DatabaseExists},
        {"existing file, other letter case", [&] { ws().CreateDatabase(QDir(folder).filePath("sales.vtf")); },
         daoerr::DatabaseExists},
        {"missing folder", [&] { ws().CreateDatabase(QDir(folder).filePath("none/x.VTF")); }, daoerr::CannotCreateFile},
        {"folder is a file", [&] { ws().CreateDatabase(text.fileName() + "/x.VTF"); }, daoerr::CannotCreateFile},
        {"missing file", [&] { ws().OpenDatabase(QDir(folder).filePath("Other.VTF")); }, daoerr::FileNotFound},
        {"not a database", [&] { ws().OpenDatabase(text.fileName()); }, daoerr::NotADatabase},
        {"a folder", [&] { ws().OpenDatabase(folder); }, daoerr::NotADatabase},
    };
    for (const auto& c : cases) EXPECT_EQ(errorNumberOf(c.call), c.number) << c.what;
}

TEST_F(DaoTest, OpenFindsTheFileWhateverTheLetterCase) {
    createFactDatabase()->Close();
    auto db = ws().OpenDatabase(QDir(folder).filePath(QStringLiteral("SALES.vtf")));
    // The name reported is the spelling on disk, Sales.VTF, and not the SALES.vtf that was asked
    // for.
    EXPECT_EQ(db->Name(), path);
    EXPECT_EQ(db->TableDefs().Item(QStringLiteral("fact"))->Name(), QStringLiteral("Fact"));
}

TEST_F(DaoTest, FieldDefinitionsReadBackAsDeclared) {
    createFactDatabase()->Close();
    // The dump opens the file anew, so the comparison is with what was stored and not with the
    // objects that declared it.
    const auto dump = testhooks::dumpTable(path, QStringLiteral("Fact"));
    // A text field declared without a size reads back as 0, and Comment alone carries its 10.
    // Region is the one field that allows zero length. The comparison also covers the order of the
    // fields.
    const std::vector<testhooks::FieldSchema> expected = {
        {QStringLiteral("Product"), dbText, 0, false}, {QStringLiteral("Region"), dbText, 0, true},
        {QStringLiteral("Amount"), dbDouble, 0, false}, {QStringLiteral("Order"), dbInteger, 0, false},
        {QStringLiteral("Comment"), dbText, 10, false}};
    EXPECT_EQ(dump.fields, expected);
    EXPECT_TRUE(dump.rows.empty());
}

TEST_F(DaoTest, TablesListInCreationOrderAndNamesMatchWithoutRegardToCase) {
    auto db = createFactDatabase();
    // "deFact" ends in the name of another table, so a lookup that matched parts of names would
    // show up here.
    for (const char* name : {"ProductBrands", "deFact", "TimeCalendar"}) {
        auto t = db->CreateTableDef(QString::fromUtf8(name));
        t->Fields().Append(t->CreateField(QStringLiteral("Code"), dbText));
        db->TableDefs().Append(t);
    }
    // Deletes from the middle of the list under another letter case. The remaining tables have to
    // keep their order and close the gap in the indexes.
    db->TableDefs().Delete(QStringLiteral("DEFACT"));
    QStringList names;
    for (int i = 0; i < db->TableDefs().Count(); ++i) names << db->TableDefs()(i)->Name();
    EXPECT_EQ(names, QStringList({"Fact", "ProductBrands", "TimeCalendar"}));
    EXPECT_EQ(db->TableDefs()(QStringLiteral("productbrands"))->Fields()(QStringLiteral("CODE"))->Name(),
              QStringLiteral("Code"));
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs()(QStringLiteral("deFact")); }), daoerr::ItemNotFound);
    // Three tables are left with the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs()(3); }), daoerr::ItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs().Delete(QStringLiteral("deFact")); }), daoerr::ItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs()(QStringLiteral("Fact"))->Fields()(QStringLiteral("None")); }),
              daoerr::ItemNotFound);
}

TEST_F(DaoTest, DefinitionsThatCannotBeMadeAreRefused) {
    auto db = createFactDatabase();
    // FACT collides with the existing Fact, as table names are compared without regard to case.
    auto again = db->CreateTableDef(QStringLiteral("FACT"));
    again->Fields().Append(again->CreateField(QStringLiteral("X"), dbText));
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs().Append(again); }), daoerr::TableExists);

    auto t = db->CreateTableDef(QStringLiteral("New"));
    t->Fields().Append(t->CreateField(QStringLiteral("Sales"), dbDouble));
    // This table is not in the file yet, so the duplicate is found among the fields gathered in
    // memory.
    EXPECT_EQ(errorNumberOf([&] { t->Fields().Append(t->CreateField(QStringLiteral("sales"), dbText)); }),
              daoerr::DuplicateField);
    // 8 is not among the four types that CreateField() accepts, and the call fails before there is
    // a field to append.
    EXPECT_EQ(errorNumberOf([&] { t->CreateField(QStringLiteral("Date"), 8); }), daoerr::TypeConversion);
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs().Append(db->CreateTableDef(QStringLiteral("Empty"))); }),
              daoerr::NoFields);

    // In turn: an empty name, one of 65 characters, a closing bracket, a line break and a leading
    // blank.
    const QStringList badNames = {QString(), QString(65, QLatin1Char('x')), QStringLiteral("Sales]"),
                                  QStringLiteral("Line\nBreak"), QStringLiteral(" Leading")};
    for (const QString& name : badNames) {
        // This call stands outside the check, so CreateTableDef() has to accept the bad name. The
        // refusal is expected from Append().
        auto bad = db->CreateTableDef(name);
        bad->Fields().Append(bad->CreateField(QStringLiteral("X"), dbText));
        EXPECT_EQ(errorNumberOf([&] { db->TableDefs().Append(bad); }), daoerr::InvalidName) << name.toStdString();
        auto good = db->CreateTableDef(QStringLiteral("Good"));
        // CreateField() takes the name as it is, and appendField() checks it before it looks at
        // the other fields.
        EXPECT_EQ(errorNumberOf([&] { good->Fields().Append(good->CreateField(name, dbText)); }), daoerr::InvalidName)
            << name.toStdString();
    }
    QStringList names;
    // None of the refused definitions may have left a table behind, so the list is still the one
    // from the start.
    for (int i = 0; i < db->TableDefs().Count(); ++i) names << db->TableDefs()(i)->Name();
    EXPECT_EQ(names, QStringList({"Fact"}));
}

// Names with blanks, quotes and SQL punctuation are names, nothing more.
TEST_F(DaoTest, NamesWithQuotesAndPunctuationAreStoredAsTheyAre) {
    auto db = ws().CreateDatabase(path);
    // Inside a quoted SQL identifier a double quote has to be doubled. Otherwise it would end the
    // name, and the rest would be read as SQL.
    const QString table = QStringLiteral("Sales \"2000\"; DROP TABLE x");
    const QString field = QStringLiteral("Units [sold]'s \"count\"");
    const QString caption = QStringLiteral("Amount; x=\"1\" --");
    auto t = db->CreateTableDef(table);
    t->Fields().Append(t->CreateField(QStringLiteral("Region"), dbText));
    t->Fields().Append(t->CreateField(caption, dbDouble));
    db->TableDefs().Append(t);
    // The table is already in the file, so an accepted name would run ALTER TABLE. The brackets in
    // the name get it refused before that.
    EXPECT_EQ(errorNumberOf([&] { t->Fields().Append(t->CreateField(field, dbText)); }), daoerr::InvalidName);
    auto rs = db->OpenRecordset(table);
    rs->AddNew();
    // The value carries quotes and SQL of its own and has to come back unchanged, just as the
    // names do.
    rs->setValue(QStringLiteral("Region"), QStringLiteral("O'Brien\"; DELETE FROM x"));
    rs->setValue(caption, 2.5);
    rs->Update();
    rs->Close();
    db->Close();
    const auto dump = testhooks::dumpTable(path, table);
    ASSERT_EQ(dump.rows.size(), 1u);
    EXPECT_EQ(dump.fields[1].name, caption);
    EXPECT_EQ(dump.rows[0][0], Variant(QStringLiteral("O'Brien\"; DELETE FROM x")));
    EXPECT_EQ(dump.rows[0][1], Variant(2.5));
    // The file holds exactly one table, under its full name with the punctuation.
    EXPECT_EQ(testhooks::tableNames(path), std::vector<QString>{table});
}

TEST_F(DaoTest, FieldsOfAnExistingTableCanBeAddedRenamedAndDropped) {
    auto db = createFactDatabase();
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    // The rows exist before the columns change, so the test also shows what happens to stored
    // values.
    addRow(rs, QStringLiteral("Apples"), 10);
    addRow(rs, QStringLiteral("Pears"), 20);
    rs->Close();

    // One definition object is used for all the changes. Each change resets its schema stamp, so
    // the next access reads the columns again.
    auto fact = db->TableDefs()(QStringLiteral("Fact"));
    fact->Fields().Append(fact->CreateField(QStringLiteral("Units"), dbDouble));
    fact->Fields()(QStringLiteral("Amount"))->setName(QStringLiteral("Revenue"));
    fact->Fields().Delete(QStringLiteral("Comment"));
    // Region cannot become "product", because another field holds that name in a different letter
    // case.
    EXPECT_EQ(errorNumberOf([&] { fact->Fields()(QStringLiteral("Region"))->setName(QStringLiteral("product")); }),
              daoerr::DuplicateField);
    // A change of letter case only is a rename too.
    fact->Fields()(QStringLiteral("Region"))->setName(QStringLiteral("REGION"));
    db->Close();

    const auto dump = testhooks::dumpTable(path, QStringLiteral("Fact"));
    QStringList names;
    for (const auto& f : dump.fields) names << f.name;
    // A renamed column keeps its place, the added one goes to the end, and the dropped Comment is
    // gone.
    EXPECT_EQ(names, QStringList({"Product", "REGION", "Revenue", "Order", "Units"}));
    ASSERT_EQ(dump.rows.size(), 2u);
    // addRow() sets just Product and Amount. For Pears the 20 is found under Revenue, while
    // REGION, Order and the new Units are Null.
    EXPECT_EQ(dump.rows[1], (std::vector<Variant>{Variant("Pears"), Variant::null(), Variant(20.0), Variant::null(),
                                                  Variant::null()}));
}

TEST_F(DaoTest, InjectedFailuresRaiseTheirNumberOnce) {
    testhooks::injectFailure(QStringLiteral("CreateDatabase"), daoerr::CannotCreateFile);
    EXPECT_EQ(errorNumberOf([&] { ws().CreateDatabase(path); }), daoerr::CannotCreateFile);
    // The failure has to strike before the file is made. Otherwise the creation below would find
    // an existing file.
    EXPECT_FALSE(QFile::exists(path));
    // The injection counted for one call and is used up, so the same operation now succeeds.
    auto db = createFactDatabase();
    testhooks::injectFailure(QStringLiteral("Update"), daoerr::DiskError);
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    // The error comes out of Update(), after AddNew() and both values, so the row for Apples is
    // not stored.
    EXPECT_EQ(errorNumberOf([&] { addRow(rs, QStringLiteral("Apples"), 1); }), daoerr::DiskError);
    // The same recordset has to stay usable after the failure, and the next AddNew() starts a new
    // row.
    addRow(rs, QStringLiteral("Pears"), 2);
    EXPECT_EQ(products(db), QStringList({"Pears"}));
}

}  // namespace
}  // namespace vt::dao::tests
