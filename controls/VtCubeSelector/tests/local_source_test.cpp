// The local source: the file types, the drive, folder and file lists, and what they write into
// cubeName; a drive that cannot be read.

#include "controls/VtCubeSelector/tests/selector_fixture.h"

#include "ui/msgbox.h"

#include <QFileInfo>

namespace vt::cubeselector::testing {
namespace {

class LocalSourceTest : public SelectorTest {
protected:
    void SetUp() override {
        SelectorTest::SetUp();
        writeFile(appFolder + "/Sales.CUB");
        writeFile(appFolder + "/notes.txt");
        QDir(appFolder).mkdir("Archive");
        let("SelectedApp", storePath);  // no cube in the store: the folder list is on the store's folder
    }
    ui::FileListBox* files() { return child<ui::FileListBox>("FileInput"); }
    ui::DirListBox* folders() { return child<ui::DirListBox>("DirInput"); }
    ui::DriveListBox* drives() { return child<ui::DriveListBox>("DriveInput"); }
    // The position of a subfolder in the folder list.
    int subfolder(const QString& name) {
        for (int i = 0; i < folders()->listCount(); ++i)
            if (QFileInfo(folders()->list(i)).fileName() == name) return i;
        ADD_FAILURE() << "no subfolder " << name.toStdString();
        return -1;
    }
};

TEST_F(LocalSourceTest, EnteringTheTabChoosesTheFirstCubeFile) {
    sim.switchTab("tabCube", 1);
    EXPECT_EQ(selectionType(), SELECTION_TYPE_LOCAL_CUB);
    EXPECT_EQ(entries(child<ui::ComboBox>("cmbInputFileTypes")), QStringList({"CUB Files (*.cub)", "All Files (*.*)"}));
    EXPECT_EQ(child<ui::ComboBox>("cmbInputFileTypes")->text(), "CUB Files (*.cub)");
    EXPECT_EQ(files()->pattern(), "*.cub");
    EXPECT_EQ(files()->fileName(), "Sales.CUB");
    EXPECT_EQ(text("cubeName"), appFolder + "/Sales.CUB");

    // All files: listed with none chosen, cubeName unchanged until the user clicks one.
    sim.pick("cmbInputFileTypes", "All Files (*.*)");
    EXPECT_EQ(files()->pattern(), "*.*");
    EXPECT_EQ(files()->listCount(), 3);
    EXPECT_EQ(files()->listIndex(), -1);
    EXPECT_EQ(text("cubeName"), appFolder + "/Sales.CUB");
    sim.pick("FileInput", "notes.txt");
    EXPECT_EQ(text("cubeName"), appFolder + "/notes.txt");

    // Back to the personal tab and in again: the file types keep the user's choice.
    sim.switchTab("tabCube", 0);
    EXPECT_EQ(text("cubeName"), "");  // the store holds no cube
    sim.switchTab("tabCube", 1);
    EXPECT_EQ(files()->pattern(), "*.*");
    EXPECT_EQ(text("cubeName"), appFolder + "/notes.txt");
    EXPECT_EQ(selectionType(), SELECTION_TYPE_LOCAL_CUB);
}

TEST_F(LocalSourceTest, OpeningAFolderFollowsItWithTheFileListAndTheCurrentFolder) {
    sim.switchTab("tabCube", 1);
    writeFile(appFolder + "/Archive/Old.cub");
    writeFile(appFolder + "/Archive/Older.cub");
    folders()->userOpen(subfolder("Archive"));
    EXPECT_EQ(files()->path(), appFolder + "/Archive");
    EXPECT_EQ(currentFolder(), appFolder + "/Archive");
    EXPECT_EQ(text("cubeName"), appFolder + "/Archive/Old.cub");
    sim.pick("FileInput", "Older.cub");
    EXPECT_EQ(text("cubeName"), appFolder + "/Archive/Older.cub");

    // A folder without a matching file: the folder with a separator at its end.
    QDir(appFolder + "/Archive").mkdir("Empty");
    folders()->refreshList();
    folders()->userOpen(subfolder("Empty"));
    EXPECT_EQ(text("cubeName"), appFolder + "/Archive/Empty/");
}

// A drive that cannot be read is refused with a message and the list goes back to the drive the
// folder list last showed.
TEST_F(LocalSourceTest, ADriveThatCannotBeReadReturnsToTheLastDrive) {
    const QString card = testkit::freshFolder("card");
    writeFile(card + "/Field.cub");
    const QString empty = testkit::freshFolder("floppy") + "/drive";  // no medium in: no mount point
    testkit::useDrives({card, empty});
    sim.switchTab("tabCube", 1);
    const QString startDrive = drives()->drive();

    sim.pick("DriveInput", card);
    EXPECT_EQ(folders()->path(), card);
    EXPECT_EQ(text("cubeName"), card + "/Field.cub");
    EXPECT_TRUE(user().record().isEmpty());

    user().answerMsgBox(ui::vbOK);
    sim.pick("DriveInput", empty);
    expectOneErrorMessage("The device cannot be accessed.", 69632);  // OK, no icon, system-modal, foreground
    EXPECT_EQ(drives()->drive(), card);
    EXPECT_EQ(folders()->path(), card);
    EXPECT_EQ(text("cubeName"), card + "/Field.cub");

    sim.pick("DriveInput", startDrive);
    EXPECT_EQ(folders()->path(), appFolder);  // that drive's current folder
    EXPECT_EQ(text("cubeName"), appFolder + "/Sales.CUB");
    EXPECT_EQ(deliverable().trapCount(), 0);
}

}  // namespace
}  // namespace vt::cubeselector::testing
