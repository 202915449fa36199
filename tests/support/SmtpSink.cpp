#include "support/SmtpSink.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/FileIO.h"
#include "support/RunProgram.h"

extern char** environ;

namespace fs = std::filesystem;

namespace travesa::test {

namespace {

// The server: argv mode port dir user password. It writes "ready" once it
// listens, each message as msg-N.eml and each login attempt as a line of
// logins.txt.
constexpr const char* kScript = R"PY(
import sys, ssl, os, time, signal
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

mode, port, out, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
count = [0]

class Handler:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        with open(os.path.join(out, "msg-%d.eml" % count[0]), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        return "250 OK"

def auth(server, session, envelope, mechanism, data):
    login = data.login.decode() if isinstance(data.login, bytes) else str(data.login)
    pw = data.password.decode() if isinstance(data.password, bytes) else str(data.password)
    with open(os.path.join(out, "logins.txt"), "a") as f:
        f.write(login + "\n")
    ok = login == user and pw == password
    return AuthResult(success=ok, handled=False)

ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(os.path.join(out, "cert.pem"), os.path.join(out, "key.pem"))
kw = dict(authenticator=auth, auth_require_tls=(mode != "notls"), decode_data=False)
if mode == "starttls":
    c = Controller(Handler(), hostname="127.0.0.1", port=port, tls_context=ctx, require_starttls=True, **kw)
elif mode == "implicit":
    c = Controller(Handler(), hostname="127.0.0.1", port=port, ssl_context=ctx, **kw)
else:
    c = Controller(Handler(), hostname="127.0.0.1", port=port, **kw)
c.start()
open(os.path.join(out, "ready"), "w").write("ok")
signal.signal(signal.SIGTERM, lambda *a: (c.stop(), sys.exit(0)))
while True:
    time.sleep(1)
)PY";

int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (s >= 0) close(s);
        throw std::runtime_error("no free port");
    }
    close(s);
    return ntohs(addr.sin_port);
}

std::string slurp(const fs::path& p) { return tryReadFile(p).value_or(""); }

}  // namespace

void SmtpSink::makeCertificate(const fs::path& cert, const fs::path& key) {
    const auto run = runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                 "-keyout", key.string(), "-out", cert.string(), "-days", "2",
                                 "-subj", "/CN=127.0.0.1", "-addext",
                                 "subjectAltName=IP:127.0.0.1"});
    if (run.exitCode != 0) throw std::runtime_error("openssl req failed: " + run.err);
}

SmtpSink::SmtpSink(Mode mode, std::string user, std::string password) {
    makeCertificate(dir_ / "cert.pem", dir_ / "key.pem");
    {
        std::ofstream(dir_ / "sink.py") << kScript;
    }
    const char* modeText = mode == Mode::StartTls ? "starttls" : mode == Mode::ImplicitTls ? "implicit" : "notls";
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
        port_ = freePort();
        std::vector<std::string> argv = {"/usr/bin/python3", (dir_ / "sink.py").string(), modeText,
                                         std::to_string(port_), dir_.path().string(), user, password};
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (dir_ / "sink.log").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start /usr/bin/python3");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(dir_ / "ready")) {
                pid_ = pid;
                break;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended: port taken, try again
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (pid_ < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    if (pid_ < 0) throw std::runtime_error("SMTP sink did not start: " + slurp(dir_ / "sink.log"));
}

SmtpSink::~SmtpSink() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

std::vector<std::string> SmtpSink::messages() const {
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
        const fs::path p = dir_ / ("msg-" + std::to_string(i) + ".eml");
        if (!fs::exists(p)) break;
        out.push_back(slurp(p));
    }
    return out;
}

std::vector<std::string> SmtpSink::logins() const {
    std::vector<std::string> out;
    std::istringstream in(slurp(dir_ / "logins.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace travesa::test
