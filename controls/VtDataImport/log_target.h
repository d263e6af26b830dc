#pragma once
// Where an error log is really written, and whether a load may append to it. The file layer finds
// folders and files without regard to letter case, works out "." and "..", drops a trailing
// separator and follows links; the decision is made on the file it will really open, so that no
// spelling of a path reaches another file than the one judged.
//
//   const LogTarget t = logTarget(path, storeFolder);
//   if (!t.canBeMade) ...             // no folder for it, or a folder by that name
//   else if (t.applicationFile) ...   // never appended to
//   else if (t.inputFile) ...         // nor is the file being loaded
//   else if (!t.inside) ...           // written only where the user chose it

#include <QString>

namespace vt::dataimport {

struct LogTarget {
    // The file the file layer opens, every link followed (a dangling one to the file it would
    // make); empty when the path names nothing a file could be made at.
    QString path;
    bool canBeMade = false;  // its folder exists and it names no folder
    // Inside the application folder, judged on the real paths of both.
    bool inside = false;
    // A file the application keeps (store, cube files, fact databases, workbooks, profiles,
    // backups, and the journals of its databases), by its kind or by its content.
    bool applicationFile = false;
    // The file being loaded, reached by whatever spelling or link: a log appended to it would grow
    // it while it is read.
    bool inputFile = false;
};

LogTarget logTarget(const QString& path, const QString& applicationFolder, const QString& inputFile = QString());

// The file the file layer opens for the path, links followed; empty when there is none.
QString writtenPath(const QString& path);

// Whether an existing or new file is one the application keeps: the extensions of the files it
// makes, or, whatever its name, an existing file that is not text (a database, an archive or a
// workbook holds bytes no log line does).
bool isApplicationFile(const QString& realPath);

}  // namespace vt::dataimport
