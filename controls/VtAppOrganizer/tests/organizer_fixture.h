#pragma once
// The organizer's tests: a registry of the test's own whose application directory is a fresh
// folder with a store file, a host form that creates the organizer by ProgID (with the
// documentation control and the form resizer registered), and helpers for store items, the
// person's clicks and ticks, and the files of the folder.

#include "controls/VtAppOrganizer/organizer.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "appstore/application_store.h"
#include "model/testing/model_fixture.h"
#include "sheet/application.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace vt::organizer::testing {

// Store item types by name.
enum : int { kTemplates = 0, kCubesType = 1, kProfiles = 2, kDataEntry = 3, kReports = 4, kPivots = 5, kBooks = 6, kGeneralType = 8,
             kGraphicsType = 9, kAuditType = 10 };

class frmOrgHost : public ui::Form {
public:
    explicit frmOrgHost(ui::FormSet* set) : Form(set, QStringLiteral("frmOrgHost")) {}
    QPointer<ui::Control> organizer;

protected:
    void build() override;
};

class OrganizerTest : public modeltest::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The organizer on the store (setApp with that default type).
    VmAppOrganizerCtrl* open(const QString& defaultType = QString());
    VmAppOrganizerCtrl* org() { return qobject_cast<VmAppOrganizerCtrl*>(forms.get<frmOrgHost>().organizer.data()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(forms.get<frmOrgHost>()); }
    void call(const char* member) { ui::lateCall(forms.get<frmOrgHost>().organizer, QString::fromLatin1(member)); }

    // The person's actions on the two views.
    void clickType(int type) { sim().clickNode(QStringLiteral("trvTypes"), QStringLiteral("K%1").arg(type)); }
    void tickType(int type, bool on = true) { sim().tickNode(QStringLiteral("trvTypes"), QStringLiteral("K%1").arg(type), on); }
    void tickItem(const QString& name, bool on = true) { sim().tickItem(QStringLiteral("lstItems"), QStringLiteral("K") + name, on); }
    void highlight(const QString& name) { sim().clickItem(QStringLiteral("lstItems"), QStringLiteral("K") + name); }
    QStringList typeNodes() const;  // the tree's texts
    QStringList listed() const;     // the list's texts, with "*" for a checked item

    // Store items and files of the application folder.
    void addItem(const QString& name, int type, const QByteArray& content);
    void addPointer(const QString& name, int type, const QString& path) { addItem(name, type, (path + QStringLiteral("\r\n")).toUtf8()); }
    void addCubeItem(const CubeRef& c);
    QStringList items(int type) const;
    QByteArray itemBytes(const QString& name, int type) const;
    QString appFile(const QString& name) const { return appDir + u'/' + name; }
    static void writeFile(const QString& path, const QByteArray& content);
    static QByteArray readFile(const QString& path);

    // A buildable cube "name" (Measures with Amount; Region with North and South) with its fact
    // database and cube file built in the application folder.
    CubeRef buildCube(const QString& name);

    QString appDir, storePath;
    std::shared_ptr<sheet::Application> app;
    applicationStore store;
    ui::FormSet forms{QStringLiteral("VtAppOrganizerTests")};

private:
    std::optional<testkit::FreshRegistryScope> registry_;
};

}  // namespace vt::organizer::testing
