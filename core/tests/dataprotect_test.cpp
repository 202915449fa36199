/*
 * Tests DataProtect, which turns a secret into a Base64 stored value under a per-user key file and
 * back. protect creates the key file on first use under the home folder that TempProgramFolder
 * provides. isProtected and looksProtected classify stored text, and unprotect returns plain text
 * unchanged, opens values made with this key, and throws NotOpened for values that carry the
 * header but do not open. Further tests cover key file permissions, a damaged key file, another
 * user's key, and several processes creating the first key at once.
 */
#include "core/DataProtect.h"
#include "core/Encoding.h"
#include "core/FileIO.h"

#include "support/TempProgramFolder.h"
#include "FileMode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

namespace fs = std::filesystem;
using namespace travesa;

TEST(DataProtect, RoundTripsAndNeverStoresThePlainText) {
    test::TempProgramFolder home;
    // The cases include an empty secret, non-ASCII UTF-8, an embedded NUL (kept by the length form
    // of the string constructor) and a long value.
    for (std::string secret : {std::string("12345678a"), std::string(), std::string("contraseña €"),
                               std::string("a\0b", 3), std::string(1000, 'x')}) {
        std::string stored = DataProtect::protect(secret);
        EXPECT_NE(stored, secret);
        // Secrets of three bytes or fewer are not searched for, since such short runs could turn
        // up by chance among random stored bytes.
        if (secret.size() > 3) EXPECT_EQ(Base64Decode(stored).find(secret), std::string::npos);
        EXPECT_TRUE(DataProtect::isProtected(stored));
        EXPECT_EQ(DataProtect::unprotect(stored), secret);
    }
    // A fresh nonce every time: equal secrets do not give equal stored values.
    EXPECT_NE(DataProtect::protect("same"), DataProtect::protect("same"));
}

TEST(DataProtect, KeyFileIsPrivateAndMadeOnce) {
    test::TempProgramFolder home;
    const fs::path key = home / ".config/travesa/datakey";
    EXPECT_EQ(DataProtect::keyFilePath(), key);
    EXPECT_FALSE(fs::exists(key));
    // The value is valid Base64 but lacks the header, so it is treated as plain and returned
    // exactly as given.
    EXPECT_EQ(DataProtect::unprotect("bm90IG91cnM="), "bm90IG91cnM=");  // reading makes no key
    EXPECT_FALSE(fs::exists(key));

    std::string stored = DataProtect::protect("pw");
    ASSERT_TRUE(fs::exists(key));
    // The key is 32 bytes; the file and its folder are open to the owner only.
    EXPECT_EQ(fs::file_size(key), 32u);
    EXPECT_EQ(fileMode(key), 0600u);
    EXPECT_EQ(fileMode(key.parent_path()), 0700u);
    const std::string keyBytes = readFile(key);
    DataProtect::protect("again");
    // A second protect must reuse the existing key, or the value stored earlier would no longer
    // open.
    EXPECT_EQ(readFile(key), keyBytes);
    EXPECT_EQ(DataProtect::unprotect(stored), "pw");
}

TEST(DataProtect, PlainValuesComeBackUnchangedAndDamagedOnesAreRefused) {
    test::TempProgramFolder home;
    const std::string stored = DataProtect::protect("secreto");
    // blob is the raw bytes behind the stored value, used below to flip single bits and re-encode.
    std::string blob = Base64Decode(stored);

    // Values kept in the clear by older settings are used as they stand.
    for (const std::string v : {"", "plain password", "c2VjcmV0bw==" /* Base64 without our header */, "TVP1",
                                 "VFZQMQ==" /* our header alone */}) {
        EXPECT_FALSE(DataProtect::isProtected(v)) << v;
        EXPECT_FALSE(DataProtect::looksProtected(v)) << v;
        EXPECT_EQ(DataProtect::unprotect(v), v);
    }
    // One of ours that does not open is never handed out as the password.
    std::vector<std::string> damaged = {
        stored.substr(0, stored.size() - 4),  // cut short
        stored + "AAAA",                      // longer
    };
    // The positions reach the front, the middle and the last byte of the raw blob. Flipping one
    // bit anywhere must make opening fail rather than yield some other text.
    for (size_t i : {size_t{4}, size_t{10}, blob.size() / 2 + 8, blob.size() - 1}) {
        std::string t = blob;
        t[i] = static_cast<char>(t[i] ^ 0x01);  // nonce, ciphertext and tag bytes
        damaged.push_back(Base64Encode(t));
    }
    for (const std::string& v : damaged) {
        EXPECT_FALSE(DataProtect::isProtected(v)) << v;
        // Damaged values still look protected, so unprotect throws instead of handing them back as
        // if they were plain.
        EXPECT_TRUE(DataProtect::looksProtected(v)) << v;
        EXPECT_THROW(DataProtect::unprotect(v), DataProtect::NotOpened) << v;
    }
}

TEST(DataProtect, AnotherUsersKeyDoesNotOpenTheValue) {
    std::string stored;
    {
        test::TempProgramFolder first;
        stored = DataProtect::protect("secreto");
    }
    // A new TempProgramFolder gives a different home, so the first user's key is not found there.
    test::TempProgramFolder second;
    // Without any key yet, then with a key of its own: refused either way,
    // and the message names the password and this user's key file.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(DataProtect::isProtected(stored));
        try {
            DataProtect::unprotect(stored, "la contraseña de prueba");
            ADD_FAILURE() << "a value of another key was handed out";
        } catch (const DataProtect::NotOpened& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("la contraseña de prueba"), std::string::npos) << text;
            EXPECT_NE(text.find(DataProtect::keyFilePath().string()), std::string::npos) << text;
            EXPECT_EQ(text.find(stored), std::string::npos) << text;
        }
        // Round 0 runs with no key file; this protect creates one, so round 1 checks a different
        // key that does exist.
        DataProtect::protect("makes a different key");
    }
}

TEST(DataProtect, DamagedKeyFileIsReportedNotReplaced) {
    test::TempProgramFolder home;
    const fs::path key = home / ".config/travesa/datakey";
    fs::create_directories(key.parent_path());
    // "short" is not a 32-byte key. protect must throw and leave the file as it is, since writing
    // a new key would leave values made with the old one unopenable.
    writeFileAtomic(key, "short", 0600);
    EXPECT_THROW(DataProtect::protect("x"), DataProtect::Error);
    EXPECT_EQ(readFile(key), "short");
}

// Six forked children call protect while no key exists yet, and each writes its stored value to
// its own pipe. The parent then opens every value with the one key left on disk, so a child that
// used a discarded key would fail here.
TEST(DataProtect, ProcessesRacingForTheFirstKeyAgreeOnOne) {
    test::TempProgramFolder home;
    constexpr int kChildren = 6;
    int fds[kChildren][2];
    pid_t pids[kChildren];
    for (int i = 0; i < kChildren; ++i) {
        ASSERT_EQ(::pipe(fds[i]), 0);
        pids[i] = ::fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            std::string s = DataProtect::protect("child");
            (void)!::write(fds[i][1], s.data(), s.size());
            ::_exit(0);
        }
        ::close(fds[i][1]);
    }
    for (int i = 0; i < kChildren; ++i) {
        std::string got;
        char buf[256];
        // The read loop ends at end of file only because the parent closed its copy of the write
        // end right after each fork.
        for (ssize_t n; (n = ::read(fds[i][0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        ::close(fds[i][0]);
        int status = 0;
        ::waitpid(pids[i], &status, 0);
        EXPECT_EQ(DataProtect::unprotect(got), "child") << "child " << i;
    }
    // Only the key itself is left in the folder.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(home / ".config/travesa")) names.insert(e.path().filename());
    // No temporary or lock file from the race may remain beside the key.
    EXPECT_EQ(names, std::set<std::string>{"datakey"});
}
