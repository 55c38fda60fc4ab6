// Whether a server certificate (DER) names the host that the program connected to: its subject
// alternative names (DNS names, or IPv4 addresses for a dotted host), else its common name. Bad
// or truncated certificates name nothing.
#pragma once

#include <cstdint>

bool CertificateNamesHost(const uint8_t *der, uint32_t size, const char *host);
