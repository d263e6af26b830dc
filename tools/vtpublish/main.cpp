// vtpublish: puts built cubes on an OLAP server, lists and removes them (publish_command.h).

#include "tools/vtpublish/publish_command.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const int code = vt::publish::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
