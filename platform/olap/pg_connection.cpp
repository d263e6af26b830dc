#include "olap/pg_connection.h"

#include "olap/olap_error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <libpq-fe.h>
#include <vector>

namespace vt::olap {

namespace {

// The service files libpq reads, in its order.
QStringList serviceFiles() {
    QStringList files;
    const QString own = qEnvironmentVariable("PGSERVICEFILE");
    files << (own.isEmpty() ? QDir::homePath() + QStringLiteral("/.pg_service.conf") : own);
    const QString sysconf = qEnvironmentVariable("PGSYSCONFDIR");
    files << (sysconf.isEmpty() ? QStringLiteral("/etc/postgresql-common") : sysconf) + QStringLiteral("/pg_service.conf");
    return files;
}

bool serviceDefined(const QString& name) {
    const QString section = QLatin1Char('[') + name + QLatin1Char(']');
    for (const QString& path : serviceFiles()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        while (!f.atEnd())
            if (QString::fromUtf8(f.readLine()).trimmed() == section) return true;
    }
    return false;
}

QString oneLine(const char* message) {
    QString s = QString::fromUtf8(message).trimmed();
    s.replace(QRegularExpression(QStringLiteral("\\s*\\n\\s*")), QStringLiteral(" "));
    return s;
}

}  // namespace

PgTarget pgTargetOf(const QString& server) {
    const QString text = server.trimmed();
    PgTarget t;
    static const QRegularExpression hostPort(QStringLiteral("^(.+):([0-9]{1,5})$"));
    if (const auto m = hostPort.match(text); m.hasMatch() && !m.captured(1).contains(QLatin1Char(':'))) {
        t.host = m.captured(1);
        t.port = m.captured(2);
    } else if (serviceDefined(text)) {
        t.service = text;
    } else {
        t.host = text;
    }
    return t;
}

// ----- PgResult -----

PgResult::PgResult(pg_result* r) : result_(r, PQclear) {}
int PgResult::rows() const { return result_ ? PQntuples(result_.get()) : 0; }
bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) != 0; }
QString PgResult::text(int row, int column) const {
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}
int64_t PgResult::integer(int row, int column) const { return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10); }
double PgResult::number(int row, int column) const { return std::strtod(PQgetvalue(result_.get(), row, column), nullptr); }
QByteArray PgResult::bytes(int row, int column) const {
    return QByteArray(PQgetvalue(result_.get(), row, column), PQgetlength(result_.get(), row, column));
}

// ----- PgConnection -----

std::shared_ptr<PgConnection> PgConnection::open(const QString& server) {
    std::shared_ptr<PgConnection> pg(new PgConnection());
    pg->server_ = server.trimmed();
    const PgTarget t = pgTargetOf(server);
    std::vector<QByteArray> keys, values;
    auto add = [&](const char* k, const QString& v) {
        keys.emplace_back(k);
        values.push_back(v.toUtf8());
    };
    if (!t.service.isEmpty()) add("service", t.service);
    if (!t.host.isEmpty()) add("host", t.host);
    if (!t.port.isEmpty()) add("port", t.port);
    if (t.service.isEmpty() && qEnvironmentVariableIsEmpty("PGDATABASE") && qEnvironmentVariableIsEmpty("PGSERVICE"))
        add("dbname", QStringLiteral("vantrel"));
    if (qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT")) add("connect_timeout", QStringLiteral("10"));
    add("application_name", QStringLiteral("vantrel"));
    add("client_encoding", QStringLiteral("UTF8"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    pg->conn_ = PQconnectdbParams(k.data(), v.data(), 0);
    if (!pg->conn_ || PQstatus(pg->conn_) != CONNECTION_OK) pg->raiseUnreachable();
    PQclear(PQexec(pg->conn_, "SET client_min_messages = warning"));
    return pg;
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

QString PgConnection::reason() const {
    if (!conn_) return QStringLiteral("out of memory");
    const QString r = oneLine(PQerrorMessage(conn_));
    return r.isEmpty() ? QStringLiteral("the connection was refused") : r;
}

void PgConnection::raiseUnreachable() const {
    raiseError(kErrUnreachable, QStringLiteral("The OLAP server '%1' cannot be reached: %2").arg(server_, reason()), olapErrorSource());
}

void PgConnection::ensureConnected() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) raiseUnreachable();
    PQclear(PQexec(conn_, "SET client_min_messages = warning"));
}

void PgConnection::raiseFailure(const QString& context, pg_result* result) const {
    if (PQstatus(conn_) != CONNECTION_OK) {
        if (result) PQclear(result);
        raiseUnreachable();
    }
    QString why = result ? oneLine(PQresultErrorMessage(result)) : reason();
    if (result) PQclear(result);
    if (why.startsWith(QLatin1String("ERROR:"))) why = why.mid(6).trimmed();
    raiseOlap(context + QStringLiteral(": ") + why);
}

PgResult PgConnection::exec(const QByteArray& sql, const QStringList& params, const QString& context) {
    ensureConnected();
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    texts.reserve(params.size());
    for (const QString& p : params) {
        texts.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
    }
    pg_result* r = PQexecParams(conn_, sql.constData(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                nullptr, 0);
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) raiseFailure(context, r);
    return PgResult(r);
}

PgResult PgConnection::execBinary(const QByteArray& sql, const QStringList& params, const QByteArray& binary,
                                  const QString& context) {
    ensureConnected();
    std::vector<QByteArray> texts;
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    texts.reserve(params.size());
    for (const QString& p : params) {
        texts.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
        lengths.push_back(0);
        formats.push_back(0);
    }
    values.push_back(binary.constData());
    lengths.push_back(static_cast<int>(binary.size()));
    formats.push_back(1);
    pg_result* r = PQexecParams(conn_, sql.constData(), static_cast<int>(values.size()), nullptr, values.data(),
                                lengths.data(), formats.data(), 0);
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) raiseFailure(context, r);
    return PgResult(r);
}

void PgConnection::copyIn(const QByteArray& copySql, const QByteArray& data, const QString& context) {
    copyInStart(copySql, context);
    copyInPut(data, context);
    copyInFinish(context);
}

void PgConnection::copyInStart(const QByteArray& copySql, const QString& context) {
    ensureConnected();
    pg_result* r = PQexec(conn_, copySql.constData());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN) raiseFailure(context, r);
    PQclear(r);
}

void PgConnection::copyInPut(const QByteArray& data, const QString& context) {
    // Blocks of a few pages: libpq moves what a send leaves in its buffer to the front.
    constexpr qsizetype kBlock = 1 << 15;
    for (qsizetype at = 0; at < data.size(); at += kBlock) {
        const int n = static_cast<int>(std::min(kBlock, data.size() - at));
        if (PQputCopyData(conn_, data.constData() + at, n) != 1) raiseFailure(context, nullptr);
    }
}

void PgConnection::copyInFinish(const QString& context) {
    if (PQputCopyEnd(conn_, nullptr) != 1) raiseFailure(context, nullptr);
    while (pg_result* r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            // Drain what is left before raising.
            while (pg_result* rest = PQgetResult(conn_)) PQclear(rest);
            raiseFailure(context, r);
        }
        PQclear(r);
    }
}

QByteArray PgConnection::identifier(const QString& name) const {
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(conn_, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted) raiseOlap(QStringLiteral("The name '%1' cannot be used on the OLAP server: %2").arg(name, reason()));
    QByteArray out(quoted);
    PQfreemem(quoted);
    return out;
}

}  // namespace vt::olap
