// Recordsets: positioning, adding, editing and deleting rows, values and their checks, dynasets.

#include "dao_fixture.h"

#include "runtime/testing/expect_error.h"

namespace vt::dao::tests {
namespace {

using testkit::errorNumberOf;

// Gives each test an open database whose Fact table holds the rows A to E, in that order, each
// with Amount 1 and the other fields Null.
class RecordsetTest : public DaoTest {
protected:
    void SetUp() override {
        // Has to run first, because it sets the path under which the database is created.
        DaoTest::SetUp();
        db = createFactDatabase();
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        for (const char* p : {"A", "B", "C", "D", "E"}) addRow(rs, QString::fromUtf8(p), 1);
        rs->Close();
    }
    DatabasePtr db;
};

TEST_F(RecordsetTest, AnEmptyRecordsetIsAtBothEndsAndRefusesMoves) {
    auto t = db->CreateTableDef(QStringLiteral("Empty"));
    t->Fields().Append(t->CreateField(QStringLiteral("X"), dbText));
    db->TableDefs().Append(t);
    auto rs = db->OpenRecordset(QStringLiteral("Empty"));
    EXPECT_TRUE(rs->isEOF());
    EXPECT_TRUE(rs->isBOF());
    EXPECT_EQ(rs->RecordCount(), 0);
    // Even MoveFirst and MoveLast raise an error when there is no row to go to. The pointers to
    // members let one loop cover all four moves.
    for (auto move : {&Recordset::MoveFirst, &Recordset::MoveLast, &Recordset::MoveNext, &Recordset::MovePrevious})
        EXPECT_EQ(errorNumberOf([&] { ((*rs).*move)(); }), daoerr::NoCurrentRecord);
    // Reading, editing and deleting need a current row too, and fail with the same number as the
    // moves.
    EXPECT_EQ(errorNumberOf([&] { rs->value(QStringLiteral("X")); }), daoerr::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->Edit(); }), daoerr::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->Delete(); }), daoerr::NoCurrentRecord);
}

TEST_F(RecordsetTest, MovesWalkTheRowsInInsertionOrder) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    // Without a type argument the recordset is opened as a table. It stands on the first row right
    // away, so no MoveFirst is needed.
    EXPECT_EQ(rs->Type(), dbOpenTable);
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_FALSE(rs->isBOF());
    EXPECT_EQ(rs->value(QStringLiteral("product")), Variant("A"));
    // Moves are relative to the current row: from A three forward is D, and from there two back is
    // B.
    rs->Move(3);
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("D"));
    rs->Move(-2);
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("B"));
    rs->MoveLast();
    EXPECT_EQ(rs->Fields()(0)->Value(), Variant("E"));
    // One step beyond the last row is allowed and sets EOF. A further step from there raises.
    rs->MoveNext();
    EXPECT_TRUE(rs->isEOF());
    EXPECT_EQ(errorNumberOf([&] { rs->MoveNext(); }), daoerr::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->value(QStringLiteral("Product")); }), daoerr::NoCurrentRecord);
    // From the end, one step back lands on the last row again.
    rs->MovePrevious();
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("E"));
    rs->MoveFirst();
    // The start mirrors the end: one step before the first row is allowed and sets BOF.
    rs->MovePrevious();
    EXPECT_TRUE(rs->isBOF());
    rs->MoveFirst();
    // A move longer than the table stops at the end and raises nothing, although it passes the
    // last row by several steps.
    rs->Move(10);
    EXPECT_TRUE(rs->isEOF());
}

TEST_F(RecordsetTest, DeleteLeavesNoCurrentRowAndMoveNextGoesOnWithTheNext) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    rs->Move(1);
    rs->Delete();  // B
    // The position stays where B was, without a row to read or to delete a second time.
    EXPECT_EQ(errorNumberOf([&] { rs->value(QStringLiteral("Product")); }), daoerr::NoCurrentRecord);
    EXPECT_EQ(errorNumberOf([&] { rs->Delete(); }), daoerr::NoCurrentRecord);
    EXPECT_EQ(rs->RecordCount(), 4);
    // Goes to C, the row after the gap, and does not skip it.
    rs->MoveNext();
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("C"));
    rs->Delete();  // C
    // Both B and C are gone by now, so the step back from the gap reaches A.
    rs->MovePrevious();
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("A"));
    // Emptying by deleting the first row again and again.
    const int n = rs->RecordCount();
    for (int i = 0; i < n; ++i) {
        rs->MoveFirst();
        rs->Delete();
    }
    EXPECT_EQ(rs->RecordCount(), 0);
    // A recordset emptied by deletes reports both ends, like one opened on an empty table.
    EXPECT_TRUE(rs->isEOF() && rs->isBOF());
    rs->Close();
    // Read through a new recordset, so the rows are gone from the table and not just from the list
    // of the old one.
    EXPECT_TRUE(products(db).isEmpty());
}

TEST_F(RecordsetTest, AddNewKeepsTheCurrentRowAndTheNewRowComesLast) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    rs->Move(2);
    // Runs AddNew() and Update() while the recordset stands on C, and must not move it.
    addRow(rs, QStringLiteral("F"), 6);
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("C"));
    EXPECT_EQ(rs->RecordCount(), 6);
    rs->MoveLast();
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("F"));
    // addRow() does not set Region, and a field left unset is stored as Null.
    EXPECT_EQ(rs->value(QStringLiteral("Region")), Variant::null());
    rs->Close();
    EXPECT_EQ(products(db), QStringList({"A", "B", "C", "D", "E", "F"}));
}

TEST_F(RecordsetTest, EditChangesTheCurrentRowOnlyAndAMoveAbandonsIt) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    rs->MoveNext();
    rs->Edit();
    rs->setValue(QStringLiteral("Product"), QStringLiteral("Bee"));
    // During an edit, reading a field gives the pending value before Update() has written it.
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("Bee"));
    rs->Update();
    rs->MoveNext();
    rs->Edit();
    rs->setValue(QStringLiteral("Product"), QStringLiteral("lost"));
    // Moving away drops the pending change to C without an error. The error comes with the next
    // Update() or setValue(), which find no edit in progress.
    rs->MoveNext();
    EXPECT_EQ(errorNumberOf([&] { rs->Update(); }), daoerr::NoEditInProgress);
    EXPECT_EQ(errorNumberOf([&] { rs->setValue(QStringLiteral("Product"), QStringLiteral("x")); }),
              daoerr::NoEditInProgress);
    rs->Close();
    // "Bee" was written by Update(), while "lost" did not reach the table.
    EXPECT_EQ(products(db), QStringList({"A", "Bee", "C", "D", "E"}));
}

// Edits in a row that change different fields each write only their own: the statement of one
// edit is not the next one's when their fields differ.
TEST_F(RecordsetTest, SuccessiveEditsWriteOnlyTheFieldsEachChanged) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    struct Step {
        const char* product;  // nullptr: left as it is
        const char* region;
    };
    // Each step changes a different set of fields than the one before: Product, Region, Product,
    // both, Product. A statement carried over from the previous edit would therefore write the
    // wrong columns.
    const Step steps[] = {{"A2", nullptr}, {nullptr, "North"}, {"C2", nullptr}, {"D2", "South"}, {"E2", nullptr}};
    for (const Step& st : steps) {
        rs->Edit();
        if (st.product) rs->setValue(QStringLiteral("Product"), QString::fromUtf8(st.product));
        if (st.region) rs->setValue(QStringLiteral("Region"), QString::fromUtf8(st.region));
        rs->Update();
        rs->MoveNext();
    }
    rs->Close();
    QStringList seen;
    auto check = db->OpenRecordset(QStringLiteral("Fact"));
    auto text = [&](const char* field) {
        const Variant v = check->value(QString::fromUtf8(field));
        // Null is shown as empty text, so a Region that was not written leaves nothing between the
        // slashes.
        return v.isNull() ? QString() : v.toString();
    };
    for (; !check->isEOF(); check->MoveNext()) seen << text("Product") + QLatin1Char('/') + text("Region") + QLatin1Char('/') + text("Amount");
    check->Close();
    // B keeps its Product because its step set Region alone, and A2, C2 and E2 still have no
    // Region. Amount is 1 throughout, as no step touches it.
    EXPECT_EQ(seen, QStringList({"A2//1", "B/North/1", "C2//1", "D2/South/1", "E2//1"}));
}

TEST_F(RecordsetTest, ValuesAreConvertedToTheFieldTypeAndCheckedAtUpdate) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    rs->AddNew();
    // A number put into a text field is turned into text, and on the next line text put into a
    // number field is turned into a number.
    rs->setValue(QStringLiteral("Product"), 12.5);
    rs->setValue(QStringLiteral("Amount"), QStringLiteral("3.25"));
    rs->setValue(QStringLiteral("Order"), 40000);  // beyond 16 bits: kept
    // Region allows zero length, so the empty text is kept and reads back as text and not as Null.
    rs->setValue(QStringLiteral("Region"), QString());
    // A value that cannot be converted is refused by setValue() itself. The 3.25 set before it
    // stays and is what Update() writes.
    EXPECT_EQ(errorNumberOf([&] { rs->setValue(QStringLiteral("Amount"), QStringLiteral("many")); }),
              daoerr::TypeConversion);
    rs->Update();
    rs->MoveLast();
    EXPECT_EQ(rs->value(QStringLiteral("Product")), Variant("12.5"));
    EXPECT_EQ(rs->value(QStringLiteral("Amount")), Variant(3.25));
    EXPECT_EQ(rs->value(QStringLiteral("Order")), Variant(int32_t(40000)));
    EXPECT_EQ(rs->value(QStringLiteral("Region")), Variant(QString()));
    EXPECT_EQ(rs->value(QStringLiteral("Comment")), Variant::null());

    struct Case {
        const char* field;
        Variant value;
        int number;
    };
    // "eleven char" has 11 characters for a field of 10, and Product does not allow zero length.
    const std::vector<Case> refused = {
        {"Comment", Variant(QStringLiteral("eleven char")), daoerr::FieldTooSmall},
        {"Product", Variant(QString()), daoerr::ZeroLengthText},
    };
    for (const auto& c : refused) {
        rs->AddNew();
        // Stands outside the check, so setValue() has to accept the value. Length and empty text
        // are judged by Update().
        rs->setValue(QString::fromUtf8(c.field), c.value);
        EXPECT_EQ(errorNumberOf([&] { rs->Update(); }), c.number) << c.field;
        // Ends the refused row, so the next case starts from a recordset without a pending one.
        rs->CancelUpdate();
    }
    rs->AddNew();
    // Exactly 10 characters, the longest text the field takes.
    rs->setValue(QStringLiteral("Comment"), QStringLiteral("ten chars."));
    rs->Update();
    // Five rows from the set-up and two that were accepted. The refused ones do not count.
    EXPECT_EQ(rs->RecordCount(), 7);
}

TEST_F(RecordsetTest, ClosedObjectsRefuseEveryUse) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    auto other = db->OpenRecordset(QStringLiteral("Fact"));
    // Fetched while the recordset is open, to show that a field object held by the caller stops
    // working with it.
    auto field = rs->Fields()(QStringLiteral("Product"));
    rs->Close();
    // Closing twice is an error and not a silent repeat.
    EXPECT_EQ(errorNumberOf([&] { rs->Close(); }), daoerr::ObjectClosed);
    EXPECT_EQ(errorNumberOf([&] { rs->MoveFirst(); }), daoerr::ObjectClosed);
    EXPECT_EQ(errorNumberOf([&] { field->Value(); }), daoerr::ObjectClosed);
    // The recordset "other" is still open here. Closing the database closes it as well, so its
    // next move raises.
    db->Close();
    EXPECT_EQ(errorNumberOf([&] { other->MoveNext(); }), daoerr::ObjectClosed);
    EXPECT_EQ(errorNumberOf([&] { db->TableDefs(); }), daoerr::ObjectClosed);
    EXPECT_EQ(errorNumberOf([&] { db->Close(); }), daoerr::ObjectClosed);
}

TEST_F(RecordsetTest, DynasetHoldsTheMatchingRowsAndAddedRowsJoinAtTheEnd) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    // Gives D and then A the same Region apart from the letter case, with both kinds of quote in
    // it.
    rs->Move(3);
    rs->Edit();
    rs->setValue(QStringLiteral("Region"), QStringLiteral("O'Brien's \"North\""));
    rs->Update();
    rs->MoveFirst();
    rs->Edit();
    rs->setValue(QStringLiteral("Region"), QStringLiteral("o'brien's \"NORTH\""));
    rs->Update();
    rs->Close();

    // Both conditions have to hold. Text is compared without regard to case, and the whole number
    // 1 matches the Amount stored as a double.
    auto dyn = db->OpenDynaset(QStringLiteral("Fact"),
                               {{QStringLiteral("Region"), Variant(QStringLiteral("O'BRIEN's \"north\""))},
                                {QStringLiteral("Amount"), Variant(1)}});
    EXPECT_EQ(dyn->Type(), dbOpenDynaset);
    EXPECT_EQ(dyn->RecordCount(), 2);
    EXPECT_EQ(dyn->value(QStringLiteral("Product")), Variant("A"));
    dyn->MoveNext();
    EXPECT_EQ(dyn->value(QStringLiteral("Product")), Variant("D"));
    // The new row has no Region and an Amount of 99, so it meets neither condition. It joins the
    // dynaset all the same, because rows added through it are not tested again.
    addRow(dyn, QStringLiteral("Z"), 99);
    EXPECT_EQ(dyn->RecordCount(), 3);
    dyn->MoveLast();
    EXPECT_EQ(dyn->value(QStringLiteral("Product")), Variant("Z"));
    // Taken as a condition in SQL this text would match every row. As a plain value it matches
    // none.
    EXPECT_EQ(db->OpenDynaset(QStringLiteral("Fact"), {{QStringLiteral("Region"), Variant("' OR '1'='1")}})
                  ->RecordCount(),
              0);
    // Without conditions a dynaset holds the whole table: the five rows and Z.
    EXPECT_EQ(db->OpenRecordset(QStringLiteral("Fact"), dbOpenDynaset)->RecordCount(), 6);
    // A condition on a field that the table does not have is an error and not an empty result.
    EXPECT_EQ(errorNumberOf([&] { db->OpenDynaset(QStringLiteral("Fact"), {{QStringLiteral("None"), Variant(1)}}); }),
              daoerr::ItemNotFound);
    EXPECT_EQ(errorNumberOf([&] { db->OpenRecordset(QStringLiteral("None")); }), daoerr::ItemNotFound);
}

TEST_F(RecordsetTest, RowsKeepTheirOrderThroughDeletesAndReopening) {
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    rs->Move(2);
    rs->Delete();
    // Added after C was deleted, so the new row has to go to the end and not into the gap.
    addRow(rs, QStringLiteral("F"), 1);
    rs->Close();
    db->Close();
    // Opened again so that the order comes from the file and not from what the first recordset
    // remembers.
    auto reopened = ws().OpenDatabase(path);
    EXPECT_EQ(products(reopened), QStringList({"A", "B", "D", "E", "F"}));
}

}  // namespace
}  // namespace vt::dao::tests
