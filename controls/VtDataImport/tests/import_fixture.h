#pragma once
// The fixture of the wizard's tests: an application folder with its store, the cube "Sales"
// (Product with Apples and Pears, Region with North and South, the measures Sales and Units) as a
// store item with its local cube and fact database beside the store, a registry of the test's own,
// a spreadsheet application, and a host form that creates the wizard by its ProgID and drives it
// late-bound as the add-in does. Events the wizard raised are recorded; traps fail the test.

#include "data_import.h"
#include "vm_data_import_ctrl.h"

#include "host/testing/window_user.h"
#include "sheet/fwd.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>

namespace vt::dataimport::test {

// Refusals: OK only, system modal, brought to the foreground.
constexpr int kRefusal = 69632;

class frmImportHost : public ui::Form {
public:
    explicit frmImportHost(ui::FormSet* set) : Form(set, QStringLiteral("frmImportHost")) {}
    QPointer<ui::Control> VmDataImportCtrl1;

protected:
    void build() override;
};

class ImportTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the host form and starts the wizard as the add-in does.
    void start();
    VmDataImportCtrl* wizard();
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    template <class T>
    T* ctl(const QString& name, int index = -1) {
        return sim().as<T>(name, index);
    }
    frmImportHost& host() { return forms.get<frmImportHost>(); }

    // Writes a file of the application folder.
    QString writeInput(const QString& name, const QByteArray& bytes);
    // The welcome page switched off or on in the registry.
    void setWelcome(bool show);

    void next() { sim().click(QStringLiteral("butNext")); }
    void back() { sim().click(QStringLiteral("butBack")); }
    // From the start to the input file page of the file route (welcome page shown).
    void toInputPage();
    // Picks a file of the application folder on the input page (the "All Files" filter).
    void pickFile(const QString& name);
    // From the start to the match page with this input file.
    void toMatchPage(const QString& file);
    // The texts of a list view's items, or of one column of them (0 the text, n the sub-item).
    QStringList listTexts(const QString& list, int column = 0);
    // The small icons of a list view's items.
    QList<int> listIcons(const QString& list);
    // The texts of the refusals shown since the last call.
    QStringList takeMessages();
    bool enabled(const QString& button);
    // The person at the host window over the spreadsheet (shown at the first use).
    host::testing::WindowUser& atWindow() { return window.at(app); }

    ui::FormSet forms{QStringLiteral("VtDataImportTests")};
    QString appDir;
    QString storePath;
    sheet::ApplicationRef app;
    QStringList captions;
    QList<bool> results;
    int expectedTraps = 0;
    host::testing::TestWindow window;

private:
    QByteArray savedHome_;
};

// Copies the "Sales" cube (archive item, local cube file and fact database) into a store folder,
// under another name when given; without the store item when withItem is false.
void installSalesCube(const QString& storePath, const QString& name = QStringLiteral("Sales"), bool withItem = true);

}  // namespace vt::dataimport::test
