// The stamping stand-in's request handling through its C interface: the
// input is user, password, RFC, serie and CFDI separated by NUL bytes. Every
// request gets a reply, a stamp ("101 - ") or an error text with its code.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "navolt.h"

namespace {

bool wellFormedReply(const char* reply) {
    return reply && std::strlen(reply) >= 3 && reply[0] >= '1' && reply[0] <= '9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("NAVOLT_HOME", (fuzz::scratch() / "navolt").c_str(), 1);
        return true;
    }();
    (void)ready;
    std::vector<std::string> parts(1);
    for (char c : fuzz::bytes(data, size)) {
        if (c == '\0' && parts.size() < 5)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    parts.resize(5);
    char* reply = pruebaCFDIs(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str(),
                              parts[4].c_str());
    if (!wellFormedReply(reply)) std::abort();
    navoltFree(reply);
    reply = obtieneTimbre(parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str());
    if (!wellFormedReply(reply)) std::abort();
    navoltFree(reply);
    return 0;
}
