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

// Performs the client handshake on a connected, blocking socket (made non-blocking for the
// session's life). Null on failure with a Winsock error in error.
SecureSession *SecureHandshake(int fd, SecureChain &chain, int &error);
// Blocking send of all bytes / receive of at least one (0 = closed); -1 with a Winsock error.
int SecureSend(SecureSession *session, const char *data, int length, int &error);
int SecureRecv(SecureSession *session, char *buffer, int length, int &error);
// True when a recv would not block: decrypted data, the peer's close or an error is waiting.
bool SecureReadable(SecureSession *session);
// Sends the close notification (best effort) and frees the session; the socket stays open.
void SecureClose(SecureSession *session);

}  // namespace cehost
