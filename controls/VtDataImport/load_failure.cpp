/*
 * Picks out the database errors the user can put right and words the messages for them and for a
 * failed error log.
 */
#include "load_failure.h"

#include "dao/dao_errors.h"

namespace vt::dataimport {

// The file load throws other errors on unless its error log failed, so a number added here also
// needs its own text below.
bool isStorageFailure(const VtError& e) { return e.number() == dao::daoerr::Locked || e.number() == dao::daoerr::DiskError; }

// Any error other than a lock gets the disk text, so callers must have checked isStorageFailure
// first.
QString storageFailureText(const VtError& e, const QString& factPath) {
    if (e.number() == dao::daoerr::Locked)
        return QStringLiteral("Another process has the fact database of this cube locked :  \r\r") + factPath +
               QStringLiteral("\r\rNothing has been loaded. Please run the data load again when the other process has finished.");
    return QStringLiteral("The disk is full or cannot be written. The data could not be saved in the fact database of this cube :  \r\r") +
           factPath + QStringLiteral("\r\rNothing has been loaded. Please make room on the disk and run the data load again.");
}

QString logFailureText(const QString& logPath) {
    return QStringLiteral("The error log file cannot be written :  \r\r") + logPath +
           QStringLiteral("\r\rNothing has been loaded. Please make room on the disk or select another error log file, and run "
                          "the data load again.");
}

}  // namespace vt::dataimport
