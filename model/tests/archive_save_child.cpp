// Helper program of the archive tests: builds a cube of many members and saves it to the path it
// is given again and again, printing "saving N" before each save and "saved N" after it, until it
// is killed.

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto cube = std::make_shared<vt::Cube>();
    cube->setName(QStringLiteral("Big"));
    auto d = std::make_shared<vt::Dimension>();
    d->setName(QStringLiteral("Products"));
    cube->addDimension(d);
    auto h = std::make_shared<vt::Hierarchy>();
    h->setName(QStringLiteral("Products"));
    d->addHierarchy(h);
    auto l = std::make_shared<vt::level>();
    l->setName(QStringLiteral("Product"));
    h->addLevel(l);
    for (int i = 0; i < 20000; ++i) {
        auto m = std::make_shared<vt::Member>();
        m->setName(QStringLiteral("Product number %1 with a long name").arg(i));
        l->addMember(m);
    }
    for (int n = 1;; ++n) {
        std::printf("saving %d\n", n);
        std::fflush(stdout);
        cube->Save(path, false);
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
