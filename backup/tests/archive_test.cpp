// The archive format, round trips, and archives that must change nothing.
#include "backup/Archive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "BackupFixtures.h"
#include "support/TempProgramFolder.h"

namespace travesa::backup {
namespace {

using namespace travesa::backup::test;
using travesa::test::TempDir;
using ::testing::HasSubstr;

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Files of a tree (content only), for comparing what went in with what came out.
std::map<std::string, std::string> files(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& [rel, what] : snapshot(root))
        if (what[0] == 'f') out[rel] = what.substr(what.find(':') + 1);
    return out;
}

TEST(ArchiveFormat, BytesOfAFolderWithATopFileASubfolderAndAnAccentedName) {
    TempDir t;
    put(t / "src/top.txt", "arriba");
    put(t / "src/sub/x.DB", "base de datos");
    put(t / "src/A\xc3\xb1o.xml", "<a/>");
    compressFolder(t / "src", t / "out.ZIP");

    const std::string a = get(t / "out.ZIP");
    struct Want {
        std::string dir, name, content;
    };
    // Depth first, names in byte order: "A\xF1o.xml" < "sub" < "top.txt"
    // (windows-1252: \xF1 is "ñ", \xD1 would be "Ñ").
    const std::vector<Want> want = {{"", "A\xf1o.xml", "<a/>"}, {"sub\\", "x.DB", "base de datos"},
                                    {"", "top.txt", "arriba"}};
    size_t at = 0;
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        ASSERT_LT(at, a.size());
        ASSERT_EQ(static_cast<unsigned char>(a[at]), w.dir.size());
        EXPECT_EQ(a.substr(at + 1, w.dir.size()), w.dir);
        at += 1 + w.dir.size();
        ASSERT_EQ(static_cast<unsigned char>(a[at]), w.name.size());
        EXPECT_EQ(a.substr(at + 1, w.name.size()), w.name);
        at += 1 + w.name.size();
        EXPECT_EQ(a.substr(at, 4), u32(static_cast<std::uint32_t>(w.content.size())));
        const std::uint32_t csize = static_cast<unsigned char>(a[at + 4]) | static_cast<unsigned char>(a[at + 5]) << 8 |
                                    static_cast<unsigned char>(a[at + 6]) << 16 |
                                    static_cast<std::uint32_t>(static_cast<unsigned char>(a[at + 7])) << 24;
        at += 8;
        const std::string data = a.substr(at, csize);
        EXPECT_EQ(data.substr(0, 2), "\x78\x9c");
        EXPECT_EQ(data, deflateBytes(w.content)) << "default level, window 15, memory level 8";
        EXPECT_EQ(inflateBytes(data, w.content.size()), w.content);
        at += csize;
    }
    EXPECT_EQ(at, a.size()) << "no trailer";

    struct stat st {};
    ASSERT_EQ(::stat((t / "out.ZIP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ArchiveFormat, AnArchiveWrittenByteByByteRestoresExactly) {
    TempDir t;
    // As older backups hold them: a folder two levels down, a windows-1252
    // name, and a folder written without its last "\".
    const std::string archive = entry("", "caf\xe9.txt", "con acento") +
                                entry("sub\\deeper\\", "x.DB", std::string(5000, 'x')) +
                                entry("otro", "y.bin", std::string("\0\1\2", 3)) + entry("", "vacio", "");
    put(t / "old.ZIP", archive);
    decompressArchive(t / "old.ZIP", t / "dest");
    EXPECT_EQ(files(t / "dest"), (std::map<std::string, std::string>{{"caf\xc3\xa9.txt", "con acento"},
                                                                      {"sub/deeper/x.DB", std::string(5000, 'x')},
                                                                      {"otro/y.bin", std::string("\0\1\2", 3)},
                                                                      {"vacio", ""}}));
}

TEST(ArchiveFormat, AnEmptyOrMissingFolderGivesAnEmptyArchiveThatRestoresNothing) {
    TempDir t;
    fs::create_directories(t / "empty/only/folders");
    compressFolder(t / "empty", t / "a.ZIP");
    compressFolder(t / "missing", t / "b.ZIP");
    EXPECT_EQ(fs::file_size(t / "a.ZIP"), 0u);
    EXPECT_EQ(fs::file_size(t / "b.ZIP"), 0u);
    decompressArchive(t / "a.ZIP", t / "dest");
    EXPECT_TRUE(files(t / "dest").empty());
}

TEST(ArchiveRoundTrip, EmptyFileRandomMegabyteAndThreeLevels) {
    TempDir t;
    put(t / "src/vacio.txt", "");
    put(t / "src/azar.bin", randomBytes(1 << 20, 7));
    put(t / "src/a/b/c/hondo.xml", "<hondo/>");
    put(t / "src/a/b/medio.pdf", "%PDF-1.4");
    put(t / "src/a/\xc3\x91" "ame/\xc3\xa9.txt", "latin");
    compressFolder(t / "src", t / "r.ZIP");
    checkArchive(t / "r.ZIP", t / "dest");
    EXPECT_FALSE(fs::exists(t / "dest")) << "checking writes nothing";
    decompressArchive(t / "r.ZIP", t / "dest");
    EXPECT_EQ(files(t / "dest"), files(t / "src"));
}

TEST(ArchiveRestore, OverwritesSameNamesKeepsOthersAndReplacesALinkWithTheFile) {
    TempDir t;
    put(t / "src/same.txt", "nuevo");
    put(t / "src/link.txt", "archivo");
    compressFolder(t / "src", t / "r.ZIP");
    put(t / "dest/same.txt", "viejo");
    put(t / "dest/other.txt", "se queda");
    put(t / "outside.txt", "fuera");
    fs::create_symlink(t / "outside.txt", t / "dest/link.txt");
    decompressArchive(t / "r.ZIP", t / "dest");
    EXPECT_EQ(get(t / "dest/same.txt"), "nuevo");
    EXPECT_EQ(get(t / "dest/other.txt"), "se queda");
    EXPECT_FALSE(fs::is_symlink(t / "dest/link.txt"));
    EXPECT_EQ(get(t / "dest/link.txt"), "archivo");
    EXPECT_EQ(get(t / "outside.txt"), "fuera") << "the link's target is untouched";
}

TEST(ArchiveRestore, OverTheSameFilesNothingIsReplacedAndOnlyWhatDiffersIsWritten) {
    TempDir t;
    std::mt19937 rng(7);
    std::string big(700 * 1024, '\0');
    for (char& c : big) c = static_cast<char>(rng());
    put(t / "src/same.bin", big);
    put(t / "src/sub/late.bin", big);
    put(t / "src/short.txt", "nuevo");
    compressFolder(t / "src", t / "r.ZIP");
    decompressArchive(t / "r.ZIP", t / "dest");
    // Differs only past the first piece compared, and in size.
    std::string late = big;
    late[600 * 1024] ^= 1;
    put(t / "dest/sub/late.bin", late);
    put(t / "dest/short.txt", "viejo texto");
    fs::permissions(t / "dest/same.bin", fs::perms::owner_read);
    struct stat before {};
    ::stat((t / "dest/same.bin").c_str(), &before);

    const ArchiveContents checked = inspectArchive(t / "r.ZIP", t / "dest");
    RestoreOptions options;
    options.sync = false;
    EXPECT_EQ(restoreArchive(t / "r.ZIP", t / "dest", checked, options), 3u) << "two files and one mode";
    struct stat after {};
    ::stat((t / "dest/same.bin").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "left in place";
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(get(t / "dest/same.bin"), big);
    EXPECT_EQ(get(t / "dest/sub/late.bin"), big);
    EXPECT_EQ(get(t / "dest/short.txt"), "nuevo");
    EXPECT_EQ(restoreArchive(t / "r.ZIP", t / "dest", checked, options), 0u) << "nothing left to write";
}

// Files that differ, whatever the change in size, are replaced whole, each
// by the file the last one left behind rather than by a new one; a file
// with another name (a hard link) is never written through, so the other
// name keeps its content; no temporary file is left.
TEST(ArchiveRestore, DifferingFilesAreReplacedWholeThroughOneSpareNeverThroughAnotherName) {
    TempDir t;
    const std::string big = randomBytes(700 * 1024, 3);
    std::string bigOld = big.substr(0, 650 * 1024) + randomBytes(90 * 1024, 4);  // differs late, longer
    struct Case {
        const char* name;
        std::string restored, before;
    } cases[] = {
        {"grows.txt", "un contenido nuevo bastante más largo", "viejo"},
        {"shrinks.txt", "corto", "un contenido viejo bastante más largo"},
        {"sub/big.bin", big, bigOld},
        {"empties.txt", "", "se vacía"},
        {"linked.txt", "nuevo", "viejo"},
        {"zz-last.txt", "el último", "el penúltimo contenido, más largo"},
    };
    for (const Case& c : cases) put(t / "src" / c.name, c.restored);
    compressFolder(t / "src", t / "r.ZIP");
    std::set<ino_t> before;
    ino_t linked = 0;
    for (const Case& c : cases) {
        put(t / "dest" / c.name, c.before);
        struct stat st {};
        ::stat((t / "dest" / c.name).c_str(), &st);
        before.insert(st.st_ino);
        if (std::string(c.name) == "linked.txt") linked = st.st_ino;
    }
    fs::create_hard_link(t / "dest/linked.txt", t / "other-name.txt");

    decompressArchive(t / "r.ZIP", t / "dest");
    int made = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(get(t / "dest" / c.name), c.restored) << c.name;
        struct stat st {};
        ::stat((t / "dest" / c.name).c_str(), &st);
        EXPECT_NE(st.st_ino, linked) << c.name;
        made += before.count(st.st_ino) == 0;
    }
    EXPECT_LE(made, 2) << "a new file for the first replaced and for the linked one at most";
    EXPECT_EQ(get(t / "other-name.txt"), "viejo");
    for (const auto& f : fs::recursive_directory_iterator(t / "dest"))
        EXPECT_EQ(f.path().filename().string().rfind(".Respalvo-", 0), std::string::npos) << f.path();
}

// Restored private (the seal keys): a file others could read is never
// written through, nor reused for another entry, so the new content is
// private from its first byte.
TEST(ArchiveRestore, AFileOthersCouldReadIsNeverWrittenThroughWhenRestoredPrivate) {
    TempDir t;
    put(t / "src/abierto.key", "llave nueva");
    put(t / "src/privado.key", "otra llave nueva");
    compressFolder(t / "src", t / "r.ZIP");
    put(t / "dest/abierto.key", "llave vieja");
    put(t / "dest/privado.key", "otra llave vieja");
    fs::permissions(t / "dest/abierto.key", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    fs::permissions(t / "dest/privado.key", fs::perms::owner_read | fs::perms::owner_write);
    struct stat open {};
    ::stat((t / "dest/abierto.key").c_str(), &open);

    RestoreOptions options;
    options.fileMode = 0600;
    options.sync = false;
    restoreArchive(t / "r.ZIP", t / "dest", inspectArchive(t / "r.ZIP", t / "dest"), options);
    for (const char* name : {"abierto.key", "privado.key"}) {
        struct stat after {};
        ::stat((t / "dest" / name).c_str(), &after);
        EXPECT_NE(after.st_ino, open.st_ino) << name;
        EXPECT_EQ(after.st_mode & 07777, 0600u) << name;
    }
    EXPECT_EQ(get(t / "dest/abierto.key"), "llave nueva");
    EXPECT_EQ(get(t / "dest/privado.key"), "otra llave nueva");
}

TEST(ArchiveRestore, ASqliteFileTakesAwayItsStaleJournalsUnlessTheArchiveHoldsThem) {
    TempDir t;
    const std::string db = std::string("SQLite format 3\0", 16) + "paginas";
    // Built by hand: a backup reads a database through SQLite, which would
    // not keep a journal like this one.
    put(t / "r.ZIP", entry("", "Travesa.db", db) + entry("", "Travesa.db-journal", "diario nuevo") +
                         entry("", "notas.txt", "texto"));
    for (const char* f : {"Travesa.db", "Travesa.db-journal", "Travesa.db-wal", "Travesa.db-shm", "notas.txt-wal"})
        put(t / "dest" / f, "viejo");
    decompressArchive(t / "r.ZIP", t / "dest");
    EXPECT_EQ(get(t / "dest/Travesa.db"), db);
    EXPECT_EQ(get(t / "dest/Travesa.db-journal"), "diario nuevo");
    EXPECT_FALSE(fs::exists(t / "dest/Travesa.db-wal"));
    EXPECT_FALSE(fs::exists(t / "dest/Travesa.db-shm"));
    EXPECT_EQ(get(t / "dest/notas.txt-wal"), "viejo") << "only beside a database";
}

TEST(ArchiveBackup, LinksAndLoopsBelowTheFolderAreSkippedTheFolderItselfMayBeALink) {
    TempDir t;
    put(t / "real/a.txt", "a");
    put(t / "real/sub/b.txt", "b");
    put(t / "secret.txt", "fuera");
    fs::create_directory_symlink(t / "real", t / "real/sub/loop");
    fs::create_directory_symlink("..", t / "real/up");
    fs::create_symlink(t / "secret.txt", t / "real/secret.txt");
    ::mkfifo((t / "real/fifo").c_str(), 0600);
    fs::create_directory_symlink(t / "real", t / "top");

    std::vector<std::string> notes;
    CompressOptions options;
    options.skipped = [&](const std::string& n) { notes.push_back(n); };
    compressFolder(t / "top", t / "r.ZIP", options);
    decompressArchive(t / "r.ZIP", t / "dest");
    EXPECT_EQ(files(t / "dest"), (std::map<std::string, std::string>{{"a.txt", "a"}, {"sub/b.txt", "b"}}));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_THAT(notes[0], HasSubstr("fifo"));
    EXPECT_THAT(notes[1], HasSubstr("secret.txt"));
}

TEST(ArchiveBackup, NeverStoresAWrongEntryAndKeepsTheEarlierArchive) {
    TempDir t;
    put(t / "r.ZIP", "respaldo anterior");
    const std::string longFolder(200, 'c');
    struct Case {
        const char* what;
        std::string rel;
    };
    const std::vector<Case> cases = {
        {"no windows-1252 form", "\xe6\x97\xa5\xe6\x9c\xac.xml"},
        {"not UTF-8", "bad\xff.xml"},
        {"dir over 255 bytes", longFolder + "/" + longFolder + "/x.txt"},
        {"backslash in the name", "a\\b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(t / "src");
        put(t / "src/ok.txt", "bien");
        put(t / "src" / c.rel, "x");
        try {
            compressFolder(t / "src", t / "r.ZIP");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr((t / "src" / c.rel).string()));
        }
        EXPECT_EQ(get(t / "r.ZIP"), "respaldo anterior");
        EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 2)
            << "no temporary file left";
    }

    // 4 GiB or more: a sparse file, refused before it is read.
    fs::remove_all(t / "src");
    put(t / "src/big.bin", "");
    ASSERT_EQ(::truncate((t / "src/big.bin").c_str(), off_t{1} << 32), 0);
    EXPECT_THROW(compressFolder(t / "src", t / "r.ZIP"), std::runtime_error);
    EXPECT_EQ(get(t / "r.ZIP"), "respaldo anterior");
}

TEST(ArchiveBackup, AnArchiveInsideTheFolderItArchivesIsRefused) {
    TempDir t;
    put(t / "src/a.txt", "a");
    EXPECT_THROW(compressFolder(t / "src", t / "src/sub/r.ZIP"), std::runtime_error);
    EXPECT_THROW(compressFolder(t / "src", t / "src/r.ZIP"), std::runtime_error);
}

// --- archives that must change nothing ------------------------------------

struct Hostile {
    const char* name;
    std::function<std::string()> bad;  // the entry after a good one
    const char* reason;
    bool linkedSub = false;  // the destination's "sub" is a link to a folder outside
    bool folderX = false;    // the destination holds a folder where file "x" goes
};

std::string header(const std::string& dir, const std::string& name, std::uint32_t orig, std::uint32_t comp) {
    return std::string(1, static_cast<char>(dir.size())) + dir + std::string(1, static_cast<char>(name.size())) +
           name + u32(orig) + u32(comp);
}

const std::vector<Hostile>& hostileCases() {
    static const std::vector<Hostile> cases = {
        {"DotDotDir", [] { return entry("..\\", "x", "mal"); }, "carpeta"},
        {"DotDotInside", [] { return entry("sub\\..\\..\\", "x", "mal"); }, "carpeta"},
        {"DotDir", [] { return entry(".\\", "x", "mal"); }, "carpeta"},
        {"EmptyDirSegment", [] { return entry("sub\\\\", "x", "mal"); }, "carpeta"},
        {"DotDotName", [] { return entry("", "../x", "mal"); }, "nombre"},
        {"AbsoluteDir", [] { return entry("/tmp\\", "x", "mal"); }, "carpeta"},
        {"SlashInName", [] { return entry("", "a/b", "mal"); }, "nombre"},
        {"EmptyName", [] { return entry("", "", "mal"); }, "nombre"},
        {"NulInName", [] { return entry("", std::string("a\0b", 3), "mal"); }, "nombre"},
        {"CutHeader", [] { return entry("sub\\", "x", "mal").substr(0, 6); }, "cortada"},
        {"CutSizes", [] { return header("", "x", 3, 11).substr(0, 5); }, "cortada"},
        {"CompressedPastTheEnd", [] { return header("", "x", 3, 1000) + deflateBytes("mal"); }, "final"},
        {"BadZlib", [] { return header("", "x", 3, 11) + std::string("\x78\x9c garbage!", 11); }, "dañados"},
        {"StreamEndsEarly",
         [] {
             std::string d = deflateBytes("mal");
             return header("", "x", 3, static_cast<std::uint32_t>(d.size() + 4)) + d + "sobr";
         },
         "sobran"},
        {"StreamCutShort",
         [] {
             std::string d = deflateBytes(std::string(3000, 'q')).substr(0, 6);
             return header("", "x", 3000, static_cast<std::uint32_t>(d.size())) + d;
         },
         "terminan"},
        {"InflatesLongerThanOriginal",
         [] {
             std::string d = deflateBytes("contenido largo");
             return header("", "x", 3, static_cast<std::uint32_t>(d.size())) + d;
         },
         "pasa"},
        {"InflatesShorterThanOriginal",
         [] {
             std::string d = deflateBytes("corto");
             return header("", "x", 500, static_cast<std::uint32_t>(d.size())) + d;
         },
         "tamaño"},
        {"LinkedSubfolderInTheDestination", [] { return entry("sub\\", "x", "mal"); }, "enlace", true},
        {"FolderWhereAFileGoes", [] { return entry("", "x", "mal"); }, "carpeta ocupa", false, true},
        {"FileAndFolderOfOneName",
         [] { return entry("", "y", "archivo") + entry("y\\", "z", "dentro"); },
         "ocupa el lugar"},
    };
    return cases;
}

class ArchiveHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(ArchiveHostile, IsRefusedAndTheDestinationAndItsParentStayAsTheyWere) {
    const Hostile& h = GetParam();
    TempDir t, store;
    put(t / "dest/keep.txt", "se queda");
    put(t / "dest/good.txt", "antes");
    put(t / "outside/keep.txt", "fuera");
    if (h.linkedSub) fs::create_directory_symlink(t / "outside", t / "dest/sub");
    if (h.folderX) fs::create_directories(t / "dest/x");
    put(store / "BACK.ZIP", entry("", "good.txt", "despues") + h.bad());

    const auto before = snapshot(t.path());
    try {
        decompressArchive(store / "BACK.ZIP", t / "dest");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr((store / "BACK.ZIP").string()));
        EXPECT_THAT(e.what(), HasSubstr(h.reason));
    }
    EXPECT_EQ(snapshot(t.path()), before);
    EXPECT_THROW(checkArchive(store / "BACK.ZIP", t / "dest"), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveHostile, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST(ArchiveHostileNames, ErrorsNameTheEntry) {
    TempDir t;
    put(t / "BACK.ZIP", entry("sub\\", "ok.txt", "x") + entry("..\\", "fuera.txt", "mal"));
    try {
        checkArchive(t / "BACK.ZIP", t / "dest");
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("..\\fuera.txt"));
    }
}

}  // namespace
}  // namespace travesa::backup
