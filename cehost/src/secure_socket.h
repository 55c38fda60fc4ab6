// The secure side of cehost's sockets: TLS over a connected host socket with the armel OpenSSL.
// Not a platform service: winsock.cpp calls it and hands the chain to the program's hook.
#pragma once

#include <string>
#include <vector>

namespace cehost {

struct SecureSession;

// The result of a handshake: the server's chain (DER, server certificate first) and the
// verification problems found against the trust store (SSL_CERT_FLAG_... bits).
struct SecureChain {
    std::vector<std::string> certificates;
    unsigned flags = 0;
};

// Starts a client handshake on a connected socket (made non-blocking for the session's life),
// sending peer_name as the server name unless it is empty or an address. Null on failure with a
// Winsock error in error. The session offers TLS 1.2 and later only.
SecureSession *SecureStart(int fd, const std::string &peer_name, int &error);
// Advances the handshake without waiting: 1 done (the chain filled in), 0 waiting for the peer,
// -1 failed (error set).
int SecureContinue(SecureSession *session, SecureChain &chain, int &error);
// The whole handshake, waiting for the peer (bounded); null on failure with a Winsock error.
SecureSession *SecureHandshake(int fd, const std::string &peer_name, SecureChain &chain, int &error);
// Send of all bytes / receive of at least one (0 = closed); -1 with a Winsock error. Without wait
// they return at once: WSAEWOULDBLOCK when nothing could be done (a send may be partial).
int SecureSend(SecureSession *session, const char *data, int length, bool wait, int &error);
int SecureRecv(SecureSession *session, char *buffer, int length, bool wait, int &error);
// True when a recv would not block: decrypted data, the peer's close or an error is waiting.
bool SecureReadable(SecureSession *session);
// Sends the close notification (best effort) and frees the session; the socket stays open.
void SecureClose(SecureSession *session);

}  // namespace cehost
