#pragma once
// The briefing book wizard's tests: a host form that creates the wizard by ProgID and reaches it
// late-bound, as the add-in's briefing book window does, over a real application folder whose store
// holds the cube "Sales" and whose local cube file the OLAP provider built; the registry of the
// test's own with the application directory set; the real cube selector, viewer and help panel.

#include "controls/VtBBookWizard/bbook_wizard.h"
#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"
#include "olap/testing/fact_fixture.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/testing/ui_test.h"
#include "vendor/proclarity.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace vt::bbookwizard::testing {

// Message styles: OK, exclamation, system-modal, foreground.
constexpr int kErrorStyle = 69680;

class frmBookHost : public ui::Form {
public:
    explicit frmBookHost(ui::FormSet* set) : Form(set, QStringLiteral("frmBookHost")) {}
    QPointer<ui::Control> wizard;
    QStringList events;  // "step <n> <description>", "result True|False"

protected:
    void build() override;
};

class BookWizardTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the host (creating the wizard) after the test has set what it needs.
    frmBookHost& host();
    VmBriefBookWizardCtrl* wizard();
    vendor::KProClarity* viewer();
    // The user clicks a button of the command strip.
    void click(const QString& button);
    // Enabled state of Back, Next, Finish, Cancel, Help in this order ("10011": Back and Help off...).
    QString buttons();
    // The store's items of a type, by name.
    QStringList storeItems(int32_t type) const;
    // A cube item in the store (its archive), without a cube file.
    void addStoreCube(const QString& name);
    // Sets or removes (empty) the welcome switch.
    void setWelcomeSwitch(const QString& value);
    QString welcomeSwitch() const;

    olap::testing::FactFixture fx;  // its folder is the application folder
    QString storePath;
    ui::FormSet forms{QStringLiteral("VtBBookWizardTests")};

private:
    std::optional<testkit::FreshRegistryScope> registry_;
};

}  // namespace vt::bbookwizard::testing
