/*
 * Turns HTML colour text into an ARGB value with full alpha. The text may be one of sixteen names,
 * or six hexadecimal digits with or without '#', and either form may follow "dark", which halves
 * each channel.
 */
#include "html_colour.h"

#include "str_utils.h"
#include "text_parse.h"
#include "text_tokens.h"

struct S_named_colour {
    const char *name;
    uint32_t argb;
};

static const S_named_colour named_colours[] = {
    {"black", 0xff000000}, {"green", 0xff008000}, {"silver", 0xffc0c0c0}, {"lime", 0xff00ff00},
    {"gray", 0xff808080},  {"olive", 0xff808000}, {"white", 0xffffffff},  {"yellow", 0xffffff00},
    {"maroon", 0xff800000}, {"navy", 0xff000080}, {"red", 0xffff0000},    {"blue", 0xff0000ff},
    {"purple", 0xff800080}, {"teal", 0xff008080}, {"fuchsia", 0xffff00ff}, {"aqua", 0xff00ffff},
};

// A name or a hexadecimal form; 1 for the hexadecimal form, 0 for a name, -1 for neither.
static int ParseColourValue(const char *text, uint32_t &colour) {
    if (!*text)
        return -1;
    for (const S_named_colour &c : named_colours) {
        if (!StrCompare(text, c.name)) {
            colour = c.argb;
            return 0;
        }
    }
    uint32_t length = StrLen(text);
    // Six digits, or seven characters with the leading '#': "#ff8000" has length 7.
    if (*text == '#' ? length != 7 : length != 6)
        return -1;
    const char *p = text + (*text == '#');
    uint32_t rgb = 0;
    // Each ParseHexByte step reads one channel, red first, and shifts the earlier channels up: ff,
    // 80 and 00 give 0xff8000.
    for (int i = 0; i < 3; ++i) {
        uint8_t channel;
        if (!ParseHexByte(p, channel))
            return -1;
        rgb = rgb << 8 | channel;
    }
    colour = 0xff000000 | rgb;
    return 1;
}

int ParseHtmlColour(const Cstr_c &text, uint32_t &colour) {
    const char *p = text.Chars();
    if (MatchPrefix(p, "dark", true, true)) {
        uint32_t value;
        int form = ParseColourValue(p, value);
        if (form < 0)
            return 0;
        // Each channel is shifted right by one, and the mask drops the bit carried in from the
        // channel above it: darkgreen, 0x008000, gives 0x004000.
        colour = 0xff000000 | ((value >> 1) & 0x7f7f7f);
        return form;
    }
    int form = ParseColourValue(p, colour);
    return form > 0 ? form : 0;
}
