// Saving and loading whole cubes and single dimensions: the flags, the progress window, the
// pointer, and what a failed load leaves.

#include "archive_bytes.h"
#include "archive_fixture.h"

#include "model/load_progress.h"
#include "runtime/testing/expect_error.h"
#include "ui/screen.h"
#include "ui/testing/cursor_watch.h"
#include "ui/windows.h"
#include "runtime/replacing_file.h"
#include "ui/testing/desktop_double.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <unistd.h>

namespace vt::modeltest {
namespace {

using testkit::errorNumberOf;
using ArchiveFilesTest = ArchiveTest;

bool progressWindowExists() { return ui::forms(model::deliverable()).has<frmLoadProgress>(); }

TEST_F(ArchiveFilesTest, SaveAndLoadSetTheFlagsTheCallersRelyOn) {
    buildRichCube();
    const QString path = fileNamed("cube.vtc");
    cube->setChangesMade(true);
    cube->Save(path, false);
    EXPECT_FALSE(model::changesMade());
    EXPECT_FALSE(progressWindowExists()) << "no progress window without showProgress";

    auto read = std::make_shared<Cube>();
    read->addAttachment("already.doc");
    read->setFileVersion("1.7");
    read->load(path, false);
    EXPECT_EQ(read->fileVersion(), "1.9");
    EXPECT_FALSE(read->quickLoadFlag());
    EXPECT_FALSE(model::changesMade());
    EXPECT_EQ(read->dimensionCount(), 2);
    // Reading appends the stored attachments to those the cube has.
    ASSERT_EQ(read->attachmentCount(), 3);
    EXPECT_EQ(read->attachmentAt(1), "already.doc");
    EXPECT_EQ(read->attachmentAt(3), "notes.doc");

    // A quick load: the cube's own texts and lists, no dimensions; cells and ranges stay as they were.
    auto quick = std::make_shared<Cube>();
    auto range = std::make_shared<dataRange>();
    range->setTheSheet("Mine");
    quick->setDataRange(range);
    quick->setChangesMade(true);
    quick->quickLoad(path, false);
    EXPECT_TRUE(quick->quickLoadFlag());
    EXPECT_FALSE(model::changesMade());
    EXPECT_EQ(quick->name(), "Sales");
    EXPECT_EQ(quick->lastSaved(), "02/03/2004 05:06:07");
    EXPECT_EQ(quick->keyword("Dimension"), "Region");
    EXPECT_EQ(quick->attachmentCount(), 2);
    EXPECT_EQ(quick->dimensionCount(), 0);
    EXPECT_EQ(quick->calculatedCellCount(), 0);
    ASSERT_EQ(quick->dataRangeCount(), 1);
    EXPECT_EQ(quick->dataRangeAt(1)->theSheet(), "Mine");
    EXPECT_FALSE(quick->usedInEditor());
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveFilesTest, SavingTwiceWithoutChangesWritesTheSameFile) {
    buildRichCube();
    const QByteArray first = saved(cube, "one.vtc");
    EXPECT_EQ(cube->lastSaved(), "02/03/2004 05:06:07") << "saving leaves lastSaved alone";
    EXPECT_EQ(hex(saved(cube, "two.vtc")), hex(first));
    // The member total: Measures 2, Geography 7.
    EXPECT_EQ(hex(first.mid(4, 4)), "02 00 09 00");
    EXPECT_EQ(cube->memberTotal(), 9);
}

TEST_F(ArchiveFilesTest, AnOlderFileSavedAgainHoldsEveryItem) {
    // A 1.7 file has neither lastSaved nor usedInEditor: the cube keeps what it had for them, and
    // saving writes them in a 1.9 file.
    ArchiveBytes b;
    b.raw32(1).int16(0).firstStoring();
    b.text("1.7").text("Old").text("");
    for (int i = 0; i < 12; ++i) b.text("");
    b.text("").text("").text("True").text("");
    b.int32(1).text("").text("").int32(0).int32(0).int32(0);
    b.int32(1).text("Sheet").text("A1:B2");
    cube->setLastSaved("kept");
    cube->setUsedInEditor(true);
    cube->load(writeFile("old.vtc", b.bytes()), false);
    EXPECT_EQ(cube->lastSaved(), "kept");
    EXPECT_TRUE(cube->usedInEditor());
    EXPECT_EQ(cube->dataRangeCount(), 1);

    const QString again = fileNamed("again.vtc");
    cube->Save(again, false);
    auto read = std::make_shared<Cube>();
    read->load(again, false);
    EXPECT_EQ(hex(bytesOf(again).mid(14, 7)), hex(ArchiveBytes().text("1.9").bytes()));
    EXPECT_EQ(read->name(), "Old");
    EXPECT_EQ(read->lastSaved(), "kept");
    EXPECT_TRUE(read->usedInEditor());
    EXPECT_EQ(read->dataRangeAt(1)->theRange(), "A1:B2");
}

TEST_F(ArchiveFilesTest, TheProgressWindowFollowsTheRecordsAndGoesAtTheEnd) {
    Geo g = buildGeography();
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube);
    cell->setName("One");
    cube->addCalculatedCell(cell);
    auto other = std::make_shared<CalculatedCell>();
    other->setTheCube(cube);
    other->setName("Two");
    cube->addCalculatedCell(other);

    // What the records do to the window while progressShown is on.
    {
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(fileNamed("watched.vtc"), true);
        model::setProgressShown(true);
        model::showLoadProgress(3);
        CubeRef self = cube;
        ar.Serialize(self);
        frmLoadProgress& f = model::loadProgress();
        EXPECT_EQ(f.lblInfo->caption(), "Saving Calculations...");
        EXPECT_EQ(f.prgMembers->min(), 1);
        EXPECT_EQ(f.prgMembers->max(), 3);
        EXPECT_EQ(f.prgMembers->value(), 3);
        f.unload();
    }
    {
        // Members move the bar while it is below its maximum; the dimension names the label.
        auto bare = std::make_shared<Cube>();
        auto d = std::make_shared<Dimension>();
        d->setName("Geography");
        bare->addDimension(d);
        CArchive ar;
        ar.setVersionID(1);
        ar.OpenArchive(fileNamed("members.vtc"), true);
        model::showLoadProgress(3);
        ar.Serialize(g.dim);
        frmLoadProgress& f = model::loadProgress();
        EXPECT_EQ(f.lblInfo->caption(), "Saving Geography...");
        EXPECT_EQ(f.prgMembers->value(), 2) << "seven members, maximum 3";
        f.unload();
    }

    // The operations show the window above all others and unload it at their end.
    ui::clearWindowCallLog();
    ui::clearPointerHistory();
    const QString path = fileNamed("cube.vtc");
    cube->Save(path, true);
    EXPECT_TRUE(model::progressShown());
    ASSERT_FALSE(ui::windowCallLog().isEmpty());
    EXPECT_EQ(ui::windowCallLog().first().call, "SetWindowPos");
    EXPECT_EQ(ui::windowCallLog().first().a, ui::HWND_TOPMOST);
    EXPECT_EQ(ui::windowCallLog().first().b, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_FALSE(model::loadProgress().isLoaded());
    ASSERT_GE(ui::pointerHistory().size(), 2);
    EXPECT_EQ(ui::pointerHistory().first().pointer, ui::vbHourglass);
    EXPECT_EQ(ui::pointerHistory().last().pointer, ui::vbDefault);

    auto read = std::make_shared<Cube>();
    read->load(path, true);
    EXPECT_FALSE(model::loadProgress().isLoaded());
    EXPECT_EQ(read->memberCount(), 7);
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveFilesTest, AModelWithoutMembersShowsAMaximumOfOne) {
    model::setProgressShown(true);
    model::showLoadProgress(0);
    EXPECT_EQ(model::loadProgress().prgMembers->max(), 1);
    EXPECT_EQ(model::loadProgress().prgMembers->value(), 0);
    model::closeLoadProgress();
    EXPECT_FALSE(model::loadProgress().isLoaded());
}

// A modal window of the caller that loads a cube with the progress window while it is up.
class frmCaller : public ui::Form {
public:
    explicit frmCaller(ui::FormSet* set) : Form(set, QStringLiteral("frmCaller")) {}
};

TEST_F(ArchiveFilesTest, ALoadUnderAModalWindowFollowsItsProgressUnseen) {
    buildGeography();
    const QString path = fileNamed("cube.vtc");
    cube->Save(path, false);
    ui::FormSet callers(QStringLiteral("Caller"));
    auto read = std::make_shared<Cube>();
    user().onModal("frmCaller", [&](ui::Form& f) {
        read->load(path, true);
        f.hide();
    });
    callers.get<frmCaller>().show(ui::vbModal);
    EXPECT_EQ(read->memberCount(), 7);
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveFilesTest, AMissingFileLeavesTheCubeClearedAndTheChangesFlagSet) {
    buildRichCube();
    cube->setChangesMade(false);
    try {
        cube->load(fileNamed("missing.vtc"), true);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
        EXPECT_EQ(e.source(), "CArchive");
    }
    EXPECT_EQ(cube->dimensionCount(), 0);
    EXPECT_EQ(cube->name(), "");
    EXPECT_TRUE(model::changesMade());
    EXPECT_FALSE(progressWindowExists() && model::loadProgress().isLoaded());
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);

    // A file that cannot be written leaves the changes flag as it was.
    model::setChangesMade(true);
    EXPECT_EQ(errorNumberOf([&] { cube->Save(folder + "/no such folder/cube.vtc", false); }), err::PathNotFound);
    EXPECT_TRUE(model::changesMade());
    EXPECT_EQ(traps(), 0);
}

// A save writes beside its target and renames into place: a smaller model leaves no old tail, and a
// save killed midway leaves the old file whole and a temporary file that the next save removes.
TEST_F(ArchiveFilesTest, ASaveReplacesTheFileWholeOrNotAtAll) {
    const QString path = fileNamed("cube.vtc");
    buildRichCube();
    const QByteArray rich = saved(cube, "cube.vtc");
    auto small = std::make_shared<Cube>();
    small->setName("S");
    small->Save(path, false);
    const QByteArray smallBytes = bytesOf(path);
    ASSERT_LT(smallBytes.size(), rich.size());
    EXPECT_EQ(hex(smallBytes), hex(saved(small, "fresh.vtc")));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VT_ARCHIVE_SAVE_CHILD), {path});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("saving 2") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("saving 2")) << out.constData();
    // Kill it once its second save is well into its temporary file.
    const QDir dir(folder);
    auto temporaries = [&] { return dir.entryInfoList({".~*"}, QDir::Files | QDir::Hidden); };
    QElapsedTimer timer;
    timer.start();
    auto writing = [&] {
        for (const QFileInfo& f : temporaries())
            if (f.size() >= 64 * 1024) return true;
        return false;
    };
    while (!writing() && timer.elapsed() < 60000) QThread::usleep(200);
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    ASSERT_FALSE(temporaries().isEmpty()) << "killed while writing";

    // The target holds the first save whole, and nothing after its end.
    auto read = std::make_shared<Cube>();
    read->load(path, false);
    EXPECT_EQ(read->name(), "Big");
    EXPECT_EQ(read->memberCount(), 20000);
    const QByteArray whole = bytesOf(path);
    auto again = std::make_shared<Cube>();
    again->load(path, false);
    again->Save(fileNamed("again.vtc"), false);
    EXPECT_EQ(whole.size(), bytesOf(fileNamed("again.vtc")).size());

    // The next save into the folder removes what the killed one left, but not the temporary file
    // of a save still running elsewhere (process 1 never ends).
    const QString live = [&] {
        ReplacingFile mine(fileNamed("live.vtc"));
        QString name = QFileInfo(mine.tempPath()).fileName();
        return name.replace(QStringLiteral("~%1@").arg(::getpid()), QStringLiteral("~1@"));
    }();
    writeFile(live, "a save going on");
    small->Save(fileNamed("other.vtc"), false);
    QStringList left;
    for (const QFileInfo& f : temporaries()) left << f.fileName();
    EXPECT_EQ(left, QStringList({live}));
}

TEST_F(ArchiveFilesTest, MoreMembersThanTheTotalCanHoldAreSavedWhole) {
    const DimensionRef d = addDimension("Product");
    const HierarchyRef h = addHierarchy(d, "Product");
    const LevelRef l = addLevel(h, "Item");
    for (int i = 0; i < 33000; ++i) addTop(l, QStringLiteral("P%1").arg(i));
    const QByteArray bytes = saved(cube);
    EXPECT_EQ(hex(bytes.mid(4, 4)), "02 00 ff 7f") << "the total for the progress bar stops at 32,767";
    auto read = std::make_shared<Cube>();
    read->load(fileNamed("saved.vtc"), false);
    EXPECT_EQ(read->memberCount(), 33000);
    EXPECT_EQ(read->memberByName("[Product].[P32999]")->level()->name(), "Item");
}

TEST_F(ArchiveFilesTest, ADimensionIsSavedAndLoadedOnItsOwn) {
    const Rich r = buildRichCube();
    const QString path = fileNamed("geo.vtd");
    model::setChangesMade(false);
    r.geo.dim->Save(path, false);
    EXPECT_FALSE(model::changesMade());
    const QByteArray bytes = bytesOf(path);
    EXPECT_EQ(hex(bytes.left(14)), "01 00 00 00 02 00 07 00 03 00 0f 00 00 00");

    // Into an empty dimension of another cube.
    auto other = std::make_shared<Cube>();
    auto d = std::make_shared<Dimension>();
    d->setName("Geography");
    other->addDimension(d);
    d->addAttachment("mine.doc");
    model::setChangesMade(false);
    d->load(path, false);
    EXPECT_TRUE(model::changesMade());
    EXPECT_EQ(d->memberCount(), 7);
    EXPECT_EQ(d->attachmentCount(), 2);
    EXPECT_EQ(d->rangeAddress(), "Europe!A1:A9\r\nAsia!A1:A9");
    const MemberRef paris = other->memberByName("[Geography].[Europe].[France].[Paris]");
    ASSERT_NE(paris, nullptr);
    EXPECT_EQ(paris->Dimension(), d);
    EXPECT_EQ(d->hierarchyAt(1)->Dimension(), d);

    // Again into the same dimension: its hierarchy is there already, so nothing changes.
    try {
        d->load(path, false);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::DuplicateKey);
        EXPECT_TRUE(e.description().contains("geo.vtd")) << e.description().toStdString();
    }
    EXPECT_EQ(d->hierarchyCount(), 1);
    EXPECT_EQ(d->attachmentCount(), 2);
    EXPECT_EQ(traps(), 0);
}

TEST_F(ArchiveFilesTest, ADimensionLoadedUnderAnotherNameIsFiledUnderIt) {
    const Geo g = buildGeography();
    const QString path = fileNamed("geo.vtd");
    g.dim->Save(path, false);
    auto other = std::make_shared<Cube>();
    auto d = std::make_shared<Dimension>();
    d->setName("Places");
    other->addDimension(d);
    d->load(path, false);
    EXPECT_EQ(d->name(), "Geography");
    EXPECT_EQ(other->dimensionByName("Geography"), d);
    other->deleteDimension(d);
    EXPECT_EQ(other->dimensionCount(), 0);
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
