#pragma once
// GCC 12 misjudges the byte copies of std::string once they are inlined into
// a caller:
// - at -O3 it reports a copy of 2^63 bytes or more on a path of operator+,
//   insert and assign that cannot run (-Wrestrict, GCC bugs 105651, 105329);
// - it reports a write past the small-string buffer, or a read or write out of
//   the bounds of a string object, on the move and the append of a string
//   whose length it cannot see (-Wstringop-overflow, -Wstringop-overread,
//   -Warray-bounds, GCC bugs 105651, 109299).
// libstdc++'s char_traits.h turns the last three off around those copies, but
// GCC before 15 drops every `#pragma GCC diagnostic` of a precompiled header
// (GCC bug 64117), and our files build on one: the warnings then show, at
// other lines of ours for every optimisation level.
// These two go around the one statement of ours that inlined such a copy (or
// the function, where GCC puts the warning on its closing brace), and nowhere
// else; every other line keeps all four warnings, and other compilers need
// nothing.
#if defined(__GNUC__) && !defined(__clang__)
#define TRAVESA_STRING_COPY_WARNINGS_OFF                                                           \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")               \
        _Pragma("GCC diagnostic ignored \"-Wstringop-overflow\"")                                  \
            _Pragma("GCC diagnostic ignored \"-Wstringop-overread\"")                              \
                _Pragma("GCC diagnostic ignored \"-Warray-bounds\"")
#define TRAVESA_STRING_COPY_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define TRAVESA_STRING_COPY_WARNINGS_OFF
#define TRAVESA_STRING_COPY_WARNINGS_ON
#endif
