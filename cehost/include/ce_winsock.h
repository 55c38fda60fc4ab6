// Sockets of the handheld (Winsock 2), with its secure-socket extension, over the host's BSD sockets
// and OpenSSL. Sockets block unless ioctlsocket(FIONBIO) says otherwise; select is the way to poll.
// Errors are the Winsock codes.
#pragma once

#include "ce_types.h"

typedef UINT_PTR SOCKET;
#define INVALID_SOCKET ((SOCKET)~0u)
#define SOCKET_ERROR (-1)

// WSAStartup.
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char *lpVendorInfo;
};
typedef WSADATA *LPWSADATA;
int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup();

int WSAGetLastError();
void WSASetLastError(int error);

// Winsock error codes.
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// Addresses (IPv4 only). The records (in_addr, sockaddr, sockaddr_in, hostent, timeval) have the
// same fields on the device and the host, so the host's are used; the byte-order helpers and
// inet_addr are the host's too. The calls whose behaviour is the platform's (Winsock errors,
// select over socket sets, the secure extension) are cehost's, by the platform's names through
// the renames below.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>

#define socket ce_socket
#define connect ce_connect
#define send ce_send
#define recv ce_recv
#define shutdown ce_shutdown
#define getsockname ce_getsockname
#define setsockopt ce_setsockopt
#define select ce_select
#define fd_set ce_fd_set
#define gethostbyname ce_gethostbyname
#define getsockopt ce_getsockopt

#ifndef INADDR_NONE
#define INADDR_NONE 0xFFFFFFFFu
#endif

// The host's resolver (its hosts file first); it blocks until the answer comes. The result belongs
// to the calling thread and stays valid until its next call.
struct hostent *gethostbyname(const char *name);

// Sockets.
SOCKET socket(int family, int type, int protocol);
// A blocking socket returns once connected (a secure one once its handshake is done and the hook
// accepted the chain). A non-blocking one fails at once with WSAEWOULDBLOCK while the connection
// (and the handshake) goes on: select then lists it as writable once connected and secured, or
// in the exception set when that failed, the reason being its SO_ERROR.
int connect(SOCKET s, const struct sockaddr *address, int length);
// Blocking: sends the whole buffer (or fails). Non-blocking: what fits, or WSAEWOULDBLOCK.
int send(SOCKET s, const char *data, int length, int flags);
// Blocking: waits for data; 0 when the peer closed. Non-blocking: WSAEWOULDBLOCK without data.
int recv(SOCKET s, char *buffer, int length, int flags);
// FIONBIO with a non-zero value makes the socket non-blocking, with zero blocking again.
#undef FIONBIO
#define FIONBIO 0x8004667Eu
int ioctlsocket(SOCKET s, long command, u_long *argument);
#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int getsockname(SOCKET s, struct sockaddr *address, int *length);
int setsockopt(SOCKET s, int level, int option, const char *value, int length);
// Only SOL_SOCKET / SO_ERROR: the error of the last non-blocking connect (an int), then cleared.
#undef SO_ERROR
#define SO_ERROR 0x1007
int getsockopt(SOCKET s, int level, int option, char *value, int *length);

// select: sets of sockets as a count and an array, as on the platform.
#undef FD_SETSIZE
#undef FD_ZERO
#undef FD_SET
#undef FD_ISSET
#undef FD_CLR
#define FD_SETSIZE 64
struct fd_set {
    UINT fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_SET(s, set) \
    do { if ((set)->fd_count < FD_SETSIZE) (set)->fd_array[(set)->fd_count++] = (s); } while (0)
int __WSAFDIsSet(SOCKET s, fd_set *set);
#define FD_ISSET(s, set) __WSAFDIsSet((SOCKET)(s), (fd_set *)(set))
// Returns the number of ready sockets and leaves only those in the sets; the first parameter is
// ignored. A null time-out waits for ever.
int select(int ignored, fd_set *read_set, fd_set *write_set, fd_set *except_set,
           const struct timeval *timeout);

// --- secure sockets -----------------------------------------------------------------------------
#undef SOL_SOCKET
#define SOL_SOCKET 0xffff        // the platform's level (the host's is 1)
#define SO_SECURE 0x2001            // setsockopt value: SO_SEC_SSL
#define SO_SEC_SSL 0x2004

// WSAIoctl control codes of the secure extension.
#define SO_SSL_SET_FLAGS 0x90730002u             // in: DWORD of SSL_FLAG_...
#define SO_SSL_SET_VALIDATE_CERT_HOOK 0x90730008u  // in: SSLVALIDATECERTHOOK
#define SO_SSL_SET_PEERNAME 0x90730004u          // in: the server's host name, zero-terminated
#define SO_SSL_PERFORM_HANDSHAKE 0x1073000Du     // performs a deferred handshake (on a
                                                 // non-blocking socket: see connect)
#define SSL_FLAG_DEFER_HANDSHAKE 0x0008u

// One certificate in DER form.
struct BLOB {
    ULONG cbSize;
    BYTE *pBlobData;
};
typedef BLOB *LPBLOB;

// The certificate hook: called during the handshake with the server's chain (server certificate
// first) and the platform's verification flags; a result other than SSL_ERR_OKAY rejects it.
typedef int (*SSLVALIDATECERTFUNC)(DWORD type, LPVOID arg, DWORD chain_length, LPBLOB chain,
                                   DWORD flags);
struct SSLVALIDATECERTHOOK {
    SSLVALIDATECERTFUNC HookFunc;
    LPVOID pvArg;
};
#define SSL_CERT_X509 1
// Verification flags handed to the hook.
#define SSL_CERT_FLAG_ISSUER_UNKNOWN 0x0001u    // the chain does not end in a trusted issuer
#define SSL_CERT_FLAG_INVALID 0x0002u           // expired, not yet valid or badly signed
// Hook results.
#define SSL_ERR_OKAY 0
#define SSL_ERR_FAILED 2
#define SSL_ERR_BAD_LEN 3
#define SSL_ERR_BAD_TYPE 4
#define SSL_ERR_BAD_DATA 5
#define SSL_ERR_NO_CERT 6
#define SSL_ERR_BAD_SIG 7
#define SSL_ERR_CERT_EXPIRED 8
#define SSL_ERR_CERT_REVOKED 9
#define SSL_ERR_CERT_UNKNOWN 10
#define SSL_ERR_SIGNATURE 11

typedef void *LPWSAOVERLAPPED;
typedef void *LPWSAOVERLAPPED_COMPLETION_ROUTINE;
// Only the secure-socket codes above; no overlapped operation.
int WSAIoctl(SOCKET s, DWORD code, LPVOID in, DWORD in_size, LPVOID out, DWORD out_size,
             LPDWORD returned, LPWSAOVERLAPPED overlapped,
             LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
