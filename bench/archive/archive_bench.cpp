// Saves a cube of N members to a cube archive and loads it again, for N = 100,000 and 200,000, and
// in the same run writes the same number of bytes to a file and reads them back raw. Reports the
// archive's speed as a share of the raw speed (goal: at least half) and how the archive's times
// grow from the first size to the second (linear: 2.00).
//
// The cube: one dimension whose hierarchy has five levels: 10 top members, ten children each down
// to the fourth level, the rest spread over the fifth. Times are the process's processor time, the
// best of five rounds, so that other work on the machine weighs little.

#include "model/archive.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

vt::CubeRef buildCube(int total) {
    using namespace vt;
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Bench"));
    auto dim = std::make_shared<Dimension>();
    dim->setName(QStringLiteral("Product"));
    cube->addDimension(dim);
    auto h = std::make_shared<Hierarchy>();
    h->setName(QStringLiteral("Product"));
    dim->addHierarchy(h);
    std::vector<LevelRef> levels;
    for (int i = 1; i <= 5; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("Level %1").arg(i));
        h->addLevel(l);
        levels.push_back(l);
    }
    int made = 0;
    auto make = [&](const QString& name, const MemberRef& parent) {
        auto m = std::make_shared<Member>();
        m->setName(name);
        m->setCaption(name + QStringLiteral(" caption"));
        if (parent)
            m->setParent(parent);
        else
            levels[0]->addMember(m);
        ++made;
        return m;
    };
    std::vector<MemberRef> previous;
    for (int i = 0; i < 10; ++i) previous.push_back(make(QStringLiteral("T%1").arg(i), nullptr));
    for (int depth = 2; depth <= 4; ++depth) {
        std::vector<MemberRef> next;
        for (const auto& p : previous)
            for (int i = 0; i < 10; ++i) next.push_back(make(p->name() + QStringLiteral("-%1").arg(i), p));
        previous = std::move(next);
    }
    for (int i = 0; made < total; ++i) {
        const MemberRef& p = previous[i % previous.size()];
        make(p->name() + QStringLiteral("_%1").arg(i), p);
    }
    return cube;
}

struct Figures {
    int members = 0;
    qint64 bytes = 0;
    double save = 1e9, load = 1e9, rawWrite = 1e9, rawRead = 1e9;
    double recordsWrite = 1e9, recordsRead = 1e9;
};

// The values of one member's record, written or read through the archive without a model.
struct MemberValues {
    QString name = QStringLiteral("T1-2-3-4_12345"), caption = QStringLiteral("T1-2-3-4_12345 caption"), empty,
            format = QStringLiteral("#.#"), parent = QStringLiteral("[Product].[T1].[T1-2].[T1-2-3].[T1-2-3-4]");
    bool no = false, yes = true;
    int32_t function = 1, numeric = 10, order = 0, none = 0;

    void serialize(vt::CArchive& ar) {
        ar.Serialize(name);
        ar.Serialize(caption);
        ar.Serialize(no);
        ar.Serialize(no);
        ar.Serialize(function);
        ar.Serialize(numeric);
        ar.Serialize(empty);
        ar.Serialize(format);
        for (int k = 0; k < 4; ++k) ar.Serialize(empty);
        ar.Serialize(order);
        ar.Serialize(yes);
        ar.Serialize(parent);
        ar.Serialize(none);
        ar.Serialize(none);
    }
};

void measure(Figures& f, const vt::CubeRef& cube, const QString& folder) {
    const QString archive = folder + QStringLiteral("/bench.vtc");
    const QString raw = folder + QStringLiteral("/bench.raw");
    QFile::remove(archive);
    double start = cpuSeconds();
    cube->Save(archive, false);
    f.save = std::min(f.save, cpuSeconds() - start);
    f.bytes = QFileInfo(archive).size();

    auto read = std::make_shared<vt::Cube>();
    start = cpuSeconds();
    read->load(archive, false);
    f.load = std::min(f.load, cpuSeconds() - start);
    if (read->memberCount() != f.members) std::printf("the loaded cube has %d members, not %d\n", read->memberCount(), f.members);

    // The same number of bytes, written and read raw in blocks of 64 KiB.
    const QByteArray block(64 * 1024, 'x');
    QFile::remove(raw);
    start = cpuSeconds();
    {
        QFile out(raw);
        out.open(QIODevice::WriteOnly);
        for (qint64 left = f.bytes; left > 0; left -= block.size()) out.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    f.rawWrite = std::min(f.rawWrite, cpuSeconds() - start);
    start = cpuSeconds();
    qint64 got = 0;
    {
        QFile in(raw);
        in.open(QIODevice::ReadOnly);
        QByteArray all = in.readAll();
        got = all.size();
    }
    f.rawRead = std::min(f.rawRead, cpuSeconds() - start);

    // The archive's records alone: a member's values as many times as there are members.
    start = cpuSeconds();
    {
        vt::CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(raw, true);
        MemberValues values;
        for (int i = 0; i < f.members; ++i) values.serialize(ar);
        ar.CloseArchive();
    }
    f.recordsWrite = std::min(f.recordsWrite, cpuSeconds() - start);
    start = cpuSeconds();
    {
        vt::CArchive ar;
        ar.OpenArchive(raw, false);
        MemberValues values;
        for (int i = 0; i < f.members; ++i) values.serialize(ar);
    }
    f.recordsRead = std::min(f.recordsRead, cpuSeconds() - start);
    if (got != f.bytes) std::printf("read %lld raw bytes of %lld\n", static_cast<long long>(got), static_cast<long long>(f.bytes));
}

double mbPerSecond(qint64 bytes, double seconds) { return bytes / seconds / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QDir::tempPath() + QStringLiteral("/vt-archive-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);

    Figures small, large;
    small.members = 100000;
    large.members = 200000;
    const vt::CubeRef smallCube = buildCube(small.members);
    const vt::CubeRef largeCube = buildCube(large.members);
    for (int round = 0; round < 5; ++round) {
        measure(small, smallCube, folder);
        measure(large, largeCube, folder);
    }
    QDir(folder).removeRecursively();

    for (const Figures& f : {small, large}) {
        std::printf("%6d members, %5.1f MB: save %.3f s (%6.1f MB/s), load %.3f s (%6.1f MB/s); raw write %.4f s (%7.1f MB/s), "
                    "raw read %.4f s (%7.1f MB/s)\n",
                    f.members, f.bytes / 1e6, f.save, mbPerSecond(f.bytes, f.save), f.load, mbPerSecond(f.bytes, f.load),
                    f.rawWrite, mbPerSecond(f.bytes, f.rawWrite), f.rawRead, mbPerSecond(f.bytes, f.rawRead));
        std::printf("        archive speed as a share of raw: save %.3f, load %.3f, both %.3f (goal: at least 0.5)\n",
                    f.rawWrite / f.save, f.rawRead / f.load, (f.rawWrite + f.rawRead) / (f.save + f.load));
        std::printf("        the records alone, without building or walking the model: write %.3f s, read %.3f s\n",
                    f.recordsWrite, f.recordsRead);
    }
    std::printf("growth from %d to %d members: save %.2f times, load %.2f times (linear: 2.00)\n", small.members,
                large.members, large.save / small.save, large.load / small.load);
    return 0;
}
