// The data entry state, its paths and grid colours.

#include "addin/data_entry.h"

#include "addin/data_entry_format.h"
#include "addin/shell_context.h"
#include "runtime/paths.h"
#include "ui/msgbox.h"

#include <QDir>

namespace vt::vtmain {

DataEntryState& dataEntry() { return deliverable().singleton<DataEntryState>(); }

// Fills in only the grid colours and leaves the rest of the state alone, so it can be called again
// on each connection. Both label colours get the same index.
void getDataEntryOptions() {
    DataEntryState& de = dataEntry();
    de.normalColour = 2;
    de.parentColour = 35;
    de.parentDataColour = 43;
    de.calcColour = 15;
    de.changedColour = 40;
    de.changedParentColour = 3;
    de.sliceColour = 5;
    de.labelColour = 36;
    de.labelColour2 = 36;
}

// An empty folder is passed on as empty, since adding the slash would turn it into "/", the root.
// A folder C:\Data becomes C:/Data/.
QString applicationDirectory() {
    const QString folder = parentFolder(shell().storeFile);
    return folder.isEmpty() ? folder : QDir::fromNativeSeparators(folder) + QLatin1Char('/');
}

QString detailsFilePath(const QString& extension) {
    const QString name = deformat::detailsText(dataEntry().detailSheet, deformat::kCubeName);
    // The name is read from a worksheet cell, so it is checked before it becomes part of a path.
    // Callers must stop on the empty result.
    if (!isPlainFileName(name)) {
        ui::MsgBox(QStringLiteral("The cube name of this data entry sheet (%1) cannot be used as a file name.").arg(name),
                   ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                   QStringLiteral("Error"));
        return QString();
    }
    return applicationDirectory() + name + extension;
}

}  // namespace vt::vtmain
