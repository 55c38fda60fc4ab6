// S_button: a soft key or tool-bar button as drawing and pen tracking see it.
#pragma once

#include <cstdint>

#include "display_rect.h"

struct S_button {
    S_rect area;
    uint8_t armed;        // the pen went down on the button
    uint8_t pressed;      // the pen is over the button while armed: drawn sunken
    uint8_t long_hold;    // held for 500 to 2999 ms
    int32_t press_tick;   // ms
};
