// Loading and saving cubes and single dimensions through the cube archive, and building a cube from
// an OLAP server or local cube file. Neither is part of this build yet: each operation refuses with
// a clear error to its caller and changes nothing.

#include "model/model_private.h"

namespace vt {

namespace {

[[noreturn]] void notAvailable(const QString& what) {
    raiseError(err::NotSupported, what + QStringLiteral(" is not available in this version of the cube model"),
               QStringLiteral("VtSupport"));
}

}  // namespace

void Cube::load(const QString& FileName, bool showProgress) { notAvailable(QStringLiteral("Loading a cube archive")); }

void Cube::quickLoad(const QString& FileName, bool showProgress) {
    notAvailable(QStringLiteral("Loading a cube archive"));
}

void Cube::Save(const QString& FileName, bool showProgress) { notAvailable(QStringLiteral("Saving a cube archive")); }

void Cube::loadFromCube(bool useDialog, const QString& serverName, const QString& provider, const QString& catalogName,
                        const QString& cubeName) {
    notAvailable(QStringLiteral("Building a cube from an OLAP server or local cube file"));
}

void Dimension::Save(const QString& FileName, bool showProgress) {
    notAvailable(QStringLiteral("Saving a dimension archive"));
}

void Dimension::load(const QString& FileName, bool showProgress) {
    notAvailable(QStringLiteral("Loading a dimension archive"));
}

}  // namespace vt
