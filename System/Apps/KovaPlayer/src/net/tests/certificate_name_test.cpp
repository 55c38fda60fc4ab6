// The server certificate's names against the host, with certificates made by openssl; bad input
// (every truncation and bounded byte mutations of a real certificate) names nothing and is read
// within its bounds.
#include <vector>

#include "certificate_name.h"
#include "script_server.h"

using namespace script_server;

namespace {

class CertificateName : public C_certificate_suite {
protected:
    static std::vector<uint8_t> Bytes(const char *name)
    {
        std::string der = Der(name);
        return std::vector<uint8_t>(der.begin(), der.end());
    }
};

TEST_F(CertificateName, NamesFromAlternativeNamesOrCommonName)
{
    struct S_case {
        const char *cert;
        const char *host;
        bool named;
    } cases[] = {
        {"good", "localhost", true},
        {"good", "LocalHost", true},
        {"good", "127.0.0.1", true},
        {"good", "127.0.0.2", false},
        {"good", "localhost.", false},
        {"good", "otherhost", false},
        {"wrong", "localhost", false},
        {"wrong", "wrong.example", true},
        {"cn_only", "localhost", true},
        {"cn_only", "127.0.0.1", false},       // an address is never taken from the common name
        {"wildcard", "a.example.test", true},
        {"wildcard", "a.b.example.test", false},
        {"wildcard", "example.test", false},
        {"good", "", false},
    };
    for (const S_case &k : cases) {
        std::vector<uint8_t> der = Bytes(k.cert);
        ASSERT_FALSE(der.empty());
        EXPECT_EQ(CertificateNamesHost(der.data(), uint32_t(der.size()), k.host), k.named)
            << k.cert << " by " << k.host;
    }
}

class CertificateNameHostile : public CertificateName {
};

TEST_F(CertificateNameHostile, TruncatedAndMutatedCertificates)
{
    std::vector<uint8_t> der = Bytes("good");
    ASSERT_FALSE(der.empty());
    for (size_t n = 0; n < der.size(); n++) {
        // A copy of exactly n bytes, so that a read past the end is the sanitizer's to see.
        std::vector<uint8_t> part(der.begin(), der.begin() + n);
        EXPECT_FALSE(CertificateNamesHost(part.data(), uint32_t(n), "localhost")) << n;
    }
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> bad = der;
        for (int flips = 0; flips < 3; flips++) {
            seed = seed * 1103515245u + 12345u;
            bad[(seed >> 8) % bad.size()] = uint8_t(seed >> 24);
        }
        CertificateNamesHost(bad.data(), uint32_t(bad.size()), "localhost");
        CertificateNamesHost(bad.data(), uint32_t(bad.size()), "127.0.0.1");
    }
}

}  // namespace
