#pragma once
// An SMTP server on 127.0.0.1 for mail tests: python3-aiosmtpd run through
// /usr/bin/python3, with a self-signed certificate for 127.0.0.1 made at test
// time. It keeps every message it accepts and every login attempt it sees.
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempProgramFolder.h"

namespace travesa::test {

class SmtpSink {
public:
    enum class Mode {
        StartTls,     // plain connection that offers STARTTLS; login only after it
        NoTls,        // no encryption offered; a login is accepted in the clear
        ImplicitTls   // TLS from the first byte (as on port 465)
    };

    // Starts the server; throws std::runtime_error when it does not come up.
    explicit SmtpSink(Mode mode, std::string user = "factura@empresa.mx",
                      std::string password = "s3cret-pass");
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    // The server's certificate (PEM), to be trusted as a CA file.
    std::filesystem::path certificate() const { return dir_ / "cert.pem"; }

    // Raw messages received (as the client sent its DATA), oldest first.
    std::vector<std::string> messages() const;
    // Users named in the login attempts seen, oldest first.
    std::vector<std::string> logins() const;

    // A second self-signed certificate, not the server's.
    static void makeCertificate(const std::filesystem::path& cert, const std::filesystem::path& key);

private:
    TempDir dir_;
    int port_ = 0;
    int pid_ = -1;
};

}  // namespace travesa::test
