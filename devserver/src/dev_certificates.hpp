#pragma once

#include <filesystem>

namespace devserver {

// The TLS files of the login service in the data directory.
struct TlsFiles {
    std::filesystem::path ca_cert;      // what clients trust
    std::filesystem::path ca_key;       // signs the server certificate; never served
    std::filesystem::path server_cert;  // for DNS:localhost and IP:127.0.0.1
    std::filesystem::path server_key;
};

TlsFiles tls_files_in(const std::filesystem::path& dir);

// Makes a development CA and a server certificate signed by it when any of the four
// files is missing, and returns whether it did; later starts keep using the files (and
// so a client built to trust this CA). Keys are written readable by the owner only.
// Throws std::runtime_error when OpenSSL or the file system fails.
bool ensure_dev_certificates(const TlsFiles& files);

}  // namespace devserver
