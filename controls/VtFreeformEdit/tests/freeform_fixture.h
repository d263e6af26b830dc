#pragma once
// The fixture of the freeform editor's tests: a host form with the editor created by its ProgID
// (the cube, calendar, property, calculations and resizer libraries registered, the dimension
// editor by a stand-in), an application store in a temporary folder, a spreadsheet with a
// workbook, the editor's events as readable lines, and model building helpers.

#include "controls/VtFreeformEdit/freeform_edit.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "dim_edit_double.h"

#include "host/testing/window_user.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "sheet/application.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vt::freeform::test {

constexpr int kPlain = 69632;      // OK, no icon
constexpr int kWarning = 69680;    // OK, exclamation
constexpr int kCritical = 69648;   // OK, critical
constexpr int kQuestion = 69668;   // Yes and No, question

class frmFreeformHost : public ui::Form {
public:
    explicit frmFreeformHost(ui::FormSet* set) : Form(set, QStringLiteral("frmFreeformHost")) {}
    QPointer<ui::Control> VmFreeformEditCtrl1;

protected:
    void build() override;
};

class FreeformTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmFreeformHost& host() { return forms.get<frmFreeformHost>(); }
    QObject* control() { return host().VmFreeformEditCtrl1; }
    VmFreeformEditCtrl* editor() { return qobject_cast<VmFreeformEditCtrl*>(host().VmFreeformEditCtrl1.data()); }
    DimEditDouble* dimEditor() { return qobject_cast<DimEditDouble*>(editor()->dimEditor()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }

    // Sets store, spreadsheet, flags and then the cube, in the host's order.
    void handOver(const CubeRef& c, bool opened = false, short goingBack = 0);
    // Puts a cube definition under that name into the store.
    void storeCube(const QString& name);
    // Fills the active sheet from lines "A1 text".
    void sheetCells(const QStringList& cells);

    DimensionRef addDimension(const QString& name, int32_t type);
    static HierarchyRef addHierarchy(const DimensionRef& d, const QString& name);
    static LevelRef addLevel(const HierarchyRef& h, const QString& name);
    static MemberRef addTop(const LevelRef& l, const QString& name);
    static MemberRef addChild(const MemberRef& parent, const QString& name);
    // Members of a hierarchy as "caption" lines indented two blanks per depth, in tree order.
    static QStringList outline(const HierarchyRef& h);
    static QStringList levelNames(const HierarchyRef& h);
    // The titles and texts of the message boxes shown so far.
    QStringList messages();
    // The person at the spreadsheet's window (shown at the first use).
    host::testing::WindowUser& atWindow() { return window.at(app); }

    ui::FormSet forms{QStringLiteral("VtFreeformEditTests")};
    QTemporaryDir dir;
    QString store;
    std::shared_ptr<sheet::Application> app;
    CubeRef cube;
    QStringList events;
    host::testing::TestWindow window;
};

}  // namespace vt::freeform::test
