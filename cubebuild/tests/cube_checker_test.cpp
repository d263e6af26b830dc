// The cube checker: details files of commands and whole cubes, the check of a rebuilt cube against
// them, the filing of the store's reports and the message that shows them.

#include "cubebuild/cube_checker.h"
#include "olap/testing/fact_fixture.h"
#include "olap/ado_connection.h"
#include "olap/k_connection.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/ui_test.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Runs the cube checker on a small cube that the fixture builds from its own fact tables. The
// tests save a details file from one session, open another for each check and, in one case, delete
// source rows and rebuild in between. A check reports through a StoreEventsRef, whose mismatches
// are filed in one list per kind; showErrors() turns those lists into a message. Other tests feed
// reports straight into the events object. The helper below flattens a TextList, which counts from
// 1, so that whole lists can be compared at once.
QStringList entries(const TextList& list) {
    QStringList out;
    for (int i = 1; i <= list.count(); ++i) out << list.item(i);
    return out;
}

class CubeCheckerTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        fx = FactFixture::create(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        build();
    }
    // Opening a connection with the fixture's string builds the cube file, so nothing else is run
    // before the close. Called again after the tables change, it rebuilds the cube from what they
    // then hold.
    void build() const {
        Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
    }
    // Catalogs and cubes count from 0 here. The KConnection is local, so after the return it lives
    // on only if the session itself holds it.
    KSessionRef openSession() const {
        auto cn = std::make_shared<KConnection>();
        cn->openLocalCube("MSOLAP.2", fx.cubePath);
        return cn->catalogs().item(0)->cubes().item(0)->session();
    }
    QString detailsFile(const QString& name) const { return QDir(fx.folder).filePath(name); }

    static QDomDocument read(const QString& path) {
        QFile f(path);
        QDomDocument doc;
        // A fatal assertion needs a void function, so a failure here is recorded and the caller
        // goes on with the document as it is.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(doc.setContent(&f));
        return doc;
    }
    // xmllint accepts the file as well formed (where it is installed).
    static void expectWellFormed(const QString& path) {
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        if (xmllint.isEmpty()) return;
        QProcess p;
        p.start(xmllint, {"--noout", path});
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    FactFixture fx;
    cubeChecker checker;
};

TEST_F(CubeCheckerTest, CommandDetailsFileHoldsTheCommandThenTheStore) {
    const QString path = detailsFile("Q1 details");
    {
        // The block lets the saving session and command go before the file is read and checked
        // through a new session.
        const KSessionRef s = openSession();
        auto cmd = std::make_shared<KCommand>();
        cmd->setSession(s);
        cmd->moveDimension("[Region]", 1, 1, nullptr);
        checker.saveCommandDetails(cmd, path);
    }
    EXPECT_EQ(cubechecker::deliverable().lastTrap(), std::nullopt);
    ASSERT_TRUE(QFile::exists(path));  // no extension added
    expectWellFormed(path);
    const QDomElement root = read(path).documentElement();
    EXPECT_EQ(root.tagName(), "TheStore");
    EXPECT_EQ(root.firstChildElement().tagName(), "Command");
    EXPECT_EQ(root.firstChildElement().firstChildElement().tagName(), "Query");
    EXPECT_EQ(root.lastChildElement().tagName(), "MDStore");

    StoreEventsRef errors;
    // The cube is unchanged since the save, so nothing may be missing. The null errors must come
    // back as an object even then.
    EXPECT_TRUE(checker.checkDetails(openSession(), path, errors));
    ASSERT_TRUE(errors);
    EXPECT_FALSE(errors->mismatches()->anyErrors());
}

TEST_F(CubeCheckerTest, SessionCheckListsWhatTheRebuiltCubeLacks) {
    const QString path = detailsFile("Sales.xml");
    checker.saveSessionDetails(openSession(), path);
    expectWellFormed(path);
    const QDomElement root = read(path).documentElement();
    EXPECT_EQ(root.firstChildElement().tagName(), "Cube");
    // Without a command the first element is an empty Cube, where a command's file has Command
    // with its Query.
    EXPECT_FALSE(root.firstChildElement().hasChildNodes());

    StoreEventsRef errors;
    EXPECT_TRUE(checker.checkSessionDetails(openSession(), path, errors));
    // Keeps the first report alive, to show that the next check makes a new object and leaves this
    // one unchanged.
    const StoreEventsRef first = errors;

    // Kale and Paris leave their tables (and France with its only city); the cube is rebuilt.
    fx.exec("DELETE FROM \"ProductCatalog\" WHERE \"Item_Code\" = 'Kale'; DELETE FROM \"RegionArea\" WHERE \"City_Code\" = 'Paris'; "
            "DELETE FROM \"Fact\" WHERE \"Region\" = 'Paris'");
    build();
    EXPECT_FALSE(checker.checkSessionDetails(openSession(), path, errors));
    ASSERT_NE(errors, first);
    EXPECT_FALSE(first->mismatches()->anyErrors());
    const CubeMismatchesRef m = errors->mismatches();
    // The order counts too: a parent stands before its child. Veg is not listed, because the
    // rebuilt cube still has it.
    EXPECT_EQ(entries(m->members()), QStringList({"[Product].[Veg].[Kale]", "[Region].[France]", "[Region].[France].[Paris]"}));
    EXPECT_EQ(m->dimensions().count() + m->levels().count() + m->hierarchies().count() + m->others().count(), 0);

    // A second check starts afresh.
    StoreEventsRef again = errors;
    // The reference passed in already holds three mismatches; a count of 3 rather than 6 shows
    // that they are not added to.
    EXPECT_FALSE(checker.checkDetails(openSession(), path, again));
    EXPECT_EQ(again->mismatches()->members().count(), 3);
}

TEST_F(CubeCheckerTest, ReportsAreFiledByKind) {
    struct Case {
        int type;
        // For type 3 the text inside the parentheses is filed when it is a bracketed name, as with
        // f([A].[B]); "plain (x)" is filed whole.
        const char* name;
        const char* filed;  // "kind:name", "" for nothing
    } cases[] = {
        {0, "[A].[m]", "members:[A].[m]"},        {1, "[A].[L]", "levels:[A].[L]"},
        {2, "[A].[H]", ""},                       {3, "f([A].[B])", "dimensions:[A].[B]"},
        {-1, "u", "others:u"},                    {4, "c", "others:c"},
        {8, "s", "others:s"},                     {10, "n", "others:n"},
        {11, "x", ""},                            {3, "plain (x)", "dimensions:plain (x)"},
    };
    for (const Case& c : cases) {
        storeEvents events;
        events.se_OnMetaDataCannotFind(c.name, "", c.type, 0);
        const cubeMismatches& m = *events.mismatches();
        // All five lists are gathered, so a report filed twice or under a second kind would show
        // up in the joined text.
        QStringList filed;
        for (const auto& [kind, list] : {std::pair{"members", &m.members()}, {"levels", &m.levels()},
                                         {"dimensions", &m.dimensions()}, {"hierarchies", &m.hierarchies()},
                                         {"others", &m.others()}})
            for (const QString& e : entries(*list)) filed << QString(kind) + ":" + e;
        EXPECT_EQ(filed.join("|"), QString(c.filed)) << c.type << " " << c.name;
        EXPECT_EQ(m.anyErrors(), !QString(c.filed).isEmpty());
    }

    // A check whose only report is of kind 2 succeeds.
    auto store = std::make_shared<KMDStore>();
    store->addObject({mdHierarchy, "[Product].[Gone]", "[Product].[Gone]"});
    storeEvents events;
    // Attached before bind(), so that reports made while binding reach events.
    events.setSe(store);
    EXPECT_EQ(store->bind(openSession(), true), 1);
    EXPECT_FALSE(events.mismatches()->anyErrors());
}

TEST_F(CubeCheckerTest, ShowErrorsListsEachKindOnItsOwnLine) {
    auto errors = std::make_shared<storeEvents>();
    user().answerMsgBox(ui::vbOK);
    // With nothing filed the message still appears, as its heading alone.
    checker.showErrors(errors);
    errors->mismatches()->dimensions().add("d1");
    errors->mismatches()->dimensions().add("d2");
    errors->mismatches()->members().add("m");
    user().answerMsgBox(ui::vbOK);
    checker.showErrors(errors);
    ASSERT_EQ(user().record().size(), 2);
    EXPECT_EQ(user().record()[0].text, "Cube mismatches ");
    // Names of one kind are joined by commas, and a kind without names gets no line.
    EXPECT_EQ(user().record()[1].text, "Cube mismatches \r\nDimensions:d1,d2\r\nMembers:m");
    EXPECT_EQ(user().record()[1].style, ui::vbOKOnly);
    EXPECT_EQ(user().record()[1].title, "");
}

TEST_F(CubeCheckerTest, UnreadableDetailsFileIsToldAndFails) {
    StoreEventsRef errors;
    user().answerMsgBox(ui::vbOK);
    EXPECT_FALSE(checker.checkDetails(openSession(), detailsFile("missing.xml"), errors));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, "The cube details file " + detailsFile("missing.xml") + " cannot be read");
    // An unreadable file leaves errors null, so a caller must test it before asking for
    // mismatches.
    EXPECT_EQ(errors, nullptr);
    EXPECT_EQ(cubechecker::deliverable().lastTrap(), std::nullopt);
}

}  // namespace
