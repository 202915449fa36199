#pragma once
// <regex>, without GCC 12's false "may be used uninitialized" inside its
// automaton when built with the address sanitizer (GCC bug 105616). The
// switch covers libstdc++'s regex code only: the warning stays on for ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
