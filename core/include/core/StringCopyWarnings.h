#pragma once
// GCC 12 at -O3 reports a std::string copy of 2^63 bytes or more on a path
// of operator+, insert and assign that cannot run (-Wrestrict, GCC bugs
// 105651 and 105329). These two go around the one statement of ours that
// inlined such a copy, and nowhere else; other compilers need nothing.
#if defined(__GNUC__) && !defined(__clang__)
#define TRAVESA_STRING_COPY_WARNINGS_OFF \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define TRAVESA_STRING_COPY_WARNINGS_ON _Pragma("GCC diagnostic pop")
#else
#define TRAVESA_STRING_COPY_WARNINGS_OFF
#define TRAVESA_STRING_COPY_WARNINGS_ON
#endif
