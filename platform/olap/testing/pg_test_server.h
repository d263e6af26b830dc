#pragma once
// The PostgreSQL server of the tests: the build's throwaway cluster (scripts/pg-cluster, started by
// the pg_cluster fixture of ctest), and a catalog name of the running test's own, so tests that
// run side by side do not meet. A test that checks everything a server lists takes a server of its
// own instead (OwnServer): a database of its own on that cluster, reached by a service name.
//
//   OwnServer finance;   // the server "Finance", empty
//   publishToServer(cubePath, finance.name(), "Budgets", true);

#include "olap/pg_connection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>

namespace vt::olap::testing {

inline QString testServer() { return QStringLiteral(VT_TEST_PG_SERVER); }

inline QString testCatalog(const QString& prefix = QStringLiteral("Cat")) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return prefix + QLatin1Char(' ') + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
           QString::fromLatin1(info->name());
}

// A server of the running test's own, named `name` as a person types it: the service `name` of the
// service file this test process reads (PGSERVICEFILE), whose database, on the tests' cluster, is
// made for it and dropped with it. What the server lists is what the test published on it.
class OwnServer {
public:
    explicit OwnServer(QString name = QStringLiteral("Finance")) : name_(std::move(name)) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QByteArray test = QByteArray(info ? info->test_suite_name() : "") + '.' + (info ? info->name() : "") + '/' + name_.toUtf8();
        database_ = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(
            QString::fromLatin1(QCryptographicHash::hash(test, QCryptographicHash::Md5).toHex().left(16)));
        auto admin = PgConnection::open(testServer());
        admin->command("DROP DATABASE IF EXISTS " + admin->identifier(database_) + " WITH (FORCE)", QStringLiteral("own server"));
        admin->command("CREATE DATABASE " + admin->identifier(database_), QStringLiteral("own server"));
        services()[name_] = database_;
        writeServiceFile();
    }
    ~OwnServer() {
        services().remove(name_);
        writeServiceFile();
        try {
            auto admin = PgConnection::open(testServer());
            admin->command("DROP DATABASE IF EXISTS " + admin->identifier(database_) + " WITH (FORCE)", QStringLiteral("own server"));
        } catch (...) {
            // The cluster goes with the test run.
        }
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    const QString& name() const { return name_; }
    const QString& database() const { return database_; }

private:
    static QMap<QString, QString>& services() {
        static QMap<QString, QString> live;
        return live;
    }
    static void writeServiceFile() {
        const QString path = qEnvironmentVariable("VT_TEST_ROOT") + QStringLiteral("/pg_service.conf");
        qputenv("PGSERVICEFILE", path.toLocal8Bit());
        const QString host = testServer().section(QLatin1Char(':'), 0, 0), port = testServer().section(QLatin1Char(':'), 1);
        QByteArray text;
        for (auto it = services().cbegin(); it != services().cend(); ++it)
            text += QStringLiteral("[%1]\nhost=%2\nport=%3\ndbname=%4\n\n").arg(it.key(), host, port, it.value()).toUtf8();
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    }

    QString name_, database_;
};

}  // namespace vt::olap::testing
