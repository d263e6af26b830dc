#pragma once
// Store pointer files: a store item of type 3 to 6 (data entry views, reports, pivot tables,
// briefing books) whose first line is the full path of the real workbook or briefing book, followed
// by CR LF. Readers read line 1 and ignore the rest.

#include "sheet/fwd.h"

#include <QString>
#include <cstdint>

namespace vt::vtmain {

// The path a pointer file names (its first line); the file is deleted afterwards. An empty file
// raises error 62.
QString readStorePointer(const QString& pointerFile);

// The item type under which a workbook of the system is filed: the first worksheet, in workbook
// order, named "Data Entry Details" (3), ending in "Connection" (4) or named "Vantrel Pivot" (5);
// 0 when none is.
int32_t pointerTypeOfWorkbook(const sheet::WorkbookRef& workbook);

// The item name of a workbook: its file name without the last extension.
QString pointerItemName(const QString& workbookName);

// True when another user holds the cube's local cube file (the store's folder, the cube's name and
// ".cub") open; tells the user so. A cube without a local cube file is never held.
bool checkIfCubeIsOpen(const QString& app, const QString& cubeName);

// The question asked when a pointer names a file that no longer exists; True when the user
// answers Yes (delete the item).
bool askDeleteMissingItem(const QString& path);

// Whether a cube name can name its local cube file; tells the user when it cannot.
bool cubeNameUsable(const QString& cubeName);

}  // namespace vt::vtmain
