// The colour scheme of the framework's test applications: the player's, with a light menu panel.
#pragma once

#include <cstdint>

// True with the scheme's colour for the ids it changes.
inline bool DemoSchemeColour(uint32_t id, uint32_t &argb)
{
    static const uint32_t colours[] = {0xff80b0d0, 0xff4040ff, 0, 0xffffffff, 0xff78a8c0, 0xffd8e4f0};
    if (id >= sizeof colours / sizeof colours[0] || !colours[id])
        return false;
    argb = colours[id];
    return true;
}
