#pragma once
// The program version (the stand-in for the executable's version resource)
// and the update-check request. The request is prepared and released; it is
// never sent anywhere.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace travesa {

// The running program's version, four decimal numbers joined by ".".
std::string getVersion();

// The version of a file: the four numbers of a program or library of this
// suite (built with the version mark), "" for any other file or a file that
// cannot be read.
std::string getFileVersion(const std::filesystem::path& file);

// A multipart/form-data body of text fields, in the order added.
class MultipartBody {
public:
    MultipartBody();  // with a random boundary
    void addField(std::string name, std::string value);
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
    const std::string& boundary() const { return boundary_; }
    std::string contentType() const;
    std::string serialize() const;

private:
    std::string boundary_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

// The four fields of the update check: product abbreviation, installation,
// "Update" and the program version.
MultipartBody buildUpdateRequestBody(std::string_view version, std::string_view installation);

// A value that identifies this installation to the update service without
// revealing the machine: a SHA-256 digest (hex, 32 characters) of the
// machine id (or host name) and the program folder.
std::string installationId();

}  // namespace travesa
