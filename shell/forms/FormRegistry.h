#pragma once
// The shell's forms use the suite's form registry and window helpers
// unqualified.
#include "ui/FormRegistry.h"
#include "ui/Windows.h"

namespace travesa::shell {
using namespace travesa::ui;
}  // namespace travesa::shell
