// Shared by the tests that talk to a scripted TCP or TLS server on 127.0.0.1 (script_server.py)
// and by those that need test certificates made by the host's openssl.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cehost.h"
#include "run_command.h"

namespace script_server {

inline std::string Quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One run of script_server.py: started with the script (JSON), it prints its port; Finish waits
// for it to end by itself and returns its RESULT line (JSON). options: the server's options
// (already quoted), e.g. "--sni NAME CERT KEY".
class C_script_server {
public:
    explicit C_script_server(const std::string &script, const std::string &cert = "",
                             const std::string &key = "", const std::string &options = "")
    {
        Start(script, cert, key, options);
    }
    // A listener that never accepts (connects to it hang) until Finish.
    static C_script_server *NeverAccepting()
    {
        char pattern[] = "/tmp/kova-no-accept.XXXXXX";
        int fd = mkstemp(pattern);
        if (fd >= 0)
            close(fd);
        unlink(pattern);
        C_script_server *server = new C_script_server();
        server->stop_file_ = pattern;
        server->Start("[]", "", "", "--no-accept " + Quote(pattern));
        return server;
    }
    ~C_script_server() { Finish(); }

    uint16_t Port() const { return port_; }

    std::string Finish()
    {
        if (!stop_file_.empty()) {
            FILE *stop = fopen(stop_file_.c_str(), "w");
            if (stop)
                fclose(stop);
        }
        std::string result = Collect();
        if (!stop_file_.empty()) {
            unlink(stop_file_.c_str());
            stop_file_.clear();
        }
        return result;
    }

private:
    C_script_server() {}

    void Start(const std::string &script, const std::string &cert, const std::string &key,
               const std::string &options)
    {
        std::string program = std::string(KOVA_SOURCE_DIR) + "/cehost/tests/script_server.py";
        std::string command = "python3 " + Quote(program) + " " + options + " " + Quote(script);
        if (!cert.empty())
            command += " " + Quote(cert) + " " + Quote(key);
        pipe_ = popen(command.c_str(), "r");
        char line[256];
        if (pipe_ && fgets(line, sizeof line, pipe_))
            sscanf(line, "PORT %hu", &port_);
        EXPECT_NE(port_, 0) << "the test server did not start";
    }

    std::string Collect()
    {
        if (!pipe_)
            return result_;
        char buffer[4096];
        std::string out;
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe_)) > 0)
            out.append(buffer, n);
        pclose(pipe_);
        pipe_ = nullptr;
        size_t at = out.find("RESULT ");
        result_ = at == std::string::npos ? "" : out.substr(at + 7);
        while (!result_.empty() && result_.back() == '\n')
            result_.pop_back();
        return result_;
    }

    FILE *pipe_ = nullptr;
    uint16_t port_ = 0;
    std::string result_;
    std::string stop_file_;
};

// A field of the server's result for one connection, read by Python (the oracle for JSON).
inline std::string ResultField(const std::string &result, int connection, const std::string &field)
{
    std::string program = "import json,sys\nr=json.loads(sys.argv[1])[" + std::to_string(connection) +
                          "]\nsys.stdout.write(str(r.get(" + Quote(field) + ",'')))\n";
    return run_command::RunCommand("python3 -c " + Quote(program) + " " + Quote(result));
}

// Test certificates made by the host's openssl in a fresh host folder: a CA ("ca.pem") and, each
// with "<name>.pem", "<name>.key" and "<name>.der": "good" (localhost and 127.0.0.1, from the CA),
// "wrong" (wrong.example), "expired" (as good, expired), "self" (self-signed localhost),
// "cn_only" (common name localhost, no alternative names), "wildcard" (*.example.test).
inline std::string MakeTestCertificates()
{
    std::string dir = run_command::RunCommand("mktemp -d \"${TMPDIR:-/tmp}/kova-certs.XXXXXX\"");
    while (!dir.empty() && dir.back() == '\n')
        dir.pop_back();
    std::string script =
        "set -e; cd " + Quote(dir) + "\n"
        "key='-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes'\n"
        "openssl req -x509 $key -keyout ca.key -out ca.pem -subj '/CN=Kova Test CA' -days 2\n"
        "leaf() {\n"
        "  openssl req $key -keyout $1.key -out $1.csr -subj \"/CN=$2\"\n"
        "  if [ -n \"$3\" ]; then echo \"subjectAltName=$3\" > $1.ext; else : > $1.ext; fi\n"
        "  openssl x509 -req -in $1.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out $1.pem"
        " -days $4 -extfile $1.ext\n"
        "}\n"
        "leaf good localhost DNS:localhost,IP:127.0.0.1 2\n"
        "leaf wrong wrong.example DNS:wrong.example 2\n"
        "leaf expired localhost DNS:localhost,IP:127.0.0.1 -1\n"
        "leaf cn_only localhost '' 2\n"
        "leaf wildcard '*.example.test' 'DNS:*.example.test' 2\n"
        "openssl req -x509 $key -keyout self.key -out self.pem -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -days 2\n"
        "for c in good wrong expired cn_only wildcard self; do"
        " openssl x509 -in $c.pem -outform der -out $c.der; done\n";
    int status = 0;
    run_command::RunCommand("( " + script + ") >/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0) << "openssl could not make the test certificates";
    return dir;
}

inline void RemoveFolder(const std::string &dir)
{
    if (dir.find("kova-certs.") != std::string::npos)
        run_command::RunCommand("rm -rf " + Quote(dir));
}

// A whole host file; empty when it cannot be read.
inline std::string ReadHostFile(const std::string &path)
{
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

// A test suite with the test certificates, the test CA being the device's trust store.
class C_certificate_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = MakeTestCertificates();
        cehost::SetTrustStore(dir_ + "/ca.pem");
    }
    static void TearDownTestSuite()
    {
        cehost::SetTrustStore("");
        RemoveFolder(dir_);
    }
    static std::string Cert(const std::string &name) { return dir_ + "/" + name + ".pem"; }
    static std::string Key(const std::string &name) { return dir_ + "/" + name + ".key"; }
    // The certificate in DER form.
    static std::string Der(const std::string &name) { return ReadHostFile(dir_ + "/" + name + ".der"); }

    static inline std::string dir_;
};

}  // namespace script_server
