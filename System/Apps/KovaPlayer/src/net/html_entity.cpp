/*
 * Decodes the character references that follow an '&' and reads tag attributes from HTML text.
 * Numeric references are parsed directly. Named ones are looked up in html_entities by a linear
 * search in which the first equal name wins. Both functions take the cursor by reference and move
 * it past what they consume.
 */
#include "html_entity.h"

#include "text_tokens.h"
#include "text_parse.h"

struct S_html_entity {
    const char *name;
    uint16_t code;
};

// Standard code points, except where the fonts have no glyph: those give the byte of the
// Windows code page (euro, hellip, middot) or the nearest ASCII character (nbsp, not, uml,
// acute, iquest, times, tilde, the single and double quotes, dagger, lsaquo, rsaquo).
static const S_html_entity html_entities[] = {
    {"nbsp", 32}, {"amp", 38}, {"not", 45}, {"apos", 39}, {"quot", 34}, {"lt", 60}, {"gt", 62},
    {"iexcl", 161}, {"cent", 162}, {"pound", 163}, {"curren", 164}, {"yen", 165}, {"brvbar", 166},
    {"sect", 167}, {"uml", 34}, {"copy", 169}, {"plusmn", 177}, {"euro", 128}, {"hellip", 133},
    {"deg", 176}, {"ordf", 170}, {"shy", 173}, {"cedil", 184}, {"ordm", 186}, {"frac14", 188},
    {"frac12", 189}, {"frac34", 190}, {"laquo", 171}, {"raquo", 187}, {"reg", 174}, {"acute", 39},
    {"micro", 181}, {"middot", 149}, {"middot", 149}, {"iquest", 63}, {"divide", 247},
    {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197}, {"AElig", 198}, {"aelig", 230}, {"Ccedil", 199}, {"Egrave", 200},
    {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203}, {"Igrave", 204}, {"Iacute", 205},
    {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211},
    {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214}, {"times", 120}, {"Oslash", 216},
    {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219}, {"Uuml", 220}, {"Yacute", 221},
    {"THORN", 222}, {"szlig", 223}, {"agrave", 224}, {"aacute", 225}, {"acirc", 226},
    {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234}, {"euml", 235}, {"igrave", 236}, {"iacute", 237},
    {"icirc", 238}, {"iuml", 239}, {"ntilde", 241}, {"eth", 240}, {"ograve", 242}, {"oacute", 243},
    {"ocirc", 244}, {"otilde", 245}, {"ouml", 246}, {"oslash", 248}, {"ugrave", 249},
    {"uacute", 250}, {"ucirc", 251}, {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"circ", 710},
    {"tilde", 126}, {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204},
    {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 39},
    {"rsquo", 39}, {"sbquo", 44}, {"ldquo", 34}, {"rdquo", 34}, {"bdquo", 34}, {"dagger", 43},
    {"Dagger", 43}, {"permil", 8240}, {"lsaquo", 60}, {"rsaquo", 62},
};

static bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

static bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

uint32_t DecodeHtmlEntity(const char *&cursor) {
    if (!*cursor)
        return 0;
    uint32_t code;
    const char *p = cursor;
    // Hexadecimal only when a hex digit follows "#x": "#x41;" skips "#x", reads 0x41 and then
    // consumes the ';'.
    if (p[0] == '#' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) {
        p += 2;
        ParseHex(p, code);
    } else if (p[0] == '#' && IsDecimalDigit(p[1])) {
        ++p;
        int32_t value;
        ParseInt(p, value);
        code = uint32_t(value);
    } else {
        Cstr_c name;
        // When no name follows, the result is '&', and a ';' right after it is still consumed
        // below.
        if (!ReadWord(p, name, ENTITY_DELIMITERS)) {
            code = '&';
        } else {
            const S_html_entity *e = html_entities;
            const S_html_entity *end = e + sizeof html_entities / sizeof *html_entities;
            while (e < end && !name.EqualsText(e->name))
                ++e;
            // Not a reference: the '&' stands for itself and the name stays in the text.
            if (e == end)
                return '&';
            code = e->code;
        }
    }
    // The ';' is optional, so "&amp" and "&amp;" both give 38.
    if (*p == ';')
        ++p;
    // The cursor moves only here, so both early returns leave it where it was.
    cursor = p;
    return code;
}

bool ParseAttribute(const char *&cursor, Cstr_c &name, Cstr_c &value, bool lower_case_value) {
    SkipWhitespace(cursor);
    if (!ReadToken(cursor, name, ATTRIBUTE_DELIMITERS))
        return false;
    name.ToLower();
    SkipWhitespace(cursor);
    // The value is cleared before the '=' test, so a bare attribute such as "checked" returns true
    // with an empty value.
    value.Clear();
    if (*cursor != '=')
        return true;
    ++cursor;
    SkipWhitespace(cursor);
    // Double quotes are tried, then single quotes, then a bare token ending at a blank or '>': for
    // href='a.htm' the value is a.htm.
    if (!ReadQuoted(cursor, value, '"') && !ReadQuoted(cursor, value, '\'') &&
        !ReadToken(cursor, value, " >"))
        return false;
    if (lower_case_value)
        value.ToLower();
    return true;
}
