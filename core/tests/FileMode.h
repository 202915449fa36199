#pragma once
// The permission bits of a file, for tests that check private files stay private.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

inline unsigned fileMode(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}
