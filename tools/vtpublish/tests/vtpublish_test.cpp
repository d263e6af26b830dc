// vtpublish run as an administrator runs it: publish a built cube of an application folder, list
// the server, remove the cube; and what it says when it is misused or cannot do the job.

#include "olap/testing/pg_test_server.h"
#include "olap/testing/plan_cube.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace vt::olap::testing;

namespace {

struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome vtpublish(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(VT_PUBLISH_PROGRAM), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return Outcome{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(VtPublish, PublishesListsAndRemovesACube) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishApp"));
    const QString cube = PlanCube::spec().build(app);
    ASSERT_TRUE(QFile::exists(cube));
    const QString catalog = testCatalog();
    const Outcome published = vtpublish({QStringLiteral("publish"), app, QStringLiteral("plan"), testServer(), catalog, QStringLiteral("--write-enabled")});
    ASSERT_EQ(published.code, 0) << published.err.toStdString();
    EXPECT_TRUE(published.out.startsWith(QStringLiteral("Published Plan to %1, catalog %2 (").arg(testServer(), catalog)))
        << published.out.toStdString();
    EXPECT_TRUE(published.out.contains(QStringLiteral("write-enabled")));

    const Outcome listed = vtpublish({QStringLiteral("list"), testServer()});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(catalog + QStringLiteral("\tPlan\twrite-enabled\t"))) << listed.out.toStdString();

    const Outcome removed = vtpublish({QStringLiteral("remove"), testServer(), catalog, QStringLiteral("Plan")});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(vtpublish({QStringLiteral("list"), testServer()}).out.contains(catalog + QLatin1Char('\t')));
    const Outcome again = vtpublish({QStringLiteral("remove"), testServer(), catalog, QStringLiteral("Plan")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("has no cube Plan"))) << again.err.toStdString();
}

TEST(VtPublish, SaysWhyItCannotPublish) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishEmpty"));
    struct Case {
        QStringList args;
        int code;
        QString says;
    } cases[] = {
        {{}, 2, QStringLiteral("Usage:")},
        {{QStringLiteral("publish"), app}, 2, QStringLiteral("Usage:")},
        {{QStringLiteral("publish"), app, QStringLiteral("Plan"), testServer(), QStringLiteral("C")}, 1,
         QStringLiteral("no cube file Plan.cub in ")},
        {{QStringLiteral("list"), QStringLiteral("no-such-host.invalid")}, 1,
         QStringLiteral("The OLAP server 'no-such-host.invalid' cannot be reached: ")},
    };
    for (const Case& c : cases) {
        const Outcome r = vtpublish(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    const Outcome help = vtpublish({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("vtpublish remove <server> <catalog> <cube>")));
}

}  // namespace
