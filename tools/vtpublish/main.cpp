// vtpublish: puts built cubes on an OLAP server, lists and removes them (publish_command.h).

#include "tools/vtpublish/publish_command.h"

#include <QCoreApplication>
#include <cstdio>
#include <malloc.h>

int main(int argc, char** argv) {
    // Publishing sums and sends the facts on many short-lived threads; with an arena each, glibc
    // would keep what each freed, and the program's memory would grow with the facts' units for
    // nothing. Two arenas cost no time.
    mallopt(M_ARENA_MAX, 2);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    const int code = vt::publish::run(app.arguments().mid(1), out, err);
    out.flush();
    err.flush();
    return code;
}
