/*
 * Maps a socket error code to a text for the user by a linear search of a small table, and always
 * appends the number.
 */
#include "socket_error_text.h"

namespace {

struct S_error_text {
    int32_t code;
    const char16_t *text;
};

const S_error_text ERROR_TEXTS[] = {
    {10049, u"The requested network address is not valid."},
    {10050, u"Network is down."},
    {10051, u"Network is unreachable."},
    {10053, u"Connection aborted."},
    {10054, u"Connection reset by peer."},
    {10060, u"Time-out."},
    {10061, u"Connection refused."},
    {11001, u"Host not found."},
};

}  // namespace

Cstr_w SocketErrorText(int32_t code)
{
    Cstr_w text;
    for (const S_error_text &e : ERROR_TEXTS)
        if (e.code == code)
            text = e.text;
    // Example: 10061 gives "Connection refused. Error number 10061", following the header's
    // format.
    text.AppendFormat(u" Error number %") << code;
    return text;
}
