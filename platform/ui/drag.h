#pragma once
// Manual drag and drop between controls, and the record of OLE drags.
//
// A control's drag(1) begins a manual drag with that control as Source; while it runs, the
// control under the pointer gets DragOver(Source, x, y, State) (0 enter, 1 leave, 2 over) and on
// release DragDrop(Source, x, y). drag(0) cancels, drag(2) drops where the pointer is. The real
// mouse drives it, in the program and in the tests alike.

#include <QPointer>
#include <cstdint>

namespace vt::ui {

class Control;

class DragManager {
public:
    static void begin(Control* source);
    static void cancel(Control* source = nullptr);
    static bool active();
    static Control* source();
    // The pointer moves over target at x, y (twips of the target) during a manual drag.
    static void over(Control* target, float x, float y);
    // The button is released over target: DragDrop, and the drag ends.
    static void drop(Control* target, float x, float y);
    static void dropAtPointer();

    // OLE drags (the system has no drop target): the last one's source and allowed effects.
    static void noteOleDrag(Control* source, int32_t allowedEffects);
    static Control* lastOleSource();
    static int32_t lastOleEffects();
    static int oleDragCount();
};

}  // namespace vt::ui
