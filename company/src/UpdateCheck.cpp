/*
 * Supplies version numbers, an update-request form body and an installation id. Versions are
 * normalized to four dotted numbers; getFileVersion finds them by scanning a file's bytes for the
 * mark this file embeds. Each MultipartBody gets its own random boundary, and installationId
 * hashes the machine id or host name together with the program folder.
 */
#include "company/UpdateCheck.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "core/Constants.h"
#include "core/ProgramFolder.h"
#include "company/Users.h"
#include "core/Version.h"

// Every program and library that links this file carries its version in
// this mark; getFileVersion() looks for it in place of a version resource.
extern "C" __attribute__((used)) const char travesa_file_version_mark[] =
    "\x01TravesaFileVersion=" TRAVESA_VERSION_STRING "\x02";

namespace travesa {

namespace {
constexpr std::string_view kMarkPrefix = "\x01TravesaFileVersion=";

// Four numbers; missing parts are 0.
std::string fourParts(std::string_view v) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : v) {
        if (c == '.') {
            parts.push_back(cur);
            cur.clear();
        } else if (c >= '0' && c <= '9') {
            cur += c;
        } else {
            return {};
        }
    }
    parts.push_back(cur);
    if (parts.size() > 4) return {};
    while (parts.size() < 4) parts.push_back("0");
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].empty() || parts[i].size() > 5 || std::stoul(parts[i]) > 65535) return {};
        if (i) out += '.';
        out += std::to_string(std::stoul(parts[i]));
    }
    return out;
}
}  // namespace

std::string getVersion() { return fourParts(TRAVESA_VERSION_STRING); }

std::string getFileVersion(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    while ((pos = data.find(kMarkPrefix, pos)) != std::string::npos) {
        size_t start = pos + kMarkPrefix.size();
        size_t end = data.find('\x02', start);
        // A run of at most 24 characters is parsed; a too long, unterminated or unparsable run is
        // skipped and the search resumes after that prefix, so a later valid mark can still be
        // found.
        if (end != std::string::npos && end - start <= 24) {
            std::string v = fourParts(std::string_view(data).substr(start, end - start));
            if (!v.empty()) return v;
        }
        pos = start;
    }
    return {};
}

MultipartBody::MultipartBody() {
    unsigned char r[12];
    // The boundary ends in 24 hex characters from 12 random bytes; without random bytes the
    // constructor throws.
    if (RAND_bytes(r, sizeof r) != 1) throw std::runtime_error("RAND_bytes");
    boundary_ = "----TravesaBoundary" + hexText(r, sizeof r);
}

void MultipartBody::addField(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

std::string MultipartBody::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

std::string MultipartBody::serialize() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        out += "--" + boundary_ + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        out += value + "\r\n";
    }
    out += "--" + boundary_ + "--\r\n";
    return out;
}

MultipartBody buildUpdateRequestBody(std::string_view version, std::string_view installation) {
    MultipartBody body;
    body.addField("100001", AbreviaturaProducto);
    body.addField("200002", std::string(installation));
    body.addField("400001", "Update");
    body.addField("400002", std::string(version));
    return body;
}

std::string installationId() {
    std::string source;
    std::ifstream id("/etc/machine-id");
    std::getline(id, source);
    if (source.empty()) {
        // When /etc/machine-id is missing or its first line is empty, the host name stands in; the
        // buffer keeps a final zero so the name stays terminated.
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        source = host;
    }
    source += '\n';
    source += programFolder().string();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(source.data(), source.size(), md, &len, EVP_sha256(), nullptr);
    // Only the first 16 bytes of the SHA-256 digest are used, giving 32 hex characters.
    return hexText(md, 16);
}

}  // namespace travesa
