/*
 * Adds up the five list counts, so repeated entries count too.
 */
#include "cube_mismatches.h"

namespace vt {

bool cubeMismatches::anyErrors() const {
    return members_.count() + dimensions_.count() + levels_.count() + hierarchies_.count() + others_.count() != 0;
}

}  // namespace vt
