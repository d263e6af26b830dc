#pragma once
// An opened cube saved under a new name takes its data along, whether the cube editor's Build Cube
// or the cube wizard's Finish saves it: its fact database moves to the new name (one already there
// is never overwritten, and the old one then stays), its old local cube file and its old store item
// go. The caller then builds the cube file under the new name from the moved data.
//
//   if (carryOverRenamedCube(storePath, "Sales", "Sales 2024")) ... build "Sales 2024.CUB" ...

#include <QString>
#include <QStringList>

namespace vt {

// The files of the old name in the store's folder that a carry-over would move or delete.
QStringList renamedCubeFiles(const QString& storePath, const QString& oldName);

// Carries the cube's data over from the old name to the new one as above; nothing when the names
// differ only in letter case (the files are found whatever their case). Whether anything of the
// old name was moved or deleted. Raises the file layer's error when a file cannot be moved or
// deleted (one that is in use): the callers check renamedCubeFiles with fileUse first.
bool carryOverRenamedCube(const QString& storePath, const QString& oldName, const QString& newName);

}  // namespace vt
