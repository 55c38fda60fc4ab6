/*
 * Copies text line by line, each line with the run of CR and LF characters after it. A line
 * starting with an authorization header is cut where the secret begins and "<hidden>" is appended.
 * When no line was cut, the original text comes back.
 */
#include "credential_mask.h"

#include "str_utils.h"

namespace {

const char *const CREDENTIAL_HEADERS[] = {"authorization:", "proxy-authorization:"};
const char *const HIDDEN = "<hidden>";

bool StartsWithNoCase(const char *text, const char *end, const char *prefix)
{
    // The prefixes are lower case, so only the text side is lowered.
    for (; *prefix; text++, prefix++)
        if (text == end || ToLowerAscii(*text) != *prefix)
            return false;
    return true;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

Cstr_c MaskCredentials(const Cstr_c &text)
{
    const char *p = text.Chars(), *end = p + text.Length();
    Cstr_c out;
    bool changed = false;
    while (p < end) {
        const char *line_end = p;
        while (line_end < end && *line_end != '\r' && *line_end != '\n')
            line_end++;
        const char *keep = line_end;
        for (const char *header : CREDENTIAL_HEADERS) {
            if (!StartsWithNoCase(p, line_end, header))
                continue;
            const char *v = p + StrLen(header);
            while (v < line_end && IsBlank(*v))
                v++;
            // The scheme word stays when a value follows it.
            const char *w = v;
            while (w < line_end && !IsBlank(*w))
                w++;
            const char *after = w;
            while (after < line_end && IsBlank(*after))
                after++;
            // "Authorization: Basic abc" keeps everything before "abc"; in "Authorization: abc"
            // nothing follows the word, so keep falls back to v; a bare "Authorization:" keeps the
            // whole line and gets no marker.
            keep = after < line_end ? after : v;
        }
        const char *next = line_end;
        while (next < end && (*next == '\r' || *next == '\n'))
            next++;
        Cstr_c part;
        part.AssignChars(p, uint32_t(keep - p));
        out << part;
        if (keep != line_end) {
            out << HIDDEN;
            changed = true;
        }
        part.AssignChars(line_end, uint32_t(next - line_end));
        out << part;
        p = next;
    }
    return changed ? out : text;
}
