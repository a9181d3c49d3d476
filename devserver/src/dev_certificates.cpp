/*
 * Makes a private certificate authority and a localhost server certificate signed by it, and
 * stores both with their keys as PEM files. ensure_dev_certificates does nothing when all four
 * files exist; otherwise it builds the whole set in memory before writing any of it. Each
 * certificate is built in a fixed order: make_cert fills in the basic fields, add_extension adds
 * to them, and sign comes last. OpenSSL failures become exceptions through check, and owning
 * pointers free the objects on the way out.
 */
#include "dev_certificates.hpp"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "secrets.hpp"

namespace devserver {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
// Frees a whole chain of BIOs, not just the first one.
struct BioFree {
    void operator()(BIO* p) const { BIO_free_all(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Counts 366 days to each year, so 3660 days in all, a little over ten calendar years. The
// 316,224,000 seconds still fit a 32-bit long.
constexpr long ten_years = 10L * 366 * 24 * 3600;

// Throws, so whatever no smart pointer owns has to be freed before the call, as add_extension does
// with its extension and make_cert with its serial.
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("making the development certificates: ") + what +
                                 " failed");
    }
}

Pkey make_key() {
    Pkey key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// The context names both certificates because values such as "hash" and "keyid:always" are
// computed from their keys and extensions. X509_add_ext stores a copy, so the extension is freed
// here whether or not adding worked.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "a certificate extension");
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    check(added, "adding an extension");
}

// A certificate for `key` named `common_name`, valid from a day ago for ten years
// (a day back, so a clock a little behind still accepts it). A null `issuer` makes it
// self-signed.
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer) {
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    check(X509_set_version(cert.get(), 2) == 1, "X509_set_version");
    Bytes serial_bytes = random_bytes(16);
    // Clears the top bit of the first byte, so 0xFF becomes 0x7F and the number has at most 127
    // bits.
    serial_bytes[0] &= 0x7F;  // a positive serial number
    BIGNUM* serial = BN_bin2bn(serial_bytes.data(), static_cast<int>(serial_bytes.size()), nullptr);
    const bool serial_set =
        serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
    BN_free(serial);
    check(serial_set, "the serial number");
    check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600) != nullptr, "notBefore");
    // Counted from now, not from notBefore.
    check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), ten_years) != nullptr, "notAfter");
    check(X509_set_pubkey(cert.get(), key) == 1, "X509_set_pubkey");
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("chat-devserver"), -1,
                                     -1, 0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(common_name), -1,
                                         -1, 0) == 1,
          "the subject name");
    // A self-signed certificate takes its issuer name from its own subject, so the subject must be
    // filled in before this point.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");
    // Still unsigned: the caller adds the extensions first, then calls sign.
    return cert;
}

// The signature covers all fields and extensions, so a change made afterwards would invalidate it.
// X509_sign returns the signature's length, hence the test for more than zero.
void sign(X509* cert, EVP_PKEY* key) {
    check(X509_sign(cert, key, EVP_sha256()) > 0, "X509_sign");
}

// Written under a temporary name and renamed, so that an interrupted start leaves no
// half-written file behind.
template <class Write>
void write_file(const std::filesystem::path& path, mode_t mode, Write write) {
    // Beside the target, as in ca.pem.new, so the rename stays within one file system and replaces
    // the old file in one step.
    const std::filesystem::path temporary = path.string() + ".new";
    // A leftover temporary file is emptied and reused. open applies the mode only to a file it
    // creates, so fchmod also covers the leftover.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    ::fchmod(fd, mode);  // whatever the umask left of it
    // BIO_CLOSE hands the descriptor to the BIO; only when no BIO could be made is it closed by
    // hand.
    Bio out(BIO_new_fd(fd, BIO_CLOSE));
    if (out == nullptr) {
        ::close(fd);
    }
    // On failure this throws before the rename, so an existing target keeps its contents.
    check(out != nullptr && write(out.get()) == 1 && BIO_flush(out.get()) == 1,
          "writing a PEM file");
    out.reset();
    std::filesystem::rename(temporary, path);
}

// Nothing secret, but the data folder is the owner's alone, every file in it as well.
void write_cert(const std::filesystem::path& path, X509* cert) {
    write_file(path, 0600, [cert](BIO* out) { return PEM_write_bio_X509(out, cert); });
}

// The null cipher and passphrase leave the key unencrypted in the file, so the mode must stay
// limited to the owner.
void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
    write_file(path, 0600, [key](BIO* out) {
        return PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace

// Only builds the paths; nothing is created or looked up.
TlsFiles tls_files_in(const std::filesystem::path& dir) {
    return {.ca_cert = dir / "ca.pem",
            .ca_key = dir / "ca.key",
            .server_cert = dir / "server.pem",
            .server_key = dir / "server.key"};
}

// Returns true when a new set was made. Only the files' presence is tested, not their dates or
// whether they match.
bool ensure_dev_certificates(const TlsFiles& files) {
    namespace fs = std::filesystem;
    // One missing file renews all four, the authority included, so clients that trusted the former
    // ca.pem must be given the new one.
    if (fs::exists(files.ca_cert) && fs::exists(files.ca_key) && fs::exists(files.server_cert) &&
        fs::exists(files.server_key)) {
        return false;
    }
    Pkey ca_key = make_key();
    Cert ca = make_cert(ca_key.get(), "chat-devserver development CA", nullptr);
    // pathlen:0 lets this authority sign server certificates but no further authorities below it.
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Must follow the subject key identifier: the authority identifier is copied from the
    // issuer's, and here the issuer is this same certificate.
    add_extension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    sign(ca.get(), ca_key.get());

    Pkey server_key = make_key();
    Cert server = make_cert(server_key.get(), "localhost", ca.get());
    add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    // TLS clients match the host they connect to against these names, so both localhost and the
    // loopback address work; another host name would have to be added here.
    add_extension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    add_extension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    // Signed with the authority's key, not the server's own, which is what lets a client that
    // trusts ca.pem accept it.
    sign(server.get(), ca_key.get());

    // The keys first: a CA file without its key is never left behind alone.
    write_key(files.ca_key, ca_key.get());
    write_key(files.server_key, server_key.get());
    write_cert(files.server_cert, server.get());
    // Written last: in a folder that held none of the files, a start interrupted earlier leaves
    // ca.pem missing, and the next start makes the set anew.
    write_cert(files.ca_cert, ca.get());
    return true;
}

}  // namespace devserver
