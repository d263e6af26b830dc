// Commands on a session, their results against the provider's own evaluation, the query text they
// write and read, the ADO MD cell set over the same text, and the metadata store.

#include "library_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/cell_value.h"
#include "olap/cube_data.h"
#include "olap/k_mdstore.h"

#include <QDomDocument>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Drives commands end to end over a small sales cube and checks each result against a second way
// of getting it. Expected cell values come from loading the cube file directly, bypassing the
// session; query text is checked by reading it back into a new command and by opening it as a cell
// set; stored metadata is checked by binding it to a session again. Most cases start from one
// shared layout with axis 0 as background, 1 as columns and 2 as rows. A layout must be prepared
// before its result is read, and prepared again after a move changes it.
class CommandTest : public LibraryTest {
protected:
    // The provider's value of a cell given by unique names, read from the cube file directly.
    static CellValue providerValue(const CubeData& cube, const QStringList& uniqueNames) {
        // Each name loses its outer brackets and is split at "].[", so [Product].[Veg].[Kale]
        // becomes Product plus the path Veg, Kale. The first part picks the dimension and the rest
        // is the member path in that dimension's first hierarchy. A list with no [Measures] name
        // reads measure 0.
        std::vector<CellMember> cell;
        int measure = 0;
        for (const QString& u : uniqueNames) {
            QStringList parts = u.mid(1, u.size() - 2).split("].[");
            const QString dim = parts.takeFirst();
            if (dim == "Measures") {
                measure = cube.def.measureIndex(parts.front());
                continue;
            }
            const int flat = cube.hierarchyIndex(cube.def.dimensionIndex(dim), 0);
            cell.push_back({flat, cube.findMember(flat, parts), false});
        }
        // No value in the cube becomes a default CellValue, whose status the callers compare with
        // the command's own status.
        const auto v = cube.value(cell, measure);
        return v ? CellValue{CellValue::Value, *v, {}} : CellValue{};
    }

    // Columns: Amount and Units crossed with the product categories; rows: every region; background:
    // the account Assets.
    KCommandRef twoAxisCommand(const KSessionRef& s) {
        // Measures sits at position 0 and Product at position 1 of the columns, so the product
        // varies fastest: columns 0 to 2 are Amount for Fruit, Veg and Nuts, columns 3 to 5 are
        // Units for the same three.
        auto cmd = std::make_shared<KCommand>();
        cmd->setSession(s);
        auto measures = s->newMemberSet();
        measures->add(s->memberByName("[Measures].[Amount]"));
        measures->add(s->memberByName("[Measures].[Units]"));
        cmd->moveDimension("[Measures]", 1, 0, measures);
        cmd->moveDimension("[Product]", 1, 1, s->dimensions().item("Product")->defaultHierarchy()->levels().item(0)->members());
        auto regions = s->newMemberSet();
        for (const KLevelRef& l : s->dimensions().item("Region")->defaultHierarchy()->levels()) {
            // The set is held in a local so that it outlives the loop; a temporary inside the
            // range expression could be destroyed before the first member is read.
            const KMemberSetRef members = l->members();
            for (const KMemberRef& m : members->members()) regions->add(m);
        }
        cmd->moveDimension("[Region]", 2, 0, regions);
        auto assets = s->newMemberSet();
        assets->add(s->memberByName("[Accounts].[Assets]"));
        cmd->moveDimension("[Accounts]", 0, 0, assets);
        return cmd;
    }
};

// Without any moves, prepare() must still place each of the four dimensions on exactly one axis,
// with a default member for each.
TEST_F(CommandTest, NewCommandListsEveryDimensionOnce) {
    const KSessionRef s = openSession();
    auto cmd = std::make_shared<KCommand>();
    cmd->setSession(s);
    cmd->prepare();
    EXPECT_FALSE(cmd->modified());
    QStringList all;
    // Each name is prefixed with its axis number, so one list comparison checks the axis, the
    // order within it and that no dimension is missing or repeated.
    for (const KAxisRef& a : cmd->axes())
        for (const KAxisDimensionRef& d : a->dimensions()) all << QString::number(a->number()) + d->uniqueName();
    EXPECT_EQ(all, QStringList({"0[Region]", "0[Accounts]", "1[Product]", "2[Measures]"}));
    EXPECT_EQ(cmd->axes().item(2)->dimensions().item(0)->memberSet()->item(0)->uniqueName(), "[Measures].[Amount]");
    // Axis 0 has no ON clause of its own: its members are written as the tuple in WHERE.
    EXPECT_EQ(cmd->queryText(),
              "SELECT {[Product].[Fruit]} ON COLUMNS, {[Measures].[Amount]} ON ROWS FROM [Sales] "
              "WHERE ([Region].[Italy], [Accounts].[Assets])");

    // There is no axis 7, so the move must raise an error. A position past the end is accepted,
    // though: 9 on an axis holding one dimension puts Region last, after Product.
    EXPECT_FALSE(errorText([&] { cmd->moveDimension("[Region]", 7, 0, nullptr); }).isEmpty());
    cmd->moveDimension("[Region]", 1, 9, nullptr);
    EXPECT_TRUE(cmd->modified());
    EXPECT_EQ(uniqueNames(cmd->axes().item(1)->dimensions()), QStringList({"[Product]", "[Region]"}));
}

TEST_F(CommandTest, TwoAxesGiveTheProvidersValues) {
    const KSessionRef s = openSession();
    const KCommandRef cmd = twoAxisCommand(s);
    cmd->prepare();
    const auto cube = CubeData::load(fx.cubePath);
    const KResultRef r = cmd->result();
    const KList<KPosition>& cols = r->axes().item(1)->positions();
    const KList<KPosition>& rows = r->axes().item(2)->positions();
    // 2 measures times 3 categories.
    ASSERT_EQ(cols.count(), 6);
    ASSERT_EQ(rows.count(), 5);
    EXPECT_EQ(uniqueNames(cols.item(1)->members()), QStringList({"[Measures].[Amount]", "[Product].[Veg]"}));
    EXPECT_EQ(uniqueNames(cols.item(3)->members()), QStringList({"[Measures].[Units]", "[Product].[Fruit]"}));
    EXPECT_EQ(uniqueNames(r->axes().item(0)->positions().item(0)->members()), QStringList({"[Accounts].[Assets]"}));

    // Both kinds are counted so that the loop over 30 cells can't pass on values alone or on
    // empties alone.
    int values = 0, empties = 0;
    for (int row = 0; row < rows.count(); ++row)
        for (int col = 0; col < cols.count(); ++col) {
            // A cell is fixed by its column, its row and the background together; leaving out
            // Assets would ask the provider for a different cell.
            QStringList coordinate = uniqueNames(cols.item(col)->members()) + uniqueNames(rows.item(row)->members());
            coordinate << "[Accounts].[Assets]";
            const CellValue expected = providerValue(*cube, coordinate);
            // Starts at a value no expected status has here, so a call that left it untouched
            // would fail the comparison.
            int status = -1;
            Variant value;
            r->cells().getValue(row, col, status, value);
            ASSERT_EQ(status, expected.status) << coordinate.join(",").toStdString();
            if (status == 0) {
                EXPECT_DOUBLE_EQ(value.toDouble(), expected.number) << coordinate.join(",").toStdString();
                ++values;
            } else {
                EXPECT_EQ(value.toDouble(), 0.0);
                ++empties;
            }
        }
    EXPECT_GT(values, 5);
    EXPECT_GT(empties, 0);
    int status = 0;
    Variant value;
    // Rows run from 0 to 4, so row 5 is the first one out of range.
    EXPECT_FALSE(errorText([&] { r->cells().getValue(5, 0, status, value); }).isEmpty());

    // The calculated measure (Amount * 0.1) is evaluated at the same cells.
    auto margin = s->newMemberSet();
    margin->add(s->memberByName("[Margin]"));
    // The same axis and position as before, so only the measure set changes and Product stays
    // second. The rows list still belongs to the earlier result, which r keeps alive.
    cmd->moveDimension("[Measures]", 1, 0, margin);
    cmd->prepare();
    const KList<KPosition>& marginCols = cmd->result()->axes().item(1)->positions();
    QStringList coordinate = uniqueNames(marginCols.item(0)->members()) + uniqueNames(rows.item(0)->members());
    // The first name is the calculated measure; it is swapped for Amount, its input, so that the
    // provider supplies the stored number and the factor 0.1 is applied by the test.
    coordinate.replace(0, "[Measures].[Amount]");
    coordinate << "[Accounts].[Assets]";
    const CellValue amount = providerValue(*cube, coordinate);
    ASSERT_EQ(amount.status, CellValue::Value);
    cmd->result()->cells().getValue(0, 0, status, value);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(value.toDouble(), amount.number * 0.1);
}

TEST_F(CommandTest, QueryTextRestoresTheLayoutAndTheCellSetReadsTheSameCells) {
    const KSessionRef s = openSession();
    const KCommandRef cmd = twoAxisCommand(s);
    cmd->prepare();
    const QString text = cmd->queryText();
    EXPECT_TRUE(text.startsWith("SELECT CROSSJOIN({[Measures].[Amount], [Measures].[Units]}, "
                                "{[Product].[Fruit], [Product].[Veg], [Product].[Nuts]}) ON COLUMNS, "));
    EXPECT_TRUE(text.endsWith(" ON ROWS FROM [Sales] WHERE ([Accounts].[Assets])"));

    auto copy = std::make_shared<KCommand>();
    copy->setSession(s);
    copy->setQueryText(text);
    // Reading text sets a complete layout, so the command doesn't count as modified, and writing
    // it out again must give the same text character for character.
    EXPECT_FALSE(copy->modified());
    EXPECT_EQ(copy->queryText(), text);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(uniqueNames(copy->axes().item(a)->dimensions()), uniqueNames(cmd->axes().item(a)->dimensions()));
    // Two ways for text to be refused: a member the cube doesn't have, and a set whose brace is
    // never closed.
    EXPECT_FALSE(errorText([&] { copy->setQueryText("SELECT {[Product].[Plums]} ON COLUMNS FROM [Sales]"); }).isEmpty());
    EXPECT_FALSE(errorText([&] { copy->setQueryText("SELECT {[Product].[Fruit] ON COLUMNS FROM [Sales]"); }).isEmpty());

    auto cn = std::make_shared<Connection>();
    cn->Open("Provider=MSOLAP.2;Data Source=" + fx.cubePath);
    auto cs = std::make_shared<Cellset>();
    cs->Open(text, cn);
    ASSERT_EQ(cs->State(), 1);
    const KList<KPosition>& cols = cmd->result()->axes().item(1)->positions();
    const KList<KPosition>& rows = cmd->result()->axes().item(2)->positions();
    // The cell set numbers its axes from the columns, so its axis 0 is the command's axis 1 and
    // its axis 1 the command's axis 2. The command's axis 0 appears as the filter axis.
    ASSERT_EQ(cs->Axes(0).positions().count(), cols.count());
    ASSERT_EQ(cs->Axes(1).positions().count(), rows.count());
    EXPECT_EQ(uniqueNames(cs->FilterAxis().positions().item(0)->members()), QStringList({"[Accounts].[Assets]"}));
    for (int row = 0; row < rows.count(); ++row)
        for (int col = 0; col < cols.count(); ++col) {
            int status = 0;
            Variant value;
            cmd->result()->cells().getValue(row, col, status, value);
            // The argument order is reversed between the two: Item takes the column first,
            // getValue the row first.
            const Variant cell = cs->Item(col, row)->Value();
            if (status == 12)
                EXPECT_TRUE(cell.isNull());
            else
                EXPECT_DOUBLE_EQ(cell.toDouble(), value.toDouble());
        }
    // Closing the connection also closes the cell set opened on it, after which its cells can no
    // longer be read.
    cn->Close();
    EXPECT_EQ(cs->State(), 0);
    EXPECT_FALSE(errorText([&] { cs->Item(0, 0); }).isEmpty());
    EXPECT_FALSE(errorText([&] { Cellset().Open("SELECT {} ON COLUMNS FROM [Other]", cn); }).isEmpty());
}

TEST_F(CommandTest, MetadataStoreReportsWhatAChangedCubeNoLongerHas) {
    KSessionRef s = openSession();
    KMDStore saved;
    KMDContext* ctx = saved.contextObject();
    KDimensionRef product = s->dimensions().item("Product");
    // Objects are registered from the dimension down to the members of its second level, so the
    // saved store covers all four kinds. A member set is not one of them and is refused.
    ctx->registerObject(product);
    ctx->registerObject(product->defaultHierarchy());
    ctx->registerObject(product->defaultHierarchy()->levels().item(1));
    KMemberSetRef items = product->defaultHierarchy()->levels().item(1)->members();
    for (const KMemberRef& m : items->members()) ctx->registerObject(m);
    EXPECT_FALSE(errorText([&] { ctx->registerObject(std::make_shared<KMemberSet>()); }).isEmpty());

    QDomDocument doc;
    QDomElement root = doc.createElement("TheStore");
    doc.appendChild(root);
    // An element already under the root must survive saving, with the store appended after it;
    // loading later has to find the store behind this sibling.
    root.appendChild(doc.createElement("Cube"));
    saved.saveToXml(root);
    EXPECT_EQ(root.firstChildElement().tagName(), "Cube");
    EXPECT_EQ(root.lastChildElement().tagName(), "MDStore");

    // Kale leaves the product table; the cube is rebuilt once nothing holds it open.
    s.reset();
    product.reset();
    items.reset();
    fx.exec("DELETE FROM \"ProductCatalog\" WHERE \"Item_Code\" = 'Kale'");
    build();
    s = openSession();

    QDomDocument reread;
    // Going through indented text rather than the live document proves that the store needs
    // nothing but what was written.
    ASSERT_TRUE(reread.setContent(doc.toString(2)));
    KMDStore store;
    store.loadFromXml(reread.documentElement());
    ASSERT_EQ(store.objects().size(), saved.objects().size());
    QStringList heard;
    // True only while bind() runs, which lets the handler check that it is called from inside
    // bind() and not at some later point.
    bool duringBind = false;
    store.onMetaDataCannotFind([&](const KMDStore::CannotFind& e) {
        EXPECT_TRUE(duringBind);
        EXPECT_EQ(e.store, &store);
        EXPECT_EQ(e.session, s);
        heard << QString("%1:%2:%3:%4").arg(e.type).arg(e.name, e.hierarchyName).arg(e.index);
    });
    duringBind = true;
    // bind() returns how many objects were not found. With true it also calls the handler for
    // each; with false, below, it returns the same count of 1 and the list of reports doesn't
    // grow.
    EXPECT_EQ(store.bind(s, true), 1);
    duringBind = false;
    EXPECT_EQ(heard, QStringList({"0:[Product].[Veg].[Kale]:[Product]:6"}));
    EXPECT_EQ(store.bind(s, false), 1);
    EXPECT_EQ(heard.size(), 1);

    // Every kind of object is looked up by its exact unique name.
    KMDStore missing;
    missing.addObject({mdDimension, "[Nowhere]", ""});
    missing.addObject({mdHierarchy, "[Product].[Other]", "[Product].[Other]"});
    missing.addObject({mdLevel, "[Product].[Brand]", "[Product]"});
    missing.addObject({mdMember, "[Region].[Roma]", "[Region]"});
    // The only one of the five that the cube has, which is why 4 are missing and not 5.
    missing.addObject({mdLevel, "[Region].[City]", "[Region]"});
    EXPECT_EQ(missing.bind(s, false), 4);
}

TEST_F(CommandTest, StoreXmlKeepsLineBreaksInNamesOutOfTheText) {
    KMDStore store;
    store.addObject({mdMember, "[Notes].[two\nlines]", "[Notes]"});
    QDomDocument doc;
    QDomElement root = doc.createElement("TheStore");
    doc.appendChild(root);
    store.saveToXml(root);
    QString text = doc.toString(2);
    // Removes every line break in the document, both the indentation's and any written raw inside
    // a name. The name read back can contain its break only if it was saved in some other form.
    const QString joined = text.remove('\n').remove('\r');
    QDomDocument back;
    ASSERT_TRUE(back.setContent(joined));
    KMDStore reread;
    reread.loadFromXml(back.documentElement());
    ASSERT_EQ(reread.objects().size(), 1u);
    EXPECT_EQ(reread.objects()[0].name, "[Notes].[two\nlines]");
    // A null element holds no store, and loading from it must raise an error instead of giving an
    // empty store.
    EXPECT_FALSE(errorText([&] { reread.loadFromXml(QDomElement()); }).isEmpty());
}

TEST_F(CommandTest, WriteDetailsRegistersDimensionsAndMembers) {
    const KSessionRef s = openSession();
    const KCommandRef cmd = twoAxisCommand(s);
    KMDStore store;
    QDomDocument doc;
    QDomElement command = doc.createElement("Command");
    doc.appendChild(command);
    // One call does two jobs: it writes the layout as a Query element under the given one and
    // registers the objects the layout uses in the store behind the context.
    cmd->writeDetails(command, store.contextObject());
    const QDomElement query = command.firstChildElement("Query");
    EXPECT_EQ(query.attribute("cube"), "Sales");
    EXPECT_EQ(query.attribute("catalog"), "Sales");
    EXPECT_EQ(query.elementsByTagName("Axis").count(), 3);
    // 4 dimensions, 2 measures, 3 categories, 5 regions, 1 account.
    EXPECT_EQ(store.objects().size(), 4u + 2 + 3 + 5 + 1);
    // The store is bound to the very session its objects came from, so each of the 15 must be
    // found again by its name.
    EXPECT_EQ(store.bind(s, false), 0);
}

}  // namespace
