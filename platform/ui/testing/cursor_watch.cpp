#include "ui/testing/cursor_watch.h"

#include "ui/control.h"
#include "ui/form.h"
#include "ui/screen.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QWidget>

namespace vt::ui {
namespace {

// Tells the pointer changes of the application, of a form's window and of a control's widget (Qt's
// own parts change theirs too: those are not the program's). Qt tells of a cursor when a window is
// shown as well: a value that stays what it was (the default before the first change) is no change.
class CursorWatch : public QObject {
public:
    QList<PointerChange> changes;
    QHash<QString, int> last;

    void note(const QString& target, int pointer) {
        if (last.value(target, 0) == pointer) return;
        last.insert(target, pointer);
        changes.append({target, pointer});
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::CursorChange) return false;
        if (watched == qApp) {
            note(QStringLiteral("Screen"), Screen::mousePointer());
        } else if (auto* w = qobject_cast<QWidget*>(watched)) {
            if (Control* c = controlOf(w); c && c->widget() == w)
                note(c->name(), c->mousePointer());
            else if (Form* f = formOfWidget(w); f && f->window() == w)
                note(f->objectName(), f->mousePointer());
        }
        return false;
    }
};

CursorWatch& watch() {
    static CursorWatch* w = [] {
        auto* made = new CursorWatch;
        if (qApp) qApp->installEventFilter(made);
        return made;
    }();
    return *w;
}

}  // namespace

const QList<PointerChange>& pointerHistory() { return watch().changes; }
void clearPointerHistory() {
    watch().changes.clear();
    watch().last.clear();
}

}  // namespace vt::ui
