// The build page: saving the definition into the store, building the cube files, and the refusals
// that leave what is stored as it was.

#include "freeform_fixture.h"

#include "appstore/application_store.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace vt::freeform::test {
namespace {

class FreeformBuildTest : public FreeformTest {
protected:
    void SetUp() override {
        FreeformTest::SetUp();
        measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        addTop(addLevel(addHierarchy(measures, "Measures"), "MeasuresLevel"), "Amount");
        time = addDimension("Time", DIMENSION_TYPE_TIME);
        addTop(addLevel(addHierarchy(time, "Period"), "Year"), "2024");
    }
    void addRegion() {
        addTop(addLevel(addHierarchy(addDimension("Region", DIMENSION_TYPE_CATEGORY), "Geo"), "Country"), "France");
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // The stored definition of a cube, loaded.
    CubeRef stored(const QString& name) {
        const QString copy = file("stored.tmp");
        if (!applicationStore().extractItem(store, name, copy, 1)) return nullptr;
        auto c = std::make_shared<Cube>();
        c->load(copy, false);
        QFile::remove(copy);
        return c;
    }
    void toBuildPage() { ui::lateLet(control(), "theStep", short(2)); }
    DimensionRef measures, time;
};

TEST_F(FreeformBuildTest, BuildCubeMakesTheFilesBesideTheStoreAndUpdatesThemLater) {
    addRegion();
    handOver(cube);
    toBuildPage();
    sim().retype("txtCubeDesc", "Monthly");
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    EXPECT_EQ(messages(), QStringList{"Created Successfully: Cube Sales has been created successfully"});
    EXPECT_TRUE(QFileInfo(file("Sales.CUB")).isFile());
    EXPECT_TRUE(QFileInfo(file("Sales.VTF")).isFile());
    EXPECT_TRUE(ui::lateGet(control(), "isCubeBuilt").toBool());
    const CubeRef saved = stored("Sales");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->description(), "Monthly");
    EXPECT_TRUE(saved->usedInEditor());

    // Rebuilt with "Initialize Cube" cleared over the existing fact database: an update.
    sim().tick("chkInitialize", false);
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    EXPECT_EQ(messages().last(), "Updated Successfully: Cube Sales has been updated successfully");
}

TEST_F(FreeformBuildTest, ACubeThatCannotBeBuiltIsRefusedButStillSaved) {
    handOver(cube);
    toBuildPage();
    // Measures and Time only: the category dimension is missing.
    user().answerMsgBox(ui::vbOK);
    sim().clickToolButton("tlbMain", "CUBE");
    EXPECT_EQ(messages(), QStringList{"Error: The cube cannot be created without at least 1 Category dimension."});
    EXPECT_FALSE(QFileInfo(file("Sales.CUB")).exists());

    // No time dimension: "Build Cube" warns, saves, takes over the name and builds nothing.
    cube->deleteDimension(time);
    addRegion();
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    EXPECT_EQ(messages().last(), "Warning: You have no Time dimension ");
    EXPECT_NE(stored("Sales"), nullptr);
    EXPECT_FALSE(QFileInfo(file("Sales.CUB")).exists());
    EXPECT_FALSE(ui::lateGet(control(), "isCubeBuilt").toBool());
}

TEST_F(FreeformBuildTest, ALockedCubeFileStopsTheBuildAndKeepsTheOldFiles) {
    addRegion();
    handOver(cube);
    toBuildPage();
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    QFile cub(file("Sales.CUB"));
    ASSERT_TRUE(cub.open(QIODevice::ReadOnly));
    const QByteArray before = cub.readAll();
    cub.close();
    FileHold hold(file("Sales.CUB"));
    user().answerMsgBox(ui::vbOK);
    sim().clickToolButton("tlbMain", "CUBE");
    EXPECT_EQ(user().record().last().text, "This cube cannot be created because another process has it open.\r\n(" +
                                               file("Sales.CUB") + ")");
    EXPECT_EQ(user().record().last().style, kCritical);
    hold.release();
    ASSERT_TRUE(cub.open(QIODevice::ReadOnly));
    EXPECT_EQ(cub.readAll(), before);
}

TEST_F(FreeformBuildTest, AnOpenedCubeRenamedOntoAStoredCubeTouchesNothing) {
    addRegion();
    storeCube("Budget");
    handOver(cube, true);
    toBuildPage();
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    const QByteArray budgetBefore = [&] {
        const CubeRef b = stored("Budget");
        return b ? b->name().toUtf8() : QByteArray();
    }();
    // Renamed on step 1 (the cube editor accepts the name of an opened cube) onto Budget.
    cube->setName("Budget");
    toBuildPage();
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    EXPECT_EQ(messages().last(), "Error: Cube Budget already exists. Please, enter a different name.");
    const CubeRef budget = stored("Budget");
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->dimensionCount(), 0);  // still the other cube's definition
    EXPECT_EQ(budget->name().toUtf8(), budgetBefore);
    EXPECT_NE(stored("Sales"), nullptr);
    EXPECT_TRUE(QFileInfo(file("Sales.VTF")).isFile());
    EXPECT_FALSE(QFileInfo(file("Budget.VTF")).exists());

    // Renamed onto a free name: the files and the store item follow the new name.
    cube->setName("Plan");
    toBuildPage();
    user().answerMsgBox(ui::vbOK);
    sim().click("butBuild");
    EXPECT_EQ(messages().last(), "Updated Successfully: Cube Plan has been updated successfully");
    EXPECT_EQ(stored("Sales"), nullptr);
    EXPECT_NE(stored("Plan"), nullptr);
    EXPECT_FALSE(QFileInfo(file("Sales.VTF")).exists());
    EXPECT_TRUE(QFileInfo(file("Plan.VTF")).isFile());
}

TEST_F(FreeformBuildTest, ANameFromAnArchiveNeverLeadsOutOfTheApplicationFolder) {
    addRegion();
    // The model cleans names it is given; an archive can still carry any name.
    cube->setName("qqqqqqqqqq");
    const QString archive = file("odd.vtc");
    cube->Save(archive, false);
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    ASSERT_TRUE(bytes.contains("qqqqqqqqqq"));
    bytes.replace("qqqqqqqqqq", "../Outside");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    auto odd = std::make_shared<Cube>();
    odd->load(archive, false);
    ASSERT_EQ(odd->name(), "../Outside");
    handOver(odd, true);
    toBuildPage();
    user().answerMsgBox(ui::vbOK);
    sim().clickToolButton("tlbMain", "CUBE");
    EXPECT_TRUE(user().record().last().text.startsWith("The cube name must not contain any of the following characters"));
    EXPECT_FALSE(QFileInfo(QFileInfo(dir.path()).dir().filePath("Outside.CUB")).exists());
    EXPECT_FALSE(QFileInfo(QFileInfo(dir.path()).dir().filePath("Outside.VTF")).exists());
}

TEST_F(FreeformBuildTest, NameChecksOfTheBuild) {
    handOver(cube);
    toBuildPage();
    struct Case {
        QString name;
        bool ok;
        QString message;
    };
    // The build page shows the cube's name in a box the person cannot edit: the name is the
    // model's, given it in code (which takes the illegal characters out of any name, so that the
    // build never meets them; the name dialog refuses them as they are typed).
    const Case cases[] = {
        {QString(24, 'a'), true, {}},
        {QString(25, 'a'), false, "The cube name must be shorter that 24 characters."},
        {"untitled", false, "Please give this cube a meaningful name"},
        {"Sales 2024 v2", true, {}},
    };
    for (const Case& c : cases) {
        cube->setName(c.name);
        toBuildPage();
        EXPECT_EQ(editor()->txtCubeName->text(), c.name);
        EXPECT_FALSE(editor()->txtCubeName->enabled());
        if (!c.ok) user().answerMsgBox(ui::vbOK);
        else user().answerMsgBox(ui::vbOK);  // the category dimension is missing: the build refuses
        const int before = static_cast<int>(user().record().size());
        sim().click("butBuild");
        ASSERT_GT(static_cast<int>(user().record().size()), before) << c.name.toStdString();
        if (!c.ok) EXPECT_EQ(user().record().last().text, c.message) << c.name.toStdString();
    }
    cube->setName("Sales");
}

}  // namespace
}  // namespace vt::freeform::test
