#include "certificate_name.h"

#include <cstring>

#include "cstr.h"
#include "str_utils.h"

namespace {

// One DER element: its tag and its contents.
struct S_der {
    uint8_t tag;
    const uint8_t *data;
    uint32_t size;
};

// Reads the element at p (advanced past it); false when it does not fit before end.
bool ReadElement(const uint8_t *&p, const uint8_t *end, S_der &out)
{
    if (end - p < 2)
        return false;
    out.tag = *p++;
    uint32_t size = *p++;
    if (size & 0x80) {
        uint32_t bytes = size & 0x7f;
        if (bytes == 0 || bytes > 4 || uint32_t(end - p) < bytes)
            return false;
        size = 0;
        while (bytes--)
            size = (size << 8) | *p++;
    }
    if (size > uint32_t(end - p))
        return false;
    out.data = p;
    out.size = size;
    p += size;
    return true;
}

// The contents of an element as a reading range.
struct S_range {
    const uint8_t *p;
    const uint8_t *end;
    explicit S_range(const S_der &e) : p(e.data), end(e.data + e.size) {}
    bool Next(S_der &e) { return ReadElement(p, end, e); }
};

const uint8_t OID_COMMON_NAME[] = {0x55, 0x04, 0x03};
const uint8_t OID_SUBJECT_ALT_NAME[] = {0x55, 0x1d, 0x11};
const uint8_t TAG_SEQUENCE = 0x30, TAG_SET = 0x31, TAG_OID = 0x06, TAG_OCTETS = 0x04;
const uint8_t TAG_VERSION = 0xa0, TAG_EXTENSIONS = 0xa3;
const uint8_t TAG_DNS_NAME = 0x82, TAG_IP_ADDRESS = 0x87;

bool IsOid(const S_der &e, const uint8_t *oid, uint32_t size)
{
    return e.tag == TAG_OID && e.size == size && std::memcmp(e.data, oid, size) == 0;
}

bool SameNoCase(const uint8_t *a, uint32_t n, const char *b, uint32_t m)
{
    if (n != m)
        return false;
    for (uint32_t i = 0; i < n; i++)
        if (ToLowerAscii(char(a[i])) != ToLowerAscii(b[i]))
            return false;
    return true;
}

// A name from the certificate against the host; "*." matches exactly one leading label.
bool NameMatches(const uint8_t *name, uint32_t size, const char *host)
{
    uint32_t host_size = StrLen(host);
    if (memchr(name, 0, size))
        return false;
    if (size > 2 && name[0] == '*' && name[1] == '.') {
        const char *dot = std::strchr(host, '.');
        if (!dot || dot == host || !memchr(name + 2, '.', size - 2))
            return false;
        return SameNoCase(name + 2, size - 2, dot + 1, uint32_t(host + host_size - dot - 1));
    }
    return SameNoCase(name, size, host, host_size);
}

// Dotted IPv4 text -> 4 bytes.
bool ParseIpv4(const char *host, uint8_t out[4])
{
    for (int i = 0; i < 4; i++) {
        uint32_t v = 0, digits = 0;
        while (*host >= '0' && *host <= '9' && digits < 4) {
            v = v * 10 + uint32_t(*host++ - '0');
            digits++;
        }
        if (!digits || v > 255 || *host != (i < 3 ? '.' : 0))
            return false;
        out[i] = uint8_t(v);
        if (i < 3)
            host++;
    }
    return true;
}

// The subject alternative names: whether any names the host; *any_dns tells whether there was a
// name of the host's kind at all (else the common name is asked).
bool AltNamesMatch(const S_der &octets, const char *host, const uint8_t *ip, bool &any)
{
    const uint8_t *p = octets.data, *end = octets.data + octets.size;
    S_der names;
    if (!ReadElement(p, end, names) || names.tag != TAG_SEQUENCE)
        return false;
    S_range r(names);
    S_der name;
    while (r.Next(name)) {
        if (ip && name.tag == TAG_IP_ADDRESS) {
            any = true;
            if (name.size == 4 && std::memcmp(name.data, ip, 4) == 0)
                return true;
        } else if (!ip && name.tag == TAG_DNS_NAME) {
            any = true;
            if (NameMatches(name.data, name.size, host))
                return true;
        }
    }
    return false;
}

bool CommonNameMatches(const S_der &subject, const char *host)
{
    S_range rdns(subject);
    S_der set;
    while (rdns.Next(set)) {
        if (set.tag != TAG_SET)
            continue;
        S_range atvs(set);
        S_der atv;
        while (atvs.Next(atv)) {
            S_range parts(atv);
            S_der oid, value;
            if (atv.tag == TAG_SEQUENCE && parts.Next(oid) && parts.Next(value) &&
                IsOid(oid, OID_COMMON_NAME, sizeof OID_COMMON_NAME) &&
                NameMatches(value.data, value.size, host))
                return true;
        }
    }
    return false;
}

}  // namespace

bool CertificateNamesHost(const uint8_t *der, uint32_t size, const char *host)
{
    if (!der || !host || !*host)
        return false;
    const uint8_t *p = der;
    S_der certificate, tbs;
    if (!ReadElement(p, der + size, certificate) || certificate.tag != TAG_SEQUENCE)
        return false;
    S_range c(certificate);
    if (!c.Next(tbs) || tbs.tag != TAG_SEQUENCE)
        return false;
    // version (optional), serial, signature algorithm, issuer, validity, subject, key, ...
    S_range t(tbs);
    S_der e;
    if (!t.Next(e))
        return false;
    if (e.tag == TAG_VERSION && !t.Next(e))
        return false;
    S_der subject;
    for (int i = 0; i < 4; i++)
        if (!t.Next(i < 3 ? e : subject))
            return false;
    if (subject.tag != TAG_SEQUENCE)
        return false;
    uint8_t ip[4];
    bool is_ip = ParseIpv4(host, ip);
    bool any = false;
    while (t.Next(e)) {
        if (e.tag != TAG_EXTENSIONS)
            continue;
        S_range outer(e);
        S_der list, extension;
        if (!outer.Next(list) || list.tag != TAG_SEQUENCE)
            return false;
        S_range exts(list);
        while (exts.Next(extension)) {
            S_range parts(extension);
            S_der oid, value = {0, nullptr, 0};
            if (extension.tag != TAG_SEQUENCE || !parts.Next(oid) ||
                !IsOid(oid, OID_SUBJECT_ALT_NAME, sizeof OID_SUBJECT_ALT_NAME))
                continue;
            // extnValue follows an optional critical flag.
            while (parts.Next(value) && value.tag != TAG_OCTETS) {
            }
            if (value.tag == TAG_OCTETS && AltNamesMatch(value, host, is_ip ? ip : nullptr, any))
                return true;
        }
    }
    // Names of the host's kind in the alternative names are the only ones that count; an address
    // is never matched against the common name.
    if (any || is_ip)
        return false;
    return CommonNameMatches(subject, host);
}
