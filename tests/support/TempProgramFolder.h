#pragma once
// A fresh program folder for one test: a temporary directory holding the
// data files of the build's program folder (ostring.xsl, layouts), set as
// TRAVESA_HOME for the test's lifetime and removed afterwards. It also points
// XDG_CONFIG_HOME and XDG_DATA_HOME inside itself so per-user keys and state
// never touch the real home.
#include <filesystem>
#include <string>

namespace travesa::test {

class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& rel) const { return root_ / rel; }

private:
    std::filesystem::path root_;
    std::string oldHome_, oldConfig_, oldData_;
    bool hadHome_ = false, hadConfig_ = false, hadData_ = false;
};

// A fresh empty temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path operator/(const std::string& rel) const { return root_ / rel; }

private:
    std::filesystem::path root_;
};

}  // namespace travesa::test
