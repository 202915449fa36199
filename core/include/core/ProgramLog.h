#pragma once
// The program's log: dated lines appended to Travesa.log in the program
// folder, for what the program does on its own with nobody watching (the
// TXT drop folder's alerts). Writing it never fails the caller.
#include <filesystem>
#include <string>

#include "core/Clock.h"

namespace travesa {

// <exe>/Travesa.log
std::filesystem::path programLogPath();

// Appends "d/m/yyyy h:nn:ss text" as one line (line breaks inside `text`
// become blanks). False when the log could not be written.
bool logPrograma(const std::string& text, const Clock& clock = defaultClock());

}  // namespace travesa
