// The program's key codes and held-key bits, as the display window reports them to the
// application.
#pragma once

#include <cstdint>

enum E_key {
    KEY_NONE = 0,
    KEY_F3 = 1,
    KEY_F4 = 2,
    KEY_SOFT_LEFT = 3,     // F1
    KEY_SOFT_RIGHT = 4,    // F2
    KEY_DELETE = 7,
    KEY_BACK = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,        // the action key
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ALT = 18,
    KEY_LEFT = 20,
    KEY_UP = 21,
    KEY_RIGHT = 22,
    KEY_DOWN = 23,
    // No key of the device makes it (KeyCodeOfKey gives none): the menu turns a pen press
    // outside itself into it, and closes. Windows take it as their way out, as they do escape.
    KEY_END = 27,
    KEY_ESCAPE = 31,
    KEY_SPACE = 32,
    KEY_HASH = 35,         // F9
    KEY_STAR = 42,         // F8
    KEY_0 = 48,            // digits '0'-'9' are their characters
    KEY_UPPER_A = 65,      // 'A'-'Z' with shift held
    KEY_LOWER_A = 97,      // 'a'-'z'
    KEY_APP1 = 128,
    KEY_APP2 = 129,
    KEY_APP3 = 130,
    KEY_APP4 = 131,
};

enum E_key_state {
    KEY_STATE_LEFT = 0x1,
    KEY_STATE_UP = 0x2,
    KEY_STATE_RIGHT = 0x4,
    KEY_STATE_DOWN = 0x8,
    KEY_STATE_ENTER = 0x10,
    KEY_STATE_SOFT_LEFT = 0x20,
    KEY_STATE_SOFT_RIGHT = 0x40,
    KEY_STATE_BACK = 0x80,
    KEY_STATE_SHIFT = 0x800,
    KEY_STATE_DIGIT_0 = 0x1000,   // digit d: KEY_STATE_DIGIT_0 << d
    KEY_STATE_CONTROL = 0x40000000,
};

// Pointer flags of pen input.
enum {
    POINTER_DOWN = 0x1,
    POINTER_MOVE = 0x100,
    POINTER_UP = 0x10000,
};

// A virtual key -> its held bit (0 for keys without one) and its key code (0 for keys the
// program does not know); letters are lower case unless shift was already held.
uint32_t HeldBitOfKey(uint32_t virtual_key);
int32_t KeyCodeOfKey(uint32_t virtual_key, bool shift_held);
