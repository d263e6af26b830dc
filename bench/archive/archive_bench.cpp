// Saves a cube (see bench/model/member_cube.h, every member with a caption of its own) of
// 10,000, 200,000 and 1,000,000 members to a cube archive and loads it into a new cube, and in
// the same run reads the same bytes raw, in blocks of 64 KiB through one buffer, and writes them
// raw to a file in one go:
// - load speed as a share of the raw read speed (goal: at least 0.1); the raw read of the whole
//   file into memory is shown too, as a reader that keeps the bytes has them (memory taken afresh
//   costs the same there as it costs the model);
// - save speed as a share of the raw write speed (goal: at least 0.1); a save writes beside its
//   target, flushes to the disk and renames, so a raw write that does the same is shown too;
// - memory per member at the peak of a load into a fresh process, and of a save of the loaded
//   cube after it (goal: at most 400 bytes): the process's peak resident size less what it held
//   before the load, divided by the members;
// - how the times grow from 10,000 to 200,000 members (linear about 18) and to 1,000,000 (5.00);
// - beside the load, what making the members alone takes in the same run: for each a new member
//   with a name and a caption of the archive's lengths, as a load makes them, without reading.
//
// Times are the processor time of the process (the kernel's work on the files included). Each
// round saves, loads, reads raw and writes raw in turns, so that the two sides of a ratio meet the
// machine in the same state; a ratio is the median of the rounds' ratios (seven rounds, three at
// 1,000,000), and the times shown are the medians of their rounds too.
//
//   archive_bench                          the figures
//   archive_bench --quick                  12,000, 14,000 and 20,000 members, one round (bench/quick.h)
//   archive_bench --peak <file> <members>  (the child process that measures the memory)

#include "bench/model/member_cube.h"
#include "bench/quick.h"
#include "model/archive.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace vt;

constexpr qint64 kBlock = 64 * 1024;

struct Figures {
    int members = 0;
    qint64 bytes = 0;
    // One figure per round.
    std::vector<double> save, load, rawWrite, rawSafeWrite, rawRead, rawReadAll, make;
    double peakLoad = 0, peakSave = 0, held = 0;  // bytes per member
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The median over the rounds of one figure's share of another's, both of the same round.
double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return median(r);
}

int failures = 0;

// The bytes in `data` written to `path` in one go; with `safe`, into a file beside it that is
// flushed to the disk and renamed over it, as a save does.
void writeRaw(const QString& path, const QByteArray& data, bool safe) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray file = safe ? target + ".part" : target;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        ++failures;
        return;
    }
    for (qint64 at = 0; at < data.size();) {  // one write, unless the system takes less at once
        const ssize_t n = ::write(fd, data.constData() + at, static_cast<size_t>(data.size() - at));
        if (n <= 0) {
            ++failures;
            break;
        }
        at += n;
    }
    if (safe && ::fsync(fd) != 0) ++failures;
    ::close(fd);
    if (safe && ::rename(file.constData(), target.constData()) != 0) ++failures;
}

// What the last round freed (a loaded model of a million members, the bytes of its archive) is
// given back to the system before the next figure is taken: the C library hands back the freed top
// of its heap at the next free that reaches it, which would otherwise fall in whichever timed save,
// load or write frees a block first, and charge it tens of milliseconds that belong to the round
// before.
void settleHeap() { ::malloc_trim(0); }

// Reads `path` in blocks through one buffer; answers the number of bytes read.
qint64 readRaw(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return -1;
    static char buffer[kBlock];
    qint64 total = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) total += n;
    ::close(fd);
    return total;
}

// Reads `path` whole into memory taken for it; answers the number of bytes read.
qint64 readRawIntoMemory(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return -1;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    const std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
    qint64 total = 0;
    for (ssize_t n; total < size && (n = ::read(fd, bytes.get() + total, static_cast<size_t>(std::min<qint64>(kBlock, size - total)))) > 0;)
        total += n;
    ::close(fd);
    return total;
}

// New members with a name and a caption each, in fresh strings as a load makes them.
void measureMaking(Figures& f) {
    std::vector<MemberRef> made;
    made.reserve(static_cast<size_t>(f.members));
    const double start = bench::processSeconds();
    for (int i = 0; i < f.members; ++i) {
        auto m = std::make_shared<Member>();
        const QString name = QStringLiteral("T1-2-3-4_%1").arg(i, 5, 10, QLatin1Char('0'));
        m->setName(name);
        m->setCaption(name + QStringLiteral(" caption"));
        made.push_back(std::move(m));
    }
    f.make.push_back(bench::processSeconds() - start);
}

void measureTimes(Figures& f, const CubeRef& cube, const QString& folder) {
    const QString archive = folder + QStringLiteral("/bench.vtc");
    const QString raw = folder + QStringLiteral("/bench.raw");
    QFile::remove(archive);
    double start = bench::processSeconds();
    cube->Save(archive, false);
    f.save.push_back(bench::processSeconds() - start);
    f.bytes = QFileInfo(archive).size();

    auto read = std::make_shared<Cube>();
    start = bench::processSeconds();
    read->load(archive, false);
    f.load.push_back(bench::processSeconds() - start);
    if (read->memberCount() != f.members) {
        ++failures;
        std::printf("the loaded cube has %d members, not %d\n", read->memberCount(), f.members);
    }
    read.reset();
    settleHeap();
    measureMaking(f);

    start = bench::processSeconds();
    const qint64 got = readRaw(archive);
    f.rawRead.push_back(bench::processSeconds() - start);
    start = bench::processSeconds();
    const qint64 gotAll = readRawIntoMemory(archive);
    f.rawReadAll.push_back(bench::processSeconds() - start);
    if (got != f.bytes || gotAll != f.bytes) {
        ++failures;
        std::printf("read %lld and %lld raw bytes of %lld\n", static_cast<long long>(got), static_cast<long long>(gotAll),
                    static_cast<long long>(f.bytes));
    }

    QByteArray bytes;
    {
        QFile in(archive);
        if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
    }
    QFile::remove(raw);
    start = bench::processSeconds();
    writeRaw(raw, bytes, false);
    f.rawWrite.push_back(bench::processSeconds() - start);
    QFile::remove(raw);
    start = bench::processSeconds();
    writeRaw(raw, bytes, true);
    f.rawSafeWrite.push_back(bench::processSeconds() - start);
    bytes.clear();
    bytes.squeeze();
    settleHeap();
}

// ----- memory -----

// A line of /proc/self/status, in bytes.
double statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted)) return line.mid(wanted.size()).trimmed().split(' ').first().toDouble() * 1024;
    return 0;
}

// Starts the peak resident size afresh at the current size.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// In the child process: loads `file`, then saves the loaded cube beside it, and prints the peaks.
int measurePeakHere(const QString& file, int members) {
    const double before = statusBytes("VmRSS");
    resetPeak();
    auto cube = std::make_shared<Cube>();
    cube->load(file, false);
    const double peakLoad = statusBytes("VmHWM") - before;
    const double held = statusBytes("VmRSS") - before;
    const int loaded = cube->memberCount();
    resetPeak();
    cube->Save(file + QStringLiteral(".again"), false);
    const double peakSave = statusBytes("VmHWM") - before;
    QFile::remove(file + QStringLiteral(".again"));
    std::printf("%d %.0f %.0f %.0f\n", loaded, peakLoad / members, held / members, peakSave / members);
    return loaded == members ? 0 : 1;
}

void measurePeak(Figures& f, const CubeRef& cube, const QString& folder) {
    const QString archive = folder + QStringLiteral("/peak.vtc");
    cube->Save(archive, false);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak"), archive, QString::number(f.members)});
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || words.size() != 4) {
        ++failures;
        std::printf("the memory of %d members could not be measured\n", f.members);
        return;
    }
    f.peakLoad = words[1].toDouble();
    f.held = words[2].toDouble();
    f.peakSave = words[3].toDouble();
    QFile::remove(archive);
}

double mbPerSecond(qint64 bytes, double seconds) { return bytes / seconds / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--peak") return measurePeakHere(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    const QString folder = QDir::tempPath() + QStringLiteral("/vt-archive-bench-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);

    std::vector<Figures> all;
    for (int members : quick ? std::vector<int>{12000, 14000, 20000} : std::vector<int>{10000, 200000, 1000000}) {
        Figures f;
        f.members = members;
        all.push_back(f);
    }
    {
        std::vector<CubeRef> cubes;
        for (Figures& f : all) {
            bench::MemberCube built = bench::buildCube(bench::planMembers(f.members), true);
            measurePeak(f, built.cube, folder);
            cubes.push_back(built.cube);
        }
        const int rounds = quick ? 1 : 7, hugeRounds = quick ? 1 : 3;
        for (int round = 0; round < rounds; ++round)
            for (size_t i = 0; i < all.size(); ++i)
                if (round < hugeRounds || i + 1 < all.size()) measureTimes(all[i], cubes[i], folder);
    }
    QDir(folder).removeRecursively();

    for (const Figures& f : all) {
        const double save = median(f.save), load = median(f.load), rawRead = median(f.rawRead), rawWrite = median(f.rawWrite);
        std::printf("%7d members, %6.1f MB: load %.3f s (%6.1f MB/s), raw read %.4f s (%7.1f MB/s): %.3f times raw "
                    "(goal at least 0.1); raw read into memory %.4f s: %.3f times\n",
                    f.members, f.bytes / 1e6, load, mbPerSecond(f.bytes, load), rawRead, mbPerSecond(f.bytes, rawRead),
                    medianRatio(f.rawRead, f.load), median(f.rawReadAll), medianRatio(f.rawReadAll, f.load));
        std::printf("                           save %.3f s (%6.1f MB/s), raw write %.4f s (%7.1f MB/s): %.3f times raw "
                    "(goal at least 0.1); raw write beside, flushed and renamed %.4f s: %.3f times\n",
                    save, mbPerSecond(f.bytes, save), rawWrite, mbPerSecond(f.bytes, rawWrite), medianRatio(f.rawWrite, f.save),
                    median(f.rawSafeWrite), medianRatio(f.rawSafeWrite, f.save));
        std::printf("                           making the members alone (a new member, its name and caption): %.3f s, "
                    "%.3f times the raw read\n",
                    median(f.make), medianRatio(f.rawRead, f.make));
        std::printf("                           memory per member: %.0f bytes at the peak of a load, %.0f held after "
                    "it, %.0f at the peak of a save (goal at most 400)\n",
                    f.peakLoad, f.held, f.peakSave);
    }
    for (size_t i = 0; i + 1 < all.size(); ++i)
        std::printf("growth from %d to %d members: save %.2f times, load %.2f times (linear %.2f)\n", all[i].members,
                    all[i + 1].members, median(all[i + 1].save) / median(all[i].save), median(all[i + 1].load) / median(all[i].load),
                    double(all[i + 1].members) / all[i].members);
    bench::Check check;
    for (const Figures& f : all) {
        for (const std::vector<double>* seconds : {&f.save, &f.load, &f.rawWrite, &f.rawSafeWrite, &f.rawRead, &f.rawReadAll, &f.make})
            check.figure("seconds", median(*seconds));
        check.figure("bytes of the archive", double(f.bytes));
    }
    return failures == 0 ? check.exitCode() : 1;
}
