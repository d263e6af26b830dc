#pragma once
// The fixture of the command and form tests: a spreadsheet application whose questions go to the
// scripted user, an application folder with an empty store file, the add-in's global state set as
// the connection sets it, and a Menus object holding the application (not connected). At the end
// every form of the add-in is unloaded and no trap may have fired unless the test said so.

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "addin/tests/protocol_double.h"
#include "sheet/application.h"
#include "testkit/qt_printers.h"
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

    std::shared_ptr<sheet::Application> app;
    std::unique_ptr<Menus> menus;
    QString appDir;
    int expectedTraps = 0;

private:
    QByteArray savedHome_;
};

}  // namespace vt::vtmain::testing
