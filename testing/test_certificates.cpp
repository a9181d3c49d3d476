#include "test_certificates.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "dev_certificates.hpp"

namespace test_support {
namespace {

std::filesystem::path make_temp_dir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "chat-test-pki-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

}  // namespace

// The demo server's generator makes exactly what the tests need: a fresh CA and a
// localhost certificate it signed, under the same file names.
TestCertificates::TestCertificates() : dir_(make_temp_dir()) {
    try {
        devserver::ensure_dev_certificates(devserver::tls_files_in(dir_));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        throw;
    }
}

TestCertificates::~TestCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

}  // namespace test_support
