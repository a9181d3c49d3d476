#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// A certificate authority made for this test run and a server certificate it signed
// for 127.0.0.1 and localhost, as PEM files in a fresh temporary directory that is
// removed with this value. Each instance is a new, unrelated CA, so a second instance
// plays "an authority the client does not know". Throws std::runtime_error when
// OpenSSL fails.
class TestCertificates {
  public:
    TestCertificates();
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The CA certificate: what a client trusts (libcurl's CURLOPT_CAINFO).
    std::string ca_file() const { return (dir_ / "ca.pem").string(); }
    // The server's certificate (leaf only; the CA is the trust anchor) and its key.
    std::string cert_file() const { return (dir_ / "server.pem").string(); }
    std::string key_file() const { return (dir_ / "server.key").string(); }

  private:
    std::filesystem::path dir_;
};

}  // namespace test_support
