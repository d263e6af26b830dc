#pragma once
// The fixture of the command and form tests: a spreadsheet application whose questions go to the
// scripted user, an application folder with an empty store file, the add-in's global state set as
// the connection sets it, and a Menus object holding the application whose menu is on the menu bar
// with every item shown and usable. The commands are clicked on the host window's menu bar. At the
// end every form of the add-in is unloaded and no trap may have fired unless the test said so.

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "addin/testing/protocol_double.h"
#include "host/testing/window_user.h"
#include "sheet/application.h"
#include "runtime/testing/qt_printers.h"
#include "ui/testing/ui_test.h"

#include <QString>
#include <memory>

namespace vt::vtmain::testing {

class CommandsTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the application folder.
    QString appFile(const QString& name) const;
    // Adds an item to the store from a file with that content.
    void addStoreItem(const QString& name, int32_t type, const QByteArray& content);
    // A store pointer item naming a path.
    void addPointer(const QString& name, int32_t type, const QString& path);
    QStringList storeItems(int32_t type) const;
    // Clicks an entry of the window's menu bar, e.g. {"Vantrel", "New", "Cube"}; whether it was
    // reached. The window opens at the test's first action on it.
    bool clickMenu(const QStringList& captions) { return atWindow().clickMenu(captions); }
    host::testing::WindowUser& atWindow() { return window.at(app); }

    std::shared_ptr<sheet::Application> app;
    std::unique_ptr<Menus> menus;
    QString appDir;
    int expectedTraps = 0;
    host::testing::TestWindow window;

private:
    QByteArray savedHome_;
};

}  // namespace vt::vtmain::testing
