/*
 * Builds a throwaway certificate authority and a localhost server certificate signed by it, and
 * leaves them as PEM files in a fresh temporary directory that lives as long as the object. The
 * constructor does all the work: each certificate gets its basic fields from make_cert, then its
 * extensions, and last its signature, which covers everything set before it. An OpenSSL call that
 * check() finds failed becomes an exception, so a constructed object has its files in place.
 */
#include "test_certificates.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace test_support {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free_all(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using Bio = std::unique_ptr<BIO, BioFree>;

// Callers turn OpenSSL's differing success values (1, a positive size, a non-null pointer) into
// one bool. A failure reads, for example, "test certificates: RAND_bytes failed".
void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test certificates: ") + what + " failed");
    }
}

Pkey make_key() {
    Pkey key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

// `value` is in OpenSSL's configuration syntax, where a leading "critical," sets the critical
// flag. The context supplies the certificates that computed values need: "hash" is derived from
// the public key of `cert`, and "keyid" is copied from the subject key identifier of `issuer`, so
// both must already be there.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "certificate extension");
    // X509_add_ext appends a copy, so `ext` is still ours and is freed before check() can throw.
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    check(added, "adding an extension");
}

// A certificate for `key` named `common_name`, valid from an hour ago for two days.
// A null `issuer` makes it self-signed.
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer) {
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    check(X509_set_version(cert.get(), 2) == 1, "X509_set_version");
    unsigned char serial_bytes[16];
    check(RAND_bytes(serial_bytes, sizeof serial_bytes) == 1, "RAND_bytes");
    serial_bytes[0] &= 0x7F;  // a positive serial number
    BIGNUM* serial = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    check(serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get())),
          "serial number");
    BN_free(serial);
    // Both offsets are seconds from now, so the certificate expires 48 hours from now and spans 49
    // hours in all.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    check(X509_set_pubkey(cert.get(), key) == 1, "X509_set_pubkey");
    // This points into the certificate, so adding the entry edits the subject in place and there
    // is nothing to free.
    X509_NAME* name = X509_get_subject_name(cert.get());
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                     0) == 1,
          "subject name");
    // A self-signed certificate takes its own subject as issuer name, which is why the subject has
    // to be filled in first.
    X509* signer = issuer != nullptr ? issuer : cert.get();
    check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer name");
    return cert;
}

// `key` belongs to the issuer, not to the certificate's subject. X509_sign returns the signature's
// size, hence the comparison with 0 instead of 1.
void sign(X509* cert, EVP_PKEY* key) {
    check(X509_sign(cert, key, EVP_sha256()) > 0, "X509_sign");
}

void write_cert(const std::filesystem::path& path, X509* cert) {
    Bio out(BIO_new_file(path.c_str(), "w"));
    check(out != nullptr && PEM_write_bio_X509(out.get(), cert) == 1, "writing a certificate");
}

// With no cipher and no password callback the key is written unencrypted, so it loads without a
// passphrase.
void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
    Bio out(BIO_new_file(path.c_str(), "w"));
    check(out != nullptr &&
              PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
}

std::filesystem::path make_temp_dir() {
    // mkdtemp replaces the X's in this buffer, so it has to be writable and afterwards holds the
    // real path.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "chat-test-pki-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

}  // namespace

// The destructor does not run for an object whose constructor throws, so the catch block has to
// remove the directory itself.
TestCertificates::TestCertificates() : dir_(make_temp_dir()) {
    try {
        Pkey ca_key = make_key();
        Cert ca = make_cert(ca_key.get(), "Chat test CA", nullptr);
        add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
        add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        // Has to precede the authority key identifier: the CA is its own issuer, and "keyid" reads
        // the value set here.
        add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
        add_extension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
        sign(ca.get(), ca_key.get());

        Pkey server_key = make_key();
        Cert server = make_cert(server_key.get(), "localhost", ca.get());
        add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
        add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
        add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
        // Lists both forms, so a client that checks the host can connect by name or by loopback
        // address.
        add_extension(server.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        add_extension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
        add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
        sign(server.get(), ca_key.get());

        write_cert(ca_file(), ca.get());
        write_cert(cert_file(), server.get());
        write_key(key_file(), server_key.get());
    } catch (...) {
        // The error_code overload keeps a failed removal from replacing the exception being
        // rethrown.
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
