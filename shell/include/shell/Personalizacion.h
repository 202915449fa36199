#pragma once
// How the company's documents look: its logo ("db/<key>dimage.bmp", at most
// 200 x 90 pixels, stored as a 24-bit bitmap) and the layout customisation
// packs, one folder each inside "Personalizaciones" of the program folder.
#include <filesystem>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace travesa::shell {

inline constexpr int kLogoMaxWidth = 200;
inline constexpr int kLogoMaxHeight = 90;
inline constexpr const char* kPersonalizacionesFolder = "Personalizaciones";

// The caption of this area's messages: TituloSistema + " Logo".
std::string logoCaption();

// db/<key>dimage.bmp of the program folder (std::invalid_argument for a
// company key that is not one plain name).
std::filesystem::path logoPath(const std::string& claveEmpresa);

// Stores the bitmap at `source` as the company's logo, replacing the former
// one in one step, and tells the person the outcome. A path without a folder
// part does nothing. A file that is no readable bitmap, or larger than
// 200 x 90 pixels, leaves the former logo as it was. True when stored.
bool saveLogo(const std::string& claveEmpresa, const std::string& source, Prompter& prompter);

std::filesystem::path personalizacionesPath();

// The packs present, sorted without regard to letter case: the folders of
// "Personalizaciones" whose names do not begin with "." (an import under way
// works in such a hidden folder). Empty when the folder does not exist.
std::vector<std::string> listPacks();

enum class ImportResult { Imported, Exists, Failed };

// Brings the folder `source` in as a pack named after it. A pack of that name
// (compared without letter case) already present is left as it is, with no
// message. Otherwise the regular files directly inside `source`, other than
// those whose names begin with ".", are copied into a hidden temporary folder
// inside "Personalizaciones", which is then renamed into place; symbolic
// links, folders and special files are never copied. On a failure nothing is
// left behind and the person is told why.
ImportResult importPack(const std::filesystem::path& source, Prompter& prompter);

}  // namespace travesa::shell
