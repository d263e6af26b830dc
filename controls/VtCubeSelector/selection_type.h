#pragma once
// Where the cube chosen in the cube selector comes from (eSelectionType). The selector's tab for a
// type is always the type's value minus 1.
//
// Header only: hosts that read the selector's selectionType need not link it.

#include <cstdint>

namespace vt {

enum eSelectionType : int32_t {
    SELECTION_TYPE_SERVER = 4,             // a cube of an OLAP server (tab 3)
    SELECTION_TYPE_VT_CUBE = 1,            // a cube of the application store (tab 0)
    SELECTION_TYPE_LOCAL_CUB = 2,          // a local cube file (tab 1)
    SELECTION_TYPE_PUBLISHED_VT_CUBE = 3,  // a published cube (tab 2, which lists nothing)
};

}  // namespace vt
