// S_input_event: one key or pen event as the top window receives it, built by the framework from
// the display's raw input and lent to the window's input callback (which may rewrite the key).
#pragma once

#include <cstdint>

#include "display_keys.h"

struct S_input_event {
    uint32_t key_state = 0;      // E_key_state bits
    int32_t key = 0;             // E_key code; 0 for pen events
    uint8_t repeat = 0;          // an automatic repeat of a held key
    uint32_t pointer_flags = 0;  // POINTER_DOWN, POINTER_MOVE, POINTER_UP; 0 for keys
    int32_t x = 0, y = 0;        // pen position in canvas pixels
    uint8_t double_tap = 0;
    int32_t dx = 0, dy = 0;      // for a move: the movement since the last down or move

    bool IsPen() const { return (pointer_flags & (POINTER_DOWN | POINTER_MOVE | POINTER_UP)) != 0; }
    bool IsPenDown() const { return (pointer_flags & POINTER_DOWN) != 0; }
    bool IsPenMove() const { return (pointer_flags & POINTER_MOVE) != 0; }
    bool IsPenUp() const { return (pointer_flags & POINTER_UP) != 0; }
};
