// Building a cube from an OLAP server or local cube file. Not part of this build yet: the operation
// refuses with a clear error to its caller and changes nothing.

#include "model/model_private.h"

namespace vt {

namespace {

[[noreturn]] void notAvailable(const QString& what) {
    raiseError(err::NotSupported, what + QStringLiteral(" is not available in this version of the cube model"),
               QStringLiteral("VtSupport"));
}

}  // namespace

void Cube::loadFromCube(bool useDialog, const QString& serverName, const QString& provider, const QString& catalogName,
                        const QString& cubeName) {
    notAvailable(QStringLiteral("Building a cube from an OLAP server or local cube file"));
}

}  // namespace vt
