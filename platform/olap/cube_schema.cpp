/*
 * Looks up dimensions and measures of a cube definition by a linear scan that ignores case, so the
 * first of several equal names is the one found.
 */
#include "olap/cube_schema.h"

namespace vt::olap {

int CubeDef::dimensionIndex(const QString& name) const {
    for (size_t i = 0; i < dimensions.size(); ++i)
        if (dimensions[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

int CubeDef::measureIndex(const QString& name) const {
    for (size_t i = 0; i < measures.size(); ++i)
        if (measures[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

}  // namespace vt::olap
