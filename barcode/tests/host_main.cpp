// A stand-in host program for the bar code library: links libKodrix.so the
// way the main program does, prints the paths of the bar code libraries it
// loaded, and exits with the export's result.
//   kodrix_test_host <cfdi> <width> <height>
//   kodrix_test_host --prueba <width> <height>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "kodrix.h"

int main(int argc, char** argv) {
    if (argc != 4) return 100;
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int result = std::strcmp(argv[1], "--prueba") == 0 ? GeneraKodrixPrueba(width, height)
                                                             : GeneraKodrix(argv[1], width, height);
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> loaded;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        if (path.find("libKodrix") != std::string::npos ||
            path.find("libQRCodeLib") != std::string::npos)
            loaded.insert(path);
    }
    for (const auto& path : loaded) std::printf("%s\n", path.c_str());
    return result;
}
