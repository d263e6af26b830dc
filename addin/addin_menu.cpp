// The add-in menu "Va&ntrel" on the worksheet menu bar, and the report add-in's menu shown or hidden.

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "Menus.cls";
// addMenu and removeMenus find the add-in's own menu by comparing captions with this text,
// ampersand included, so what is set and what is searched for have to stay the same string.
const QString kMenuCaption = QStringLiteral("Va&ntrel");

// Adds a button to a popup's controls, captions it and puts it into its variable.
void addButton(const sheet::ControlRef& popup, ButtonVariable& variable, const QString& caption) {
    sheet::ControlRef button = popup->Controls()->Add(sheet::msoControlButton);
    button->setCaption(caption);
    // The assignment is what connects the button's clicks to the handler held by the variable. The
    // variable keeps the button from then on, while the local reference ends with this function.
    variable = button;
}

}  // namespace

// Builds the whole menu anew on the first command bar. Menus left with the same caption are
// deleted first, so a repeated call ends with one menu and with the button variables pointing at
// its buttons.
void Menus::addMenu() {
    trap({deliverable(), kModule}, "Private Sub addMenu()", [&] {
        auto bar = xlApp->CommandBars()->Item(1);
        auto controls = bar->Controls();
        const int count = controls->Count();
        // Counts down because a deletion moves the later controls up one place. With five
        // controls, deleting number 3 turns number 4 into 3; counting up would step over it and
        // then ask for a fifth control that is gone.
        for (int i = count; i >= 1; --i) {
            sheet::ControlRef c = controls->Item(i);
            if (c->Caption() == kMenuCaption) c->Delete();
        }

        mainMenu = bar->Controls()->Add(sheet::msoControlPopup);
        mainMenu->setCaption(kMenuCaption);

        // The popups are held in local references only, as they just open. The buttons inside them
        // go into member variables, because those have clicks to be handled.
        sheet::ControlRef newMenu = mainMenu->Controls()->Add(sheet::msoControlPopup);
        newMenu->setCaption(QStringLiteral("&New"));
        addButton(newMenu, mnuNewCube, QStringLiteral("&Cube"));
        addButton(newMenu, mnuNewDataEntry, QStringLiteral("Data &Entry Worksheet"));
        addButton(newMenu, mnuNewDataLoading, QStringLiteral("Data &Loading Profile"));
        addButton(newMenu, mnuNewPivotTable, QStringLiteral("&PivotTable"));
        addButton(newMenu, mnuNewReport, QStringLiteral("&Formatted Report"));
        addButton(newMenu, mnuNewBook, QStringLiteral("&Briefing Book"));

        sheet::ControlRef openMenu = mainMenu->Controls()->Add(sheet::msoControlPopup);
        openMenu->setCaption(QStringLiteral("&Open"));
        addButton(openMenu, mnuOpenCube, QStringLiteral("&Cube"));
        addButton(openMenu, mnuOpenDataEntry, QStringLiteral("Data &Entry Worksheet"));
        addButton(openMenu, mnuOpenDataLoading, QStringLiteral("Data &Loading Profile"));
        addButton(openMenu, mnuOpenPivotTable, QStringLiteral("&PivotTable"));
        addButton(openMenu, mnuOpenReport, QStringLiteral("&Formatted Report"));
        addButton(openMenu, mnuOpenBook, QStringLiteral("&Briefing Book"));

        sheet::ControlRef organise = mainMenu->Controls()->Add(sheet::msoControlButton);
        // BeginGroup draws a separator line before the control. addButton sets a caption only, so
        // the buttons that start a group are put together by hand.
        organise->setBeginGroup(true);
        organise->setCaption(QStringLiteral("Organi&ze"));
        mnuOrganise = organise;
        addButton(mainMenu, mnuOptions, QStringLiteral("Op&tions"));
        sheet::ControlRef quickStart = mainMenu->Controls()->Add(sheet::msoControlButton);
        quickStart->setBeginGroup(true);
        quickStart->setCaption(QStringLiteral("&Quick Start Guide"));
        mnuQuickStart = quickStart;

        sheet::ControlRef helpMenu = mainMenu->Controls()->Add(sheet::msoControlPopup);
        helpMenu->setCaption(QStringLiteral("&Help"));
        addButton(helpMenu, mnuHelpContents, QStringLiteral("&Contents"));
        addButton(helpMenu, mnuHelpTutorials, QStringLiteral("&Tutorials"));
        addButton(helpMenu, mnuHelpAbout, QStringLiteral("&About"));
    });
}

void Menus::removeMenus() {
    trap({deliverable(), kModule}, "Private Sub removeMenus()", [&] {
        auto controls = xlApp->CommandBars()->Item(1)->Controls();
        const int count = controls->Count();
        for (int i = count; i >= 1; --i) {
            sheet::ControlRef c = controls->Item(i);
            const QString caption = c->Caption();
            // Three spellings count as the add-in's menu: access key on "n", access key on "V", or
            // none. addMenu clears the first spelling only.
            if (caption == kMenuCaption || caption == QLatin1String("Vantrel") || caption == QLatin1String("&Vantrel"))
                c->Delete();
        }
    });
}

void Menus::changeQuerymenu(bool visible) {
    trap({deliverable(), kModule}, "Public Sub changeQuerymenu(visible As Boolean)", [&] {
        auto controls = xlApp->CommandBars()->Item(1)->Controls();
        const int count = controls->Count();
        // Counting up is fine here, since nothing is deleted, and the search ends at the first
        // control with the caption.
        for (int i = 1; i <= count; ++i) {
            sheet::ControlRef c = controls->Item(i);
            if (c->Caption() == QLatin1String("&Report")) {
                c->setVisible(visible);
                break;
            }
        }
        sheet::CommandBarRef bar;
        // A failed lookup of this bar is swallowed and leaves the reference empty, so the report
        // menu can be switched without the bar being there.
        ignoreErrors([&] { bar = xlApp->CommandBars()->Item(QStringLiteral("Select Background Dimension Member")); });
        if (bar) bar->setVisible(visible);
    });
}

}  // namespace vt::vtmain
