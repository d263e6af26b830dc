// The store item list as its hosts use it: created by ProgID on a form, driven late-bound, over
// real store files; the user's clicks, double clicks and keys through the simulator.

#include "appstore/application_store.h"
#include "controls/VtStoreLoad/file_type.h"
#include "controls/VtStoreLoad/store_load.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/listview.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/fresh_start.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>

using namespace vt;

namespace {

// A host form with the list on it, as the open dialog and the data entry wizard hold it.
class frmStoreHost : public ui::Form {
public:
    explicit frmStoreHost(ui::FormSet* set) : Form(set, "frmStoreHost") {}
    // A QPointer turns null by itself if the control is destroyed while the form object lives on.
    QPointer<ui::Control> list;
    // Each entry is the event's name, a space and the item's name, in order of arrival.
    QStringList events;

protected:
    void build() override {
        resizeClient(4600, 3600);
        list = ui::createControl(*this, storeload::kProgId, "VmStoreLoadCtrl1", {120, 120, 4335, 3390});
        ui::lateConnect(list, "itemClicked", [this](QList<Variant>& a) { events << "itemClicked " + a[0].toString(); });
        ui::lateConnect(list, "itemSelected", [this](QList<Variant>& a) { events << "itemSelected " + a[0].toString(); });
    }
};

// Gives each test a new store file and a shown host form, and drives the list through the
// late-bound calls a host would use.
class StoreLoadTest : public ui::testing::UiTest {
protected:
    // The ProgID has to be registered before the form's build asks the factory for the control, so
    // registration comes ahead of show.
    void SetUp() override {
        UiTest::SetUp();
        storeload::registerControls();
        storeload::deliverable().setReporterProvider({});  // traps are read from lastTrap()
        vt::freshStart(storeload::deliverable());
        folder = testkit::freshFolder("store");
        storePath = QDir(folder).filePath("Vantrel.VTS");
        store.createStore(storePath);
        host.show();
    }
    // The test of an unreadable store gets here with the form already unloaded, so unload has to
    // accept that state as well.
    void TearDown() override {
        host.unload();
        pumpEvents();
        UiTest::TearDown();
    }

    // One source file is rewritten for each name before addItem reads it. Items go in by list
    // order, which the row order checks rely on.
    void addItems(int type, const QStringList& names) {
        const QString source = QDir(folder).filePath("item.bin");
        for (const QString& n : names) {
            writeTextFile(source, "content of " + n);
            store.addItem(storePath, n, source, type);
        }
    }
    // The path goes first because drawFiles takes no path of its own and reads the one set last.
    void draw(const QString& path, int type) {
        ui::lateLet(host.list, "applicationFileName", Variant(path));
        ui::lateCall(host.list, "drawFiles", {Variant(int32_t(type))});
    }
    QString selectedFile() { return ui::lateGet(host.list, "selectedFile").toString(); }
    // Looks up the inner list view by its object name, because the late-bound interface gives no
    // access to rows or icons.
    ui::ListView* rows() { return host.list->findChild<ui::ListView*>("lstStore"); }
    QStringList rowTexts() {
        QStringList out;
        for (int i = 1; i <= rows()->listItems().count(); ++i) out << rows()->listItems().item(i)->text();
        return out;
    }
    // Rows count from 1, so 0 can stand for no selection.
    int selectedRow() {
        ui::ListItem* i = rows()->selectedItem();
        return i ? i->index() : 0;
    }
    // Hands over the collected events and leaves the list empty, so that a check sees just what
    // came since the previous call.
    QStringList takeEvents() { return std::exchange(host.events, {}); }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper: the
    // calling test runs on.
    static void writeTextFile(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    ui::FormSet forms{"VtStoreHost"};
    // Declaration order matters here: host refers to a form held by forms, and sim is built on
    // host, so forms must be constructed first.
    frmStoreHost& host = forms.get<frmStoreHost>();
    ui::testing::Simulator sim{host};
    applicationStore store;
    QString folder, storePath;
};

TEST_F(StoreLoadTest, ListsTheItemsOfOneTypeInStoreOrderAndChoosesTheFirst) {
    addItems(ftype_models, {"North", "south", "East"});
    // An item of a second type shows that drawFiles filters by type: it must be absent from the
    // first list and alone in the second.
    addItems(FTYPE_DATA_LOADING, {"Monthly"});

    draw(storePath, ftype_models);
    EXPECT_EQ(rowTexts(), QStringList({"North", "south", "East"}));
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(selectedFile(), "North");
    EXPECT_EQ(takeEvents(), QStringList({"itemClicked North"}));
    // The image list counts from 1 and the types from 0, so a cube (type 1) shows picture 2 and a
    // data loading profile (type 2) picture 3.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(rows()->listItems().item(i)->smallIcon(), ftype_models + 1);
    EXPECT_EQ(rows()->columnHeaders().count(), 1);
    EXPECT_EQ(rows()->columnHeaders().item(1)->text, "Name");

    draw(storePath, FTYPE_DATA_LOADING);
    EXPECT_EQ(rowTexts(), QStringList({"Monthly"}));
    EXPECT_EQ(rows()->listItems().item(1)->smallIcon(), FTYPE_DATA_LOADING + 1);
    EXPECT_EQ(takeEvents(), QStringList({"itemClicked Monthly"}));
}

// A missing path, a missing file and a type without items are ordinary empty results, not
// failures, which is why the trap count must still be 0 after the three cases.
TEST_F(StoreLoadTest, NothingToListEmptiesTheListAndTheChoiceWithoutAnEvent) {
    addItems(ftype_models, {"North"});
    const struct {
        const char* what;
        QString path;
        int type;
    } cases[] = {
        {"no store path", QString(), ftype_models},
        {"a store file that does not exist", QDir(folder).filePath("Missing.VTS"), ftype_models},
        {"a store without items of the type", storePath, FTYPE_BRIEFING_BOOKS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filling the list first makes every case start with a row and a choice, so the empty
        // result proves that both were cleared. The itemClicked raised by this first draw is
        // thrown away.
        draw(storePath, ftype_models);
        ASSERT_EQ(selectedFile(), "North");
        takeEvents();

        draw(c.path, c.type);
        EXPECT_TRUE(rowTexts().isEmpty());
        EXPECT_EQ(selectedFile(), "");
        EXPECT_TRUE(takeEvents().isEmpty());
    }
    EXPECT_EQ(storeload::deliverable().trapCount(), 0);
}

TEST_F(StoreLoadTest, TheStorePathAloneDoesNotRefreshTheList) {
    addItems(ftype_models, {"North", "East"});
    const QString other = QDir(folder).filePath("Other.VTS");
    // The second store has no items, so a refresh caused by setting its path would show as an
    // emptied list.
    store.createStore(other);

    ui::lateLet(host.list, "applicationFileName", Variant(storePath));
    EXPECT_EQ(ui::lateGet(host.list, "applicationFileName").toString(), storePath);
    EXPECT_TRUE(rowTexts().isEmpty());

    ui::lateCall(host.list, "drawFiles", {Variant(int32_t(ftype_models))});
    EXPECT_EQ(rowTexts(), QStringList({"North", "East"}));
    ui::lateLet(host.list, "applicationFileName", Variant(other));
    EXPECT_EQ(rowTexts(), QStringList({"North", "East"}));
    EXPECT_EQ(selectedFile(), "North");
}

// Whatever moves the highlight moves the choice with it, once; a key that cannot move changes
// nothing (the row shown is always the row chosen).
TEST_F(StoreLoadTest, EverySelectionChangeChoosesTheHighlightedRow) {
    addItems(ftype_models, {"Apples", "Beans", "Carrots", "Dates", "Eggs"});
    draw(storePath, ftype_models);
    takeEvents();

    sim.clickItem("lstStore", "#2");
    EXPECT_EQ(takeEvents(), QStringList({"itemClicked Beans"}));

    // The steps build on each other: every key starts from the row the previous one left. From row
    // 2 the highlight goes 3, 5, 5, 1, 1, 5, 4, 2. The last step starts on Dates (row 4) and the
    // letter B finds Beans above it, so the search has to wrap past the end.
    const struct {
        const char* what;
        int16_t key;
        int row;          // the highlighted row afterwards
        const char* event;  // nullptr: none
    } steps[] = {
        {"Down on row 2", ui::vbKeyDown, 3, "itemClicked Carrots"},
        {"End", ui::vbKeyEnd, 5, "itemClicked Eggs"},
        {"Down on the last row", ui::vbKeyDown, 5, nullptr},
        {"Home", ui::vbKeyHome, 1, "itemClicked Apples"},
        {"Up on the first row", ui::vbKeyUp, 1, nullptr},
        {"Page Down", ui::vbKeyPageDown, 5, "itemClicked Eggs"},
        {"Up", ui::vbKeyUp, 4, "itemClicked Dates"},
        {"a typed letter", int16_t('B'), 2, "itemClicked Beans"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        sim.key("lstStore", s.key);
        EXPECT_EQ(selectedRow(), s.row);
        EXPECT_EQ(selectedFile(), rows()->listItems().item(s.row)->text());
        // Comparing the whole list also catches a second event for one key press, and any event
        // from a key that could not move.
        EXPECT_EQ(takeEvents(), s.event ? QStringList({s.event}) : QStringList());
    }
}

TEST_F(StoreLoadTest, ADoubleClickChoosesThenSelectsTheRow) {
    addItems(ftype_models, {"North", "East"});
    draw(storePath, ftype_models);
    takeEvents();

    // Row 1 is highlighted beforehand, so the first click of the pair moves the selection and
    // raises itemClicked; the double click then adds itemSelected.
    sim.dblClickItem("lstStore", "#2");
    EXPECT_EQ(takeEvents(), QStringList({"itemClicked East", "itemSelected East"}));
    EXPECT_EQ(selectedFile(), "East");
}

TEST_F(StoreLoadTest, AStoreThatCannotBeReadIsReportedAndClosesTheHost) {
    const QString notAStore = QDir(folder).filePath("Broken.VTS");
    writeTextFile(notAStore, "this is no store");

    // The failure leaves drawFiles before a first row is chosen, hence no itemClicked reaches the
    // host.
    draw(notAStore, ftype_models);

    ASSERT_TRUE(storeload::deliverable().lastTrap().has_value());
    const TrapRecord& t = *storeload::deliverable().lastTrap();
    EXPECT_EQ(t.moduleName, "VmStoreLoadCtrl");
    EXPECT_EQ(t.procedure, "Public Sub drawFiles(FileType As eFileType)");
    EXPECT_NE(t.number, 0);
    EXPECT_TRUE(storeload::deliverable().errorShown());
    // The form is unloaded by now, so the remaining checks read the form object and the library's
    // context, not the control.
    EXPECT_FALSE(host.isLoaded());
    EXPECT_TRUE(host.events.isEmpty());
}

}  // namespace
