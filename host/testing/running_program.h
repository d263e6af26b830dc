#pragma once
// The fixture of tests that run the program as a person does: a fresh VANTREL_HOME (with the
// registry in it) for each test, the program's own first start and wiring, the host window at a
// person's size, and the menu bar clicked as a person clicks it.

#include "host/defaultsetup.h"
#include "host/hostwindow.h"
#include "host/testing/window_user.h"
#include "sheet/application.h"
#include "ui/testing/ui_test.h"
#include "ui/testing/user.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vt::ui {
class TreeView;
}

namespace vt::host::test {

// Runs the events until `done` holds or the time is up; whether it holds.
bool pumpUntil(const std::function<bool()>& done, int milliseconds);

// VANTREL_HOME set to a folder for the life of the object, the old value back afterwards.
class FreshHome {
public:
    explicit FreshHome(const QString& home);
    ~FreshHome();
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

private:
    QByteArray saved_;
};

class RunningProgram : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program's start: the first start's setup and installation, then the window.
    void startProgram();
    // Clicks an item of the menu bar as the person does: real clicks on the bar, on each menu on
    // the way and on the item. A failure to reach it fails the test; whether it was reached.
    bool clickMenu(const QStringList& captions);
    // The person's hands on the window: cells, keys, tabs, toolbars (host/testing/window_user.h).
    testing::WindowUser atWindow() { return testing::WindowUser(*host); }
    // Waits until the window has brought itself up to date with what the program did (its own
    // timer), as a person sees it a moment after acting. A window that does not fails the test.
    void waitForWindow();

    // The point of a cell of the active sheet in the window's grid.
    QPoint cellPoint(int row, int column);
    // The key of the node of a tree that shows this text (a failure when none does).
    static QString keyOf(ui::TreeView* tree, const QString& text);
    // A cell of the active sheet clicked and typed into, then Enter.
    void typeCell(int row, int column, const QString& text);

    // Messages the person was shown since the last look, "title: text" each.
    QStringList newMessages();

    QString storeFile() const;
    // A file of the application folder (beside the store).
    QString applicationFile(const QString& name) const;

    QString folder;
    std::unique_ptr<FreshHome> home;
    DefaultSetup setup;
    std::unique_ptr<HostWindow> host;
    std::shared_ptr<sheet::Application> app;
    QList<ui::Prompt> startPrompts;  // what the start asked of the person

private:
    qsizetype seenMessages_ = 0;
};

}  // namespace vt::host::test
