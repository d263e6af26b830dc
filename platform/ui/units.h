#pragma once
// Positions and sizes are in twips, 15 to the pixel, fixed.

#include <cstdint>

namespace vt::ui {

constexpr int kTwipsPerPixel = 15;
constexpr int toPixels(int twips) { return twips / kTwipsPerPixel; }
constexpr int toTwips(int pixels) { return pixels * kTwipsPerPixel; }

// A control's place in its container, in twips.
struct Geom {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Mouse buttons and shift states of mouse and key events.
enum MouseButton : int16_t { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };
enum ShiftState : int16_t { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };

// Key codes the system tests.
enum KeyCode : int16_t {
    vbKeyBack = 8,
    vbKeyReturn = 13,
    vbKeyEscape = 27,
    vbKeyPageUp = 33,
    vbKeyPageDown = 34,
    vbKeyEnd = 35,
    vbKeyHome = 36,
    vbKeyUp = 38,
    vbKeyDown = 40,
    vbKeyDelete = 46,
};

// Mouse pointers.
enum MousePointerValue : int { vbDefault = 0, vbArrow = 1, vbHourglass = 11, vbArrowQuestion = 14, vbCustom = 99 };

// Drag actions and drag-over states.
enum DragAction : int { vbCancel = 0, vbBeginDrag = 1, vbEndDrag = 2 };
enum DragOverState : int16_t { vbEnter = 0, vbLeave = 1, vbOver = 2 };

// Old colour values: 0x00BBGGRR, or 0x80000000 plus a system colour index.
using OleColor = uint32_t;

}  // namespace vt::ui
