#pragma once
// The names a test file uses unqualified: the suite's own, the shared
// fixtures' (ScriptedPrompter, FixedClock, TempProgramFolder, ...) and
// std::filesystem as fs. A test adds its own engine's namespace after it.
#include <filesystem>

namespace travesa::test {}

namespace fs = std::filesystem;
using namespace travesa;
using namespace travesa::test;
