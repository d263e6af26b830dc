#include "load_failure.h"

#include "dao/dao_errors.h"

namespace vt::dataimport {

bool isStorageFailure(const VtError& e) { return e.number() == dao::daoerr::Locked || e.number() == dao::daoerr::DiskError; }

QString storageFailureText(const VtError& e, const QString& factPath) {
    if (e.number() == dao::daoerr::Locked)
        return QStringLiteral("Another process has the fact database of this cube locked. Nothing has been loaded; please run "
                              "the data load again when the other process has finished :  \r\r") +
               factPath;
    return QStringLiteral("The fact database of this cube could not be written because the disk is full or cannot be "
                          "written. Nothing has been loaded; please make room on the disk and run the data load again :  \r\r") +
           factPath;
}

}  // namespace vt::dataimport
