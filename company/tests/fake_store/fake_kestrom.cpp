// A stand-in for the invoice store library in the data-module tests: it
// records each call of the two table-creating exports in "calls.txt" of the
// folder it is given, so a test can check what the data module passed.
#include <cstdint>
#include <fstream>
#include <string>

namespace {
void record(const char* what, const char* rfc, const char* appPath) {
    std::ofstream out(std::string(appPath) + "/calls.txt", std::ios::app);
    out << what << '|' << rfc << '|' << appPath << '\n';
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t createTableComprobantePadre(
    const char* rfc, const char* appPath) {
    record("padre", rfc, appPath);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int32_t createTableComprobanteParcialidad(
    const char* rfc, const char* appPath) {
    record("parcialidad", rfc, appPath);
    return 0;
}
