/*
 * Opens the cube file on a connection of its own and places one member each of measures, product
 * and region, so the result has a single cell to read.
 */
#include "cube_probe.h"

#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"

namespace vt::dataimport::test {

std::optional<double> cubeValue(const QString& cubPath, const QString& measure, const QString& product,
                                const QString& region) {
    olap::KConnection cn;
    cn.openLocalCube(cn.providers().item(1)->name(), cubPath);
    const olap::KSessionRef s = cn.catalogs().item(0)->cubes().item(0)->session();
    olap::KCommand cmd;
    cmd.setSession(s);
    auto set = [&](const QString& u) {
        auto ms = s->newMemberSet();
        ms->add(s->memberByName(u));
        return ms;
    };
    cmd.moveDimension(QStringLiteral("[Measures]"), 1, 0, set(QStringLiteral("[Measures].[") + measure + u']'));
    cmd.moveDimension(QStringLiteral("[Product]"), 2, 0, set(QStringLiteral("[Product].[") + product + u']'));
    cmd.moveDimension(QStringLiteral("[Region]"), 0, 0, set(QStringLiteral("[Region].[") + region + u']'));
    cmd.prepare();
    // Starts at -1 so that a status never filled in counts as empty.
    int status = -1;
    Variant v;
    cmd.result()->cells().getValue(0, 0, status, v);
    // Nothing is returned for a status other than 0, which keeps an empty cell apart from a stored
    // 0.0.
    if (status != 0 || v.isNull() || v.isEmpty()) return std::nullopt;
    return v.toDouble();
}

}  // namespace vt::dataimport::test
