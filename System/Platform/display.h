// C_display: the program's one window and its access to the screen. Only the operations that the
// program entry needs are declared so far; the display window grows this interface to its full
// operation list.
#pragma once

#include <cstdint>

#include "ce_types.h"

struct S_rect;

class C_display {
public:
    virtual ~C_display() {}
    // Shows the back buffer's rectangles on the screen; count 0 = the whole surface.
    virtual void Present(const S_rect *rects, uint32_t count) = 0;
    // The main window handle; its class name is the program's full path (single instance).
    virtual HWND GetWindow() = 0;
};
