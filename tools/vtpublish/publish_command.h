#pragma once
// The commands of vtpublish, apart from the process: each writes what it reports to `out`, its
// failures to `err`, and answers the exit code (0 done, 1 failed, 2 misused).
//
//   vtpublish publish <application folder or cube file> <cube> <server> <catalog> [--write-enabled] [--wait <s>]
//   vtpublish list <server>
//   vtpublish remove <server> <catalog> <cube> [--with-entries] [--wait <s>]
//   vtpublish grant <server> <catalog> <role> read|write|publish
//   vtpublish revoke <server> <catalog> <role>

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace vt::publish {

int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

// The cube file of a cube: the file itself when given one, else the "<cube>.cub" of the
// application folder (or the folder beside it), found without regard to case; empty when none.
QString cubeFileOf(const QString& applicationOrFile, const QString& cube);

QString usage();

}  // namespace vt::publish
