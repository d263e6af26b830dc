#pragma once
// The mouse pointers a person sees change, watched for the tests: the application's pointer
// (Screen::setMousePointer, target "Screen") and the pointer over a form or control (target: the
// window's or control's object name), in the order they changed. The watch starts with the first
// call and sees what Qt tells of each change (QEvent::CursorChange); UiTest clears it before every
// test.
//
//   ui::clearPointerHistory();
//   ... the operation ...
//   EXPECT_EQ(ui::pointerHistory().first().pointer, ui::vbHourglass);

#include <QList>
#include <QString>

namespace vt::ui {

// One change of a mouse pointer: who (the screen, a form or a control) and the new value (0 default,
// 11 hourglass, ...).
struct PointerChange {
    QString target;
    int pointer;
};
const QList<PointerChange>& pointerHistory();
void clearPointerHistory();

}  // namespace vt::ui
