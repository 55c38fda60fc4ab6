// TLS client sessions over the host's sockets with Debian's armel OpenSSL. The socket is made
// non-blocking for the session, so that "readable" can be decided without blocking: a record
// that carries no data (a session ticket) must not make select report a socket that recv would
// then block on. Blocking operations wait with poll, bounded so that a silent peer cannot hang
// the device for ever.
#include "secure_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <cstdlib>
#include <mutex>
#include "ce_winsock.h"
#include "internal.h"

namespace cehost {

struct SecureSession {
    SSL_CTX *context;
    SSL *ssl;
    int fd;
    unsigned flags;      // verification problems met during the handshake
};

namespace {

const int WAIT_LIMIT_MS = 30000;     // longest a blocking secure operation waits for the peer
const char *const HOST_BUNDLE = "/etc/ssl/certs/ca-certificates.crt";

std::mutex g_trust_mutex;
std::string g_trust_store;           // SetTrustStore; empty = env or the host's bundle

std::string TrustStore()
{
    std::lock_guard<std::mutex> lock(g_trust_mutex);
    if (!g_trust_store.empty())
        return g_trust_store;
    const char *env = std::getenv("KOVA_TRUST_STORE");
    return env && *env ? env : HOST_BUNDLE;
}

unsigned FlagFor(int verify_error)
{
    switch (verify_error) {
    case X509_V_OK:
        return 0;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return SSL_CERT_FLAG_ISSUER_UNKNOWN;
    default:
        return SSL_CERT_FLAG_INVALID;
    }
}

// Every problem is collected and the handshake goes on: the program's hook decides.
int CollectProblems(int ok, X509_STORE_CTX *store)
{
    if (!ok) {
        SSL *ssl = static_cast<SSL *>(
            X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto *session = static_cast<SecureSession *>(SSL_get_app_data(ssl));
        session->flags |= FlagFor(X509_STORE_CTX_get_error(store));
    }
    return 1;
}

int WsaFromErrno(int err)
{
    switch (err) {
    case ECONNRESET: return WSAECONNRESET;
    case EPIPE: return WSAECONNABORTED;
    case ETIMEDOUT: return WSAETIMEDOUT;
    default: return WSAECONNABORTED;
    }
}

// The direction OpenSSL asks for before it can go on (POLLIN or POLLOUT); 0 (error set) when the
// call failed for good.
short WantedAfter(SecureSession *s, int result, int &error)
{
    int why = SSL_get_error(s->ssl, result);
    if (why == SSL_ERROR_WANT_READ)
        return POLLIN;
    if (why == SSL_ERROR_WANT_WRITE)
        return POLLOUT;
    error = why == SSL_ERROR_SYSCALL && errno ? WsaFromErrno(errno) : WSAECONNABORTED;
    return 0;
}

// Waits for the direction OpenSSL asks for; false (error set) on a time-out or a fatal error, and
// at once with WSAEWOULDBLOCK when the caller does not wait.
bool WaitAfter(SecureSession *s, int result, bool wait, int &error)
{
    short events = WantedAfter(s, result, error);
    if (!events)
        return false;
    if (!wait) {
        error = WSAEWOULDBLOCK;
        return false;
    }
    struct pollfd p = {s->fd, events, 0};
    int n;
    do
        n = poll(&p, 1, WAIT_LIMIT_MS);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        error = WSAETIMEDOUT;
        return false;
    }
    return true;
}

void Free(SecureSession *s)
{
    if (s->ssl)
        SSL_free(s->ssl);
    if (s->context)
        SSL_CTX_free(s->context);
    delete s;
}

// A name the server can be told: not empty and not an address (RFC 6066 sends no literals).
bool IsServerName(const std::string &name)
{
    unsigned char address[16];
    return !name.empty() && inet_pton(AF_INET, name.c_str(), address) != 1 &&
           inet_pton(AF_INET6, name.c_str(), address) != 1;
}

void TakeChain(SecureSession *s, SecureChain &chain)
{
    chain.flags = s->flags;
    chain.certificates.clear();
    STACK_OF(X509) *certs = SSL_get_peer_cert_chain(s->ssl);
    for (int i = 0; certs && i < sk_X509_num(certs); i++) {
        unsigned char *der = nullptr;
        int n = i2d_X509(sk_X509_value(certs, i), &der);
        if (n > 0)
            chain.certificates.emplace_back(reinterpret_cast<char *>(der), (size_t)n);
        OPENSSL_free(der);
    }
    if (chain.certificates.empty())
        chain.flags |= SSL_CERT_FLAG_INVALID;
}

}  // namespace

void SetTrustStore(const std::string &host_path)
{
    std::lock_guard<std::mutex> lock(g_trust_mutex);
    g_trust_store = host_path;
}

SecureSession *SecureStart(int fd, const std::string &peer_name, int &error)
{
    // OpenSSL writes with write(): a peer that has gone must give an error, never the host's
    // SIGPIPE (the device has no such signal).
    signal(SIGPIPE, SIG_IGN);
    auto *s = new SecureSession{SSL_CTX_new(TLS_client_method()), nullptr, fd, 0};
    error = WSAECONNABORTED;
    if (!s->context) {
        Free(s);
        return nullptr;
    }
    // Older protocols are refused whatever the library's defaults are.
    SSL_CTX_set_min_proto_version(s->context, TLS1_2_VERSION);
    // A peer that closes without the close notification has still closed (HTTP servers do).
    SSL_CTX_set_options(s->context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_clear_mode(s->context, SSL_MODE_AUTO_RETRY);
    std::string trust = TrustStore();
    if (SSL_CTX_load_verify_locations(s->context, trust.c_str(), nullptr) != 1)
        Log("cehost: secure sockets: cannot read the trust store " + trust);
    SSL_CTX_set_verify(s->context, SSL_VERIFY_PEER, CollectProblems);
    s->ssl = SSL_new(s->context);
    if (!s->ssl || !SSL_set_fd(s->ssl, fd) ||
        (IsServerName(peer_name) && !SSL_set_tlsext_host_name(s->ssl, peer_name.c_str()))) {
        Free(s);
        return nullptr;
    }
    SSL_set_app_data(s->ssl, s);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    error = 0;
    return s;
}

int SecureContinue(SecureSession *s, SecureChain &chain, int &error)
{
    int r = SSL_connect(s->ssl);
    if (r == 1) {
        TakeChain(s, chain);
        error = 0;
        return 1;
    }
    if (WantedAfter(s, r, error))
        return 0;
    ERR_clear_error();
    return -1;
}

SecureSession *SecureHandshake(int fd, const std::string &peer_name, SecureChain &chain, int &error)
{
    SecureSession *s = SecureStart(fd, peer_name, error);
    if (!s)
        return nullptr;
    for (;;) {
        int r = SSL_connect(s->ssl);
        if (r == 1)
            break;
        if (!WaitAfter(s, r, true, error)) {
            ERR_clear_error();
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            Free(s);
            return nullptr;
        }
    }
    TakeChain(s, chain);
    error = 0;
    return s;
}

int SecureSend(SecureSession *s, const char *data, int length, bool wait, int &error)
{
    int sent = 0;
    while (sent < length) {
        int r = SSL_write(s->ssl, data + sent, length - sent);
        if (r > 0)
            sent += r;
        else if (!WaitAfter(s, r, wait, error))
            return sent && error == WSAEWOULDBLOCK ? sent : -1;
    }
    return sent;
}

int SecureRecv(SecureSession *s, char *buffer, int length, bool wait, int &error)
{
    for (;;) {
        int r = SSL_read(s->ssl, buffer, length);
        if (r > 0)
            return r;
        if (SSL_get_error(s->ssl, r) == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (!WaitAfter(s, r, wait, error))
            return -1;
    }
}

bool SecureReadable(SecureSession *s)
{
    if (SSL_pending(s->ssl) > 0)
        return true;
    for (;;) {
        struct pollfd p = {s->fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            return false;
        // Let OpenSSL take what arrived: records without data leave nothing to read.
        char byte;
        int r = SSL_peek(s->ssl, &byte, 1);
        if (r > 0)
            return true;
        int why = SSL_get_error(s->ssl, r);
        if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE)
            return true;     // closed or failed: recv reports it
        ERR_clear_error();
    }
}

void SecureClose(SecureSession *s)
{
    if (!s)
        return;
    SSL_shutdown(s->ssl);
    ERR_clear_error();
    fcntl(s->fd, F_SETFL, fcntl(s->fd, F_GETFL) & ~O_NONBLOCK);
    Free(s);
}

}  // namespace cehost
