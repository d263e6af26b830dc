#pragma once
// The PostgreSQL server of the tests: the build's throwaway cluster (scripts/pg-cluster, started by
// the pg_cluster fixture of ctest), and a catalog name of the running test's own, so tests that
// run side by side do not meet. A test that checks everything a server lists takes a server of its
// own instead (OwnServer): a database of its own on that cluster, reached by a service name.
//
//   OwnServer finance;   // the server "Finance", empty
//   publishToServer(cubePath, finance.name(), "Budgets", true);

#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "olap/server_cube_objects.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vt::olap::testing {

inline QString testServer() { return QStringLiteral(VT_TEST_PG_SERVER); }

inline QString testCatalog(const QString& prefix = QStringLiteral("Cat")) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return prefix + QLatin1Char(' ') + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
           QString::fromLatin1(info->name());
}

// The login roles of the tests' cluster (scripts/pg-cluster), besides the administrator (the user
// running the tests, who owns the database and may make roles).
inline QString publisherRole() { return QStringLiteral("vt_publisher"); }
inline QString writerRole() { return QStringLiteral("vt_writer"); }
inline QString readerRole() { return QStringLiteral("vt_reader"); }
inline QString outsiderRole() { return QStringLiteral("vt_outsider"); }
// A publisher of another catalog than the one a test's people use, acting against it.
inline QString rivalRole() { return QStringLiteral("vt_rival"); }

// For its lifetime, what this process connects to a server as: a login role (PGUSER), as a person
// logged in as that role is.
class AsRole {
public:
    explicit AsRole(const QString& role) : had_(qEnvironmentVariableIsSet("PGUSER")), old_(qgetenv("PGUSER")) {
        qputenv("PGUSER", role.toUtf8());
    }
    ~AsRole() {
        if (had_)
            qputenv("PGUSER", old_);
        else
            qunsetenv("PGUSER");
    }
    AsRole(const AsRole&) = delete;
    AsRole& operator=(const AsRole&) = delete;

private:
    bool had_;
    QByteArray old_;
};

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

// A server that is away in the slow way: something listens at "127.0.0.1:<port>" and never answers,
// as a machine that takes connections for a database that does not answer.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            ADD_FAILURE() << "no silent server";
        port_ = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    QString name() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A server that is away in the quick way: nothing listens at "127.0.0.1:<port>".
inline QString refusingServer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
}

// Every table of a published cube its cells and entries are read from (not its definition, which
// opening it reads) locked by a session of the test's own, as a long piece of work on the server
// does; whoever reads the cube meanwhile waits. Let go at the end.
class CubeLock {
public:
    CubeLock(const QString& server, const ServerCubeEntry& cube) : admin_(PgConnection::open(server)) {
        const PgResult r = admin_->exec(
            "SELECT c.oid::regclass::text FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
            "WHERE s.nspname = $3 AND c.relkind IN ('r', 'p', 'm') AND c.relname LIKE $1 AND c.relname <> $2",
            {QStringLiteral("cube\\_%1\\_%").arg(cube.id), QStringLiteral("cube_%1_definition").arg(cube.id), catalogSchema(cube.catalogId)},
            QStringLiteral("the cube's tables"));
        for (int i = 0; i < r.rows(); ++i) tables_ << r.text(i, 0);
        admin_->command("BEGIN", QStringLiteral("lock"));
        admin_->command("LOCK TABLE " + tables_.join(QStringLiteral(", ")).toUtf8() + " IN ACCESS EXCLUSIVE MODE", QStringLiteral("lock"));
    }
    ~CubeLock() { release(); }
    CubeLock(const CubeLock&) = delete;
    CubeLock& operator=(const CubeLock&) = delete;
    void release() {
        if (released_) return;
        released_ = true;
        admin_->command("ROLLBACK", QStringLiteral("unlock"));
    }
    // The sessions waiting for the locked tables now.
    int waiting() {
        const PgResult r = admin_->exec("SELECT count(*) FROM pg_locks WHERE NOT granted AND relation = ANY($1::regclass[])",
                                        {QLatin1Char('{') + tables_.join(QLatin1Char(',')) + QLatin1Char('}')}, QStringLiteral("waiting"));
        return static_cast<int>(r.integer(0, 0));
    }
    // The server ends the sessions waiting for the locked tables, as when it goes away.
    void endWaiting() {
        admin_->exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE NOT granted AND relation = ANY($1::regclass[])",
                     {QLatin1Char('{') + tables_.join(QLatin1Char(',')) + QLatin1Char('}')}, QStringLiteral("end waiting"));
    }
    const QStringList& tables() const { return tables_; }

private:
    std::shared_ptr<PgConnection> admin_;
    QStringList tables_;
    bool released_ = false;
};

}  // namespace vt::olap::testing
