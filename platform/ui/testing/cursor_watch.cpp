#include "ui/testing/cursor_watch.h"

#include "ui/screen.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vt::ui {
namespace {

// The pointer value whose cursor has this shape (0 for the default arrow).
int pointerOfShape(Qt::CursorShape shape) {
    for (int p = 1; p <= 15; ++p)
        if (cursorFor(p).shape() == shape && shape != Qt::ArrowCursor) return p;
    return shape == Qt::BitmapCursor ? 99 : 0;
}

class CursorWatch : public QObject {
public:
    QList<PointerChange> changes;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::CursorChange) return false;
        if (watched == qApp) {
            changes.append({QStringLiteral("Screen"), Screen::mousePointer()});
        } else if (auto* w = qobject_cast<QWidget*>(watched);
                   w && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            // A form's window or a control's widget (Qt's own parts carry no name of ours).
            changes.append({w->objectName(), w->testAttribute(Qt::WA_SetCursor) ? pointerOfShape(w->cursor().shape()) : 0});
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
void clearPointerHistory() { watch().changes.clear(); }

}  // namespace vt::ui
