#include "display_pixel_format.h"

#include "fatal_error.h"
#include "mem_alloc.h"

namespace {

struct S_depth {
    uint32_t bits, bytes, red, green, blue;
};
const S_depth DEPTHS[] = {
    {8, 1, 0, 0, 0},
    {12, 2, 0xF00, 0xF0, 0xF},
    {15, 2, 0x7C00, 0x3E0, 0x1F},
    {16, 2, 0xF800, 0x7E0, 0x1F},
    {24, 3, 0xFF0000, 0xFF00, 0xFF},
    {32, 4, 0xFF0000, 0xFF00, 0xFF},
};

}  // namespace

void InitPixelFormat(S_pixel_format &format, uint32_t bits_per_pixel)
{
    MemSet(&format, 0, sizeof format);
    format.bits_per_pixel = bits_per_pixel;
    for (const S_depth &d : DEPTHS) {
        if (d.bits == bits_per_pixel) {
            format.bytes_per_pixel = d.bytes;
            format.red_mask = d.red;
            format.green_mask = d.green;
            format.blue_mask = d.blue;
            return;
        }
    }
    FatalError("Wrong disp. mode!", bits_per_pixel);
}
