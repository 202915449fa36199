#include "shell/Personalizacion.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "core/Bitmap.h"
#include "core/Constants.h"
#include "core/Encoding.h"
#include "core/FileIO.h"
#include "core/ProgramFolder.h"

namespace fs = std::filesystem;

namespace travesa::shell {

namespace {

constexpr const char* kLogoSaved = "Se ha guardado el logo a utilizar";
constexpr const char* kLogoTooLarge = "La imagen de logo debe tener una medida máxima de 200 x 90 pixeles";

[[noreturn]] void fail(const std::string& what, const fs::path& path) {
    throw FileError(what + " \"" + path.string() + "\": " + std::strerror(errno));
}

// The pack's name: the chosen folder's own name.
std::string packName(const fs::path& source) {
    fs::path p = source.lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

}  // namespace

std::string logoCaption() { return std::string(TituloSistema) + " Logo"; }

fs::path logoPath(const std::string& claveEmpresa) {
    if (!isPlainSegment(claveEmpresa))
        throw std::invalid_argument("company key is not a plain name: " + claveEmpresa);
    return programFolder() / "db" / (claveEmpresa + "dimage.bmp");
}

bool saveLogo(const std::string& claveEmpresa, const std::string& source, Prompter& prompter) {
    if (fs::path(source).parent_path().empty()) return false;
    try {
        Bitmap picture = loadBmp(source);
        if (picture.empty()) throw BitmapError("Bitmap image is not valid");
        if (picture.width > kLogoMaxWidth || picture.height > kLogoMaxHeight) {
            prompter.message(logoCaption(), kLogoTooLarge, MsgIcon::Warning);
            return false;
        }
        writeFileAtomic(logoPath(claveEmpresa), encodeBmp(picture));
    } catch (const std::exception& e) {
        prompter.message(logoCaption(), e.what(), MsgIcon::Error);
        return false;
    }
    prompter.message(logoCaption(), kLogoSaved, MsgIcon::Information);
    return true;
}

fs::path personalizacionesPath() { return programPath(kPersonalizacionesFolder); }

std::vector<std::string> listPacks() {
    std::vector<std::string> packs;
    std::error_code ec;
    for (fs::directory_iterator it(personalizacionesPath(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        std::error_code typeError;
        if (it->is_directory(typeError)) packs.push_back(name);
    }
    std::sort(packs.begin(), packs.end(), [](const std::string& a, const std::string& b) {
        const std::string la = asciiLower(a), lb = asciiLower(b);
        return la != lb ? la < lb : a < b;
    });
    return packs;
}

ImportResult importPack(const fs::path& source, Prompter& prompter) {
    const std::string name = packName(source);
    if (!isPlainSegment(name) || name.front() == '.') {
        prompter.message(logoCaption(),
                         "La carpeta \"" + source.string() + "\" no puede ser una personalización",
                         MsgIcon::Error);
        return ImportResult::Failed;
    }
    for (const std::string& pack : listPacks())
        if (iequals(pack, name)) return ImportResult::Exists;

    const fs::path folder = personalizacionesPath();
    fs::path work;
    try {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw FileError("No se pudo crear \"" + folder.string() + "\": " + ec.message());
        std::string pattern = (folder / ".importando-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("No se pudo crear una carpeta en", folder);
        work = pattern;
        // The work folder is made private; the pack it becomes is read by every user.
        if (::chmod(work.c_str(), 0755) != 0) fail("No se pudo preparar", work);
        for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
            const std::string file = entry.path().filename().string();
            if (file.empty() || file.front() == '.') continue;
            if (!fs::is_regular_file(entry.symlink_status())) continue;
            copyRegularFileExclusive(entry.path(), work / file);
        }
        const fs::path target = folder / name;
        if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
            fail("No se pudo crear", target);
    } catch (const std::exception& e) {
        if (!work.empty()) {
            std::error_code ignored;
            fs::remove_all(work, ignored);
        }
        prompter.message(logoCaption(), "No se pudo agregar la personalización \"" + name + "\": " + e.what(),
                         MsgIcon::Error);
        return ImportResult::Failed;
    }
    return ImportResult::Imported;
}

}  // namespace travesa::shell
