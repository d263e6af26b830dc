#include "olap/ado_connection.h"

#include "olap/connection_string.h"
#include "olap/cube_builder.h"
#include "olap/data_source.h"
#include "olap/olap_error.h"
#include "registry/registry.h"
#include "runtime/files.h"

namespace vt::olap {

bool isOurProvider(const QString& name) {
    for (const char* ours : {"MSOLAP", "MSOLAP.1", "MSOLAP.2"})
        if (name.trimmed().compare(QLatin1String(ours), Qt::CaseInsensitive) == 0) return true;
    return false;
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, int options) {
    if (cube_) raiseOlap(QStringLiteral("The connection is already open"));
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QString provider = cs.value(QStringLiteral("PROVIDER"));
    if (!isOurProvider(provider)) raiseOlap(QStringLiteral("Provider %1 is not installed").arg(provider));

    QString target = cs.value(QStringLiteral("DATA SOURCE"));
    if (target.isEmpty()) target = cs.value(QStringLiteral("LOCATION"));
    if (target.isEmpty()) raiseOlap(QStringLiteral("The connection string names no cube file (DATA SOURCE)"));
    const QString path = resolvePath(target);

    std::shared_ptr<const CubeData> cube;
    if (cs.contains(QStringLiteral("CREATECUBE"))) {
        if (!cs.contains(QStringLiteral("INSERTINTO")))
            raiseOlap(QStringLiteral("The connection string has CREATECUBE but no INSERTINTO"));
        if (isHeld(path)) raiseOlap(QStringLiteral("The cube file %1 is in use by another process").arg(path));
        BuildRequest request;
        request.cubePath = path;
        request.factDatabase = resolvePath(dataSourceDatabase(cs.value(QStringLiteral("SOURCE_DSN"))));
        request.createCube = cs.value(QStringLiteral("CREATECUBE"));
        request.insertInto = cs.value(QStringLiteral("INSERTINTO"));
        request.userName = reg::logonName();
        cube = buildCube(request);
    } else {
        cube = CubeData::load(path);
    }
    hold_ = FileHold(path);
    cube_ = std::move(cube);
    path_ = path;
    userId_ = cs.contains(QStringLiteral("USER ID")) ? cs.value(QStringLiteral("USER ID")) : userId;
}

void Connection::Close() {
    cube_.reset();
    path_.clear();
    hold_.release();
}

}  // namespace vt::olap
