#pragma once
// The cube selector's tests: a host form that creates the selector by ProgID (with the store item
// list it hosts) and reaches it late-bound, as the wizards do, over a real application folder with
// its store file.

#include "appstore/application_store.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtCubeSelector/selection_type.h"
#include "controls/VtStoreLoad/file_type.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "runtime/drives.h"
#include "runtime/variant.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/tabbed.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/fresh_start.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace vt::cubeselector::testing {

class frmCubeHost : public ui::Form {
public:
    explicit frmCubeHost(ui::FormSet* set) : Form(set, "frmCubeHost") {}
    QPointer<ui::Control> selector;

protected:
    void build() override {
        resizeClient(8100, 4800);
        selector = ui::createControl(*this, kProgId, "VmCubeSelectorCtrl1", {0, 0, 7935, 4695});
    }
};

class SelectorTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        registry_.emplace();  // what one test records (recent servers, ...) is not the next one's
        UiTest::SetUp();
        storeload::registerControls();
        registerControls();
        for (DeliverableContext* d : {&storeload::deliverable(), &deliverable()}) {
            d->setReporterProvider({});  // traps are read from lastTrap()
            vt::freshStart(*d);
        }
        appFolder = testkit::freshFolder("Apps") + "/Sales";
        QDir().mkpath(appFolder);
        storePath = appFolder + "/Vantrel.VTS";
        store.createStore(storePath);
        host.show();
    }
    void TearDown() override {
        host.unload();
        pumpEvents();
        UiTest::TearDown();
        registry_.reset();
    }

    // A cube item of the store: a cube model with that name and description, saved as an archive.
    void addStoreCube(const QString& name, const QString& description) {
        auto cube = std::make_shared<Cube>();
        cube->setName(name);
        cube->setDescription(description);
        const QString archive = testkit::freshFolder("archive") + "/" + name + ".vtc";
        cube->Save(archive, false);
        store.addItem(storePath, name, archive, ftype_models);
    }
    static void writeFile(const QString& path, const QByteArray& content = "x") {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // Late-bound reads and writes, as a host makes them.
    QString text(const char* property) { return ui::lateGet(host.selector, property).toString(); }
    int selectionType() { return ui::lateGet(host.selector, "selectionType").toInt32(); }
    void let(const char* property, const Variant& value) { ui::lateLet(host.selector, property, value); }
    void call(const char* method, const Variant& argument) { ui::lateCall(host.selector, method, {argument}); }

    // The selector's own controls.
    template <class T>
    T* child(const char* name) {
        T* c = host.selector->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    ui::TabbedDialog* tabs() { return child<ui::TabbedDialog>("tabCube"); }
    ui::ListView* personalList() {
        return host.selector->findChild<ui::Control*>("VmStoreLoadCtrl1")->findChild<ui::ListView*>("lstStore");
    }
    QStringList personalRows() {
        QStringList out;
        for (int i = 1; i <= personalList()->listItems().count(); ++i) out << personalList()->listItems().item(i)->text();
        return out;
    }
    QString description() { return child<ui::Label>("lblCubeDesc")->caption(); }
    static QStringList entries(ui::ComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->listCount(); ++i) out << box->list(i);
        return out;
    }

    // The user was told exactly this, once, in a message box titled "Error".
    void expectOneErrorMessage(const QString& message, int style) {
        ASSERT_EQ(user().record().size(), 1);
        EXPECT_EQ(user().record()[0].text, message);
        EXPECT_EQ(user().record()[0].title, "Error");
        EXPECT_EQ(user().record()[0].style, style);
    }

    // The last trap of the selector's library ("" when none).
    static QString lastTrapProcedure() {
        return deliverable().lastTrap() ? deliverable().lastTrap()->procedure : QString();
    }

    std::optional<testkit::FreshRegistryScope> registry_;
    ui::FormSet forms{"VtCubeHost"};
    frmCubeHost& host = forms.get<frmCubeHost>();
    ui::testing::Simulator sim{host};
    applicationStore store;
    QString appFolder, storePath;
};

}  // namespace vt::cubeselector::testing
