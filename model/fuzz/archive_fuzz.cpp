// Fuzz target of the cube archive reader: each input is a whole archive file. Loading it as a cube
// and as a dimension archive must either work or end with the archive's error; anything else (a
// crash, a sanitizer report, another exception, a failure reported through the error trap, a cube
// left half read) stops the fuzzer. An archive that loads must save and load again.
//
//   build-fuzz/model/archive_fuzz -max_total_time=300 corpus-dir model/fuzz/seeds
//
// Inputs that find a fault belong in model/tests/archive_regressions, which the tests read.

#include "model/cube.h"
#include "model/dimension.h"
#include "model/model_library.h"
#include "runtime/deliverable.h"
#include "runtime/error.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QString g_input;
QString g_resaved;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "archive fuzz: %s\n", what);
    std::abort();
}

void writeInput(const uint8_t* data, size_t size) {
    QFile f(g_input);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fault("cannot write the input file");
    f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

int traps() { return vt::model::deliverable().trapCount(); }

// Reading an archive asks the person nothing: any question is a fault.
class NoQuestions : public vt::ui::Prompter {
public:
    int messageBox(const QString&, int, const QString&) override { fault("reading an archive showed a message"); }
    QString inputBox(const QString&, const QString&, const QString&) override { fault("reading an archive asked for input"); }
    std::optional<QString> fileDialog(const vt::ui::FileRequest&) override { fault("reading an archive asked for a file"); }
    QString popupMenu(const QList<vt::ui::MenuEntry>&, QWidget*, QPoint) override { fault("reading an archive showed a menu"); }
    void runModal(vt::ui::Form&) override { fault("reading an archive showed a window"); }
};

void loadCube() {
    auto cube = std::make_shared<vt::Cube>();
    cube->setName("Before");
    const int before = traps();
    try {
        cube->load(g_input, false);
    } catch (const vt::VtError&) {
        if (traps() != before) fault("a refused cube archive went through the error trap");
        if (cube->dimensionCount() != 0 || !cube->name().isEmpty()) fault("a refused cube archive left a cube half read");
        return;
    }
    if (traps() != before) fault("a cube archive was loaded through the error trap");
    cube->Save(g_resaved, false);
    auto again = std::make_shared<vt::Cube>();
    again->load(g_resaved, false);
    if (again->memberCount() != cube->memberCount()) fault("a saved cube read back with other members");
    cube->clear();
    again->clear();
    if (cube->dimensionCount() != 0 || again->dimensionCount() != 0) fault("a loaded cube could not be cleared");
    if (traps() != before) fault("a loaded cube failed through the error trap");
}

void loadDimension() {
    auto cube = std::make_shared<vt::Cube>();
    auto d = std::make_shared<vt::Dimension>();
    d->setName("Before");
    cube->addDimension(d);
    const int before = traps();
    try {
        d->load(g_input, false);
    } catch (const vt::VtError&) {
        if (traps() != before) fault("a refused dimension archive went through the error trap");
        if (d->hierarchyCount() != 0 || d->name() != "Before") fault("a refused dimension archive changed the dimension");
        return;
    }
    cube->clear();
    if (cube->dimensionCount() != 0) fault("a loaded dimension could not be deleted");
    if (traps() != before) fault("a dimension archive was loaded through the error trap");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    static QApplication app(*argc, *argv);
    static NoQuestions noQuestions;
    vt::ui::setPrompter(&noQuestions);
    const QString folder = QDir::tempPath() + QStringLiteral("/vt-archive-fuzz-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(folder);
    g_input = folder + QStringLiteral("/input.vtc");
    g_resaved = folder + QStringLiteral("/resaved.vtc");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeInput(data, size);
    loadCube();
    loadDimension();
    return 0;
}
