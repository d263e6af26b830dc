#pragma once
// The person's actions at the host window, as the window's grid, menus and tabs turn them into the
// model's operations. Every action runs as the person's (protection applies even where code may
// write, Undo records it) and raises the same events as the host window does. An action the host
// refuses shows its message (through the application's prompts when there are any) and returns
// false; it does not throw.

#include "sheet/fwd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vt::sheet {

class UserActions {
public:
    explicit UserActions(ApplicationRef app) : app_(std::move(app)) {}
    virtual ~UserActions() = default;
    // References are on the active sheet of the active workbook.
    void select(const QString& ref);
    bool type(const QString& ref, const QString& text);
    bool paste(const QString& topLeft, const std::vector<QStringList>& block);
    // Cut, Copy and Paste through the application's clipboard (clipboard.h).
    bool copy(const QString& ref);
    bool cut(const QString& ref);
    bool pasteClipboard(const QString& topLeft);
    bool clear(const QString& ref);
    bool deleteRows(const QString& ref);
    bool insertRows(const QString& ref);
    bool deleteColumns(const QString& ref);
    bool insertColumns(const QString& ref);
    // True when the cell entered edit mode (no handler cancelled).
    bool doubleClick(const QString& ref);
    bool enteredEditMode() const { return editMode_; }
    bool switchSheet(const QString& name);
    bool switchWorkbook(const QString& name);
    bool closeWorkbook(const QString& name = QString());
    // Clicks a control of bar 1 by its captions, e.g. {"&File", "&Save"}; ampersands and case ignored.
    bool clickMenu(const QStringList& captions);
    bool click(const ControlRef& control);
    // File > New with a template file: opens it as Workbooks.Open does.
    bool fileNewFromTemplate(const QString& path);
    bool undo();
    // Any other action of the person (a host's dialogs), run by the same rules.
    bool perform(const std::function<void()>& action) { return act(action); }

    // The message of the last refused action ("" while none was refused).
    const QString& lastRefusal() const { return lastRefusal_; }

protected:
    // Told of each refused action with its message.
    virtual void refused(const QString& message) {}
    // Shows the person why an action was refused, in the host's message box.
    virtual void tell(const QString& message);

private:
    bool act(const std::function<void()>& f);
    ApplicationRef app_;
    bool editMode_ = false;
    QString lastRefusal_;
};

}  // namespace vt::sheet
