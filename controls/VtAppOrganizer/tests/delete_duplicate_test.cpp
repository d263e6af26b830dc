// Deleting checked items (a cube with its files, never half when a file is held) and duplicating
// them under names the rule accepts: a cube with its own fact database and built cube file, a
// pointer item with a copy of its workbook, plain items byte for byte.

#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "olap/k_connection.h"
#include "runtime/heldfiles.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"

#include <QFile>
#include <QProcess>

namespace vt::organizer::testing {
namespace {

// Adds scripted duplication to the OrganizerTest fixture. Answers are queued before the action
// runs, because the prompts come up inside the call itself. Each test then checks the prompts
// shown, the items in the store and the files on disk.
class DeleteDuplicateTest : public OrganizerTest {
protected:
    // The person duplicates the checked items, giving these names in turn (and OK to each refusal).
    void duplicate(const QStringList& names, int refusals = 0) {
        // The answers must be queued in the order the prompts appear: Yes to the confirmation,
        // then one name per input box, with an OK after each refused name. Refused names therefore
        // have to come first in the list. With four names and refusals = 3, the OKs follow names
        // 0, 1 and 2, and the fourth name is taken.
        user().answerMsgBox(ui::vbYes);
        for (int i = 0; i < names.size(); ++i) {
            user().answerInputBox(names[i]);
            if (i < refusals) user().answerMsgBox(ui::vbOK);
        }
        // Emptying the record just before the call limits messages() to the prompts of this run,
        // even when a test duplicates twice.
        user().clearRecord();
        call("duplicateSelected");
    }
    // Returns message box texts in the order shown. Input boxes are a different prompt kind and
    // are left out, so expected lists hold the confirmation and the refusals but not the requests
    // for a name.
    QStringList messages() {
        QStringList out;
        for (const auto& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
        return out;
    }
};

TEST_F(DeleteDuplicateTest, DeletingACubeTakesItsFilesAndAHeldFileKeepsItAllWhole) {
    addItem(QStringLiteral("Sales"), kCubesType, "sales");
    writeFile(appFile(QStringLiteral("Sales.CUB")), "cube");
    writeFile(appFile(QStringLiteral("Sales.VTF")), "facts");
    addItem(QStringLiteral("Budget"), kCubesType, "budget");
    writeFile(appFile(QStringLiteral("Budget.CUB")), "cube");
    writeFile(appFile(QStringLiteral("Budget.VTF")), "facts");
    const QString workbook = appFile(QStringLiteral("Pivot.xls"));
    writeFile(workbook, "pivot");
    addPointer(QStringLiteral("Pivot"), kPivots, workbook);
    open();
    // Checks are made under two types, with a change of the shown type between them. The single
    // delete below must act on both, so the checks under Cubes have to outlast the switch to
    // kPivots.
    tickType(kCubesType);
    clickType(kPivots);
    tickType(kPivots);
    // Budget's fact database is held by another process.
    QProcess other;
    // With -o, flock closes the locked descriptor before it starts sh, so the flock process itself
    // holds the shared lock for as long as sh runs. The shell prints "ready" once the lock is
    // taken and then blocks in read, which keeps the lock in place during the delete.
    other.start(QStringLiteral("flock"), {QStringLiteral("-s"), QStringLiteral("-o"), appFile(QStringLiteral("Budget.VTF")),
                                           QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo ready; read line")});
    // Waiting for "ready" rules out a race in which the delete runs before the lock exists.
    ASSERT_TRUE(other.waitForReadyRead(10000));
    // Yes confirms the delete, and OK dismisses the message about Budget.
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    call("deleteSelected");
    // Closing the channel gives read an end of file, so sh ends and flock lets go of the lock.
    other.closeWriteChannel();
    other.waitForFinished(10000);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("Budget cannot be deleted because it is open by another process"));
    EXPECT_EQ(items(kCubesType), QStringList({"Budget"}));
    // The lock is on Budget.VTF alone, so Budget.CUB could have been removed. Its survival shows
    // that one held file keeps the cube's other file too, while Sales, checked in the same run, is
    // deleted.
    EXPECT_TRUE(QFile::exists(appFile(QStringLiteral("Budget.CUB"))));
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Sales.CUB"))));
    EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Sales.VTF"))));
    EXPECT_TRUE(items(kPivots).isEmpty());
    EXPECT_EQ(readFile(workbook), QByteArray("pivot"));  // a pointer's workbook stays
    // The pivot type lost its one item and its node went with it. Cubes keeps its node because
    // Budget is still there.
    EXPECT_EQ(typeNodes(), QStringList({"Cubes"}));
}

TEST_F(DeleteDuplicateTest, NewNamesMustBeShortFreeAndPlain) {
    // The explicit length of 14 is 10 characters of text, 2 for the line end and 2 control bytes.
    // Those last bytes make the comparison below sensitive to a copy that treats the item as text.
    addItem(QStringLiteral("Daily"), kProfiles, QByteArray("Cube=Sales\r\n\x01\x02", 14));
    // Q1 is a report while the duplicated item is a profile, so its refusal below shows that a
    // name must be free across types, not just within its own.
    addItem(QStringLiteral("Q1"), kReports, "report");
    open(QStringLiteral("Data Loading Profiles"));
    tickItem(QStringLiteral("Daily"));
    // 25 characters is one over the limit, and the 24 character name given last sits exactly on it
    // and is accepted.
    const QString longName = QString(25, u'x');
    duplicate({longName, QStringLiteral("Q1"), QStringLiteral("../up"), QString(24, u'y')}, 3);
    EXPECT_EQ(messages(), QStringList({"Really duplicate the selected items?", "The length of the name must not exceeed 24 characters",
                                       "An item called Q1 already exists",
                                       "The name ../up cannot be used: a name must not hold \\, /, :, control characters or be .."}));
    EXPECT_EQ(itemBytes(QString(24, u'y'), kProfiles), itemBytes(QStringLiteral("Daily"), kProfiles));
    // Every name cancelled: the store stays, the checks go.
    tickItem(QStringLiteral("Daily"));
    // A null string stands for a cancelled input box. The count stays at 2: Daily and the copy
    // made above.
    duplicate({QString()});
    EXPECT_EQ(items(kProfiles).size(), 2);
    EXPECT_TRUE(org()->checkedKeys(kProfiles).isEmpty());
}

TEST_F(DeleteDuplicateTest, ADuplicatedCubeGetsItsNameItsFactsAndABuiltCubeFile) {
    buildCube(QStringLiteral("Sales"));
    // Taken before duplicating, so the last check can show that Sales.CUB came through byte for
    // byte.
    const QByteArray salesCube = readFile(appFile(QStringLiteral("Sales.CUB")));
    open();
    tickItem(QStringLiteral("Sales"));
    duplicate({QStringLiteral("Budget")});
    EXPECT_EQ(messages(), QStringList({"Really duplicate the selected items?"}));
    EXPECT_EQ(items(kCubesType), QStringList({"Sales", "Budget"}));
    const QString archive = testkit::freshFolder(QStringLiteral("x")) + QStringLiteral("/b.vtc");
    // The stored item is extracted and loaded because the list shows just the item's name. The
    // name held inside the cube has to change to Budget as well.
    ASSERT_TRUE(store.extractItem(storePath, QStringLiteral("Budget"), archive, kCubesType));
    auto budget = std::make_shared<Cube>();
    budget->load(archive, false);
    EXPECT_EQ(budget->name(), QStringLiteral("Budget"));
    EXPECT_TRUE(QFile::exists(appFile(QStringLiteral("Budget.vtf"))));
    // The new cube file opens as the cube Budget; Sales's files are as they were.
    auto cn = std::make_shared<olap::KConnection>();
    // Opening the cube file through a connection proves that it is usable and carries the new
    // name, which a plain copy of Sales.CUB would not.
    cn->openLocalCube(QStringLiteral("MSOLAP.2"), appFile(QStringLiteral("Budget.cub")));
    EXPECT_EQ(cn->catalogs().item(0)->cubes().item(0)->name(), QStringLiteral("Budget"));
    EXPECT_EQ(readFile(appFile(QStringLiteral("Sales.CUB"))), salesCube);
}

TEST_F(DeleteDuplicateTest, APointerItemGetsACopyOfItsWorkbookAndAnExistingFileIsNeverReplaced) {
    const QString books = testkit::freshFolder(QStringLiteral("books"));
    writeFile(books + QStringLiteral("/Q1.xls"), "q1 workbook");
    // Q3.xls exists as a file, but the store has no item Q3. The name is still refused, since the
    // copied workbook would land on that file.
    writeFile(books + QStringLiteral("/Q3.xls"), "someone else's workbook");
    addPointer(QStringLiteral("Q1"), kReports, books + QStringLiteral("/Q1.xls"));
    // Lost.xls is not written, so this pointer leads to a missing workbook.
    addPointer(QStringLiteral("Lost"), kReports, books + QStringLiteral("/Lost.xls"));
    open();
    tickItem(QStringLiteral("Q1"));
    duplicate({QStringLiteral("Q3"), QStringLiteral("Q2")}, 1);
    EXPECT_EQ(messages(), QStringList({"Really duplicate the selected items?", "An item called Q3 already exists"}));
    EXPECT_EQ(readFile(books + QStringLiteral("/Q3.xls")), QByteArray("someone else's workbook"));
    EXPECT_EQ(readFile(books + QStringLiteral("/Q2.xls")), QByteArray("q1 workbook"));
    // The new item points to its own copy, which sits beside the original under the new name. A
    // pointer item's content is the workbook path followed by a line end.
    EXPECT_EQ(itemBytes(QStringLiteral("Q2"), kReports), (books + QStringLiteral("/Q2.xls\r\n")).toUtf8());
    // A pointer whose workbook is gone is copied as it is.
    tickItem(QStringLiteral("Lost"));
    duplicate({QStringLiteral("Found")});
    // Found still holds the path of Lost.xls: with no workbook to copy, the pointer's bytes are
    // carried over without a new path.
    EXPECT_EQ(itemBytes(QStringLiteral("Found"), kReports), (books + QStringLiteral("/Lost.xls\r\n")).toUtf8());
}

}  // namespace
}  // namespace vt::organizer::testing
