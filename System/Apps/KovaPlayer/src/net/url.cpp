#include "url.h"

#include "text_tokens.h"

// Length of the "http://" or "https://" at the start, 0 when there is none.
static uint32_t SchemeLength(const char *url) {
    const char *p = url;
    if (MatchPrefix(p, "http://", true, true) || MatchPrefix(p, "https://", true, true))
        return uint32_t(p - url);
    return 0;
}

const char *SkipUrlScheme(const char *url) {
    return url + SchemeLength(url);
}

void SplitUrlBase(const Cstr_c &url, Cstr_c &base) {
    const char *text = url.Chars();
    uint32_t host = SchemeLength(text);
    if (!host)
        return;
    uint32_t len = url.Length();
    // Cut at the first '?'; one in the last place goes with the last segment below.
    int query = url.Find('?');
    if (query >= 0 && uint32_t(query) + 1 < len)
        len = uint32_t(query);
    bool add_slash = false;
    if (text[len - 1] != '/') {
        uint32_t i = len;
        while (i > host && text[i - 1] != '/')
            --i;
        if (i > host)
            len = i;
        else
            add_slash = true;   // no path: the host alone
    }
    Cstr_c out;
    out.AssignChars(text, len);
    if (add_slash)
        out << '/';
    // The authority stays whole: a relative link must reach the same port, and a cut at the
    // first "name:digits" would also cut a password.
    base = out;
}

void ResolveRelativeUrl(const Cstr_c &base, Cstr_c &link) {
    const char *l = link.Chars();
    if (SchemeLength(l))
        return;
    // The root is the base up to its first '/' after the host.
    const char *b = base.Chars();
    uint32_t root = SchemeLength(b);
    while (b[root] && b[root] != '/')
        ++root;
    Cstr_c out;
    if (*l == '/') {
        out.AssignChars(b, root);
        out << link;
    } else if (l[0] == '.' && l[1] == '.' && l[2] == '/') {
        uint32_t len = base.Length();
        while (l[0] == '.' && l[1] == '.' && l[2] == '/') {
            l += 3;
            // Up one folder: cut after the '/' before the last segment, never into the root.
            if (len >= 2) {
                uint32_t i = len - 1;
                while (i > root && b[i - 1] != '/')
                    --i;
                if (i > root)
                    len = i;
            }
        }
        out.AssignChars(b, len);
        out.AddTextParam(l);
    } else {
        out = base;
        out << link;
    }
    link = out;
}

// Characters that a file name of the device cannot hold.
static bool IsUnsafeNameChar(char c) {
    uint8_t u = uint8_t(c);
    if (u < ' ' || u > '~')
        return true;
    for (const char *p = "\"*/:<>?\\|"; *p; ++p)
        if (*p == c)
            return true;
    return false;
}

void FileNameFromUrl(Cstr_c &out, const char *url) {
    const char *end = url;
    while (*end && *end != '?')
        ++end;
    const char *start = end;
    while (start > url && start[-1] != '/' && start[-1] != '\\')
        --start;
    out.AssignChars(start, uint32_t(end - start));
    for (uint32_t i = 0; i < out.Length(); ++i) {
        char *c = out.At(i);
        if (IsUnsafeNameChar(*c))
            *c = '_';
    }
}
