/*
 * Tests the file layer. writeFileAtomic replaces a file whole with a requested mode and, on
 * failure, leaves neither a temporary nor a changed file. readFile throws FileError where
 * tryReadFile returns nothing, and readRegularFile reports through ReadProblem why a path is not a
 * plain file within a size limit. moveFileNewName files a file under a free name in another
 * folder, across file systems too, and filedCopyOf finds that copy again by content.
 * sweepWriterTemporaries removes only writer temporaries older than a given moment.
 */
#include "core/FileIO.h"

#include "support/TempProgramFolder.h"
#include "FileMode.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace travesa;

namespace {

// Counts every entry, dot names included, so a leftover hidden temporary shows up as an extra
// entry.
size_t entriesIn(const fs::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(FileIO, WritesReplacesAndReadsBackBinaryData) {
    test::TempDir dir;
    const fs::path f = dir / "a.xml";
    // Holds NUL, CR LF and a UTF-8 byte order mark, so any text-mode translation or stop at NUL
    // would show.
    std::string bytes("x\0y\r\n\xEF\xBB\xBF", 8);
    writeFileAtomic(f, bytes);
    EXPECT_EQ(readFile(f), bytes);
    writeFileAtomic(f, "short");
    EXPECT_EQ(readFile(f), "short");
    // Empty content must truncate the file to zero bytes, not skip the write.
    writeFileAtomic(f, "");
    EXPECT_EQ(readFile(f), "");
    EXPECT_EQ(entriesIn(dir.path()), 1u);  // no temporary left behind
}

TEST(FileIO, AppliesTheRequestedModeWhateverTheUmask) {
    test::TempDir dir;
    // A umask of 0077 would strip the group and other bits from 0644 if it applied. The old umask
    // is restored at once so later writes and tests are unaffected.
    mode_t old = ::umask(0077);
    writeFileAtomic(dir / "public", "x", 0644);
    ::umask(old);
    writeFileAtomic(dir / "secret", "x", 0600);
    EXPECT_EQ(fileMode(dir / "public"), 0644u);
    EXPECT_EQ(fileMode(dir / "secret"), 0600u);
    // Replacing a private file with a public one changes the mode too.
    writeFileAtomic(dir / "secret", "y", 0640);
    EXPECT_EQ(fileMode(dir / "secret"), 0640u);
}

TEST(FileIO, FailedWritesLeaveTheOldFileAndNoTemporary) {
    test::TempDir dir;
    const fs::path f = dir / "keep.txt";
    writeFileAtomic(f, "original");

    // A directory where the file should go.
    fs::create_directory(dir / "taken");
    fs::create_directory(dir / "taken" / "inner");
    // The inner folder makes the target a non-empty directory, which must be left in place while
    // the write throws.
    EXPECT_THROW(writeFileAtomic(dir / "taken", "new"), FileError);
    EXPECT_TRUE(fs::is_directory(dir / "taken"));

    // A folder that does not exist.
    EXPECT_THROW(writeFileAtomic(dir / "nofolder" / "x.txt", "new"), FileError);

    EXPECT_EQ(readFile(f), "original");
    // Exactly two entries remain, keep.txt and the taken folder, with no temporary from either
    // failed write.
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(FileIO, ReadOnlyFolderKeepsTheOldFile) {
    // Root ignores the missing write bit, so the write would succeed and the test could not hold.
    if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    test::TempDir dir;
    fs::create_directory(dir / "ro");
    const fs::path f = dir / "ro" / "keep.txt";
    writeFileAtomic(f, "original");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    try {
        writeFileAtomic(f, "new");
        ADD_FAILURE() << "write into a read-only folder succeeded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
    }
    // Write permission is restored before the checks so the folder can be inspected and the
    // TempDir removed.
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(readFile(f), "original");
    EXPECT_EQ(entriesIn(dir / "ro"), 1u);
}

TEST(FileIO, ReadingMissingOrUnreadableFiles) {
    test::TempDir dir;
    EXPECT_THROW(readFile(dir / "missing"), FileError);
    EXPECT_FALSE(tryReadFile(dir / "missing").has_value());
    // A folder exists but cannot be read as a file, so tryReadFile gives nothing instead of
    // throwing.
    EXPECT_FALSE(tryReadFile(dir.path()).has_value());  // a folder is not a file
    writeFileAtomic(dir / "there", "abc");
    EXPECT_EQ(tryReadFile(dir / "there").value_or(""), "abc");
}

TEST(FileIO, RegularFileReaderRefusesWhatIsNotAPlainFileOfASaneSize) {
    test::TempDir dir;
    writeFileAtomic(dir / "small", "abcd");
    // One path for each ReadProblem: a 4-byte file, a FIFO, a symbolic link to the file, and the
    // folder itself as ".".
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(dir / "small", dir / "link");
    const struct {
        const char* name;
        size_t limit;
        ReadProblem why;
    } cases[] = {
        {"small", 4, ReadProblem::None},       {"small", 3, ReadProblem::TooLarge},
        {"missing", 100, ReadProblem::Missing}, {"pipe", 100, ReadProblem::NotAFile},
        {"link", 100, ReadProblem::Link},       {".", 100, ReadProblem::NotAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // why starts as Unreadable, which no case expects, so a call that leaves it unset fails
        // the check.
        ReadProblem why = ReadProblem::Unreadable;
        const auto text = readRegularFile(dir / c.name, c.limit, &why);
        EXPECT_EQ(why, c.why);
        // Text comes back only when the problem is None; otherwise describeReadProblem must name
        // the path.
        EXPECT_EQ(text.has_value(), c.why == ReadProblem::None);
        if (text) EXPECT_EQ(*text, "abcd");
        else EXPECT_NE(describeReadProblem(dir / c.name, why, c.limit).find((dir / c.name).string()), std::string::npos);
    }
    // Followed when asked, but what it names must still be a plain file.
    EXPECT_EQ(readRegularFile(dir / "link", 100, nullptr, Links::Follow).value_or(""), "abcd");
    // /dev/zero is a character device, so following the link still ends in NotAFile.
    fs::create_symlink("/dev/zero", dir / "zero");
    ReadProblem why = ReadProblem::None;
    EXPECT_FALSE(readRegularFile(dir / "zero", 100, &why, Links::Follow).has_value());
    EXPECT_EQ(why, ReadProblem::NotAFile);
}

TEST(FileIO, RelativePathWritesInTheCurrentFolder) {
    test::TempDir dir;
    fs::path old = fs::current_path();
    fs::current_path(dir.path());
    writeFileAtomic("plain.txt", "here");
    // The old working folder is restored before any check, so a failing expectation cannot leave
    // the process in the temporary folder.
    fs::current_path(old);
    EXPECT_EQ(readFile(dir / "plain.txt"), "here");
}

TEST(FileIO, AMovedFileIsFiledUnderAFreeNameAndGoneFromItsFolder) {
    test::TempDir from, to;
    writeFileAtomic(to / "GENERAR1.txt", "earlier");
    writeFileAtomic(from / "GENERAR1.txt", "venta 1");
    // GENERAR1.txt is already taken there with other content, so the file is filed under the -2
    // suffix and the earlier file keeps its text.
    EXPECT_EQ(moveFileNewName(from / "GENERAR1.txt", to.path(), "GENERAR1.txt", "venta 1"), to / "GENERAR1-2.txt");
    EXPECT_FALSE(fs::exists(from / "GENERAR1.txt"));
    EXPECT_EQ(readFile(to / "GENERAR1.txt"), "earlier");
    EXPECT_EQ(readFile(to / "GENERAR1-2.txt"), "venta 1");
    // filedCopyOf matches by both name and content: the same text finds the -2 file, while
    // different text finds none.
    EXPECT_EQ(filedCopyOf(to.path(), "GENERAR1.txt", "venta 1"), to / "GENERAR1-2.txt");
    EXPECT_EQ(filedCopyOf(to.path(), "GENERAR1.txt", "otra venta"), std::nullopt);
    // A folder that cannot take it leaves the source where it was.
    writeFileAtomic(from / "GENERAR2.txt", "venta 2");
    // A destination folder that does not exist makes the move throw, and the source must remain
    // with its content.
    EXPECT_THROW(moveFileNewName(from / "GENERAR2.txt", to / "missing", "GENERAR2.txt", "venta 2"), FileError);
    EXPECT_EQ(readFile(from / "GENERAR2.txt"), "venta 2");
}

TEST(FileIO, AMoveToAnotherFileSystemCopiesWholeThenRemoves) {
    const fs::path shm = "/dev/shm";
    test::TempDir to;
    // Skipped when /dev/shm is absent or shares a file system with the target folder.
    if (!fs::is_directory(shm) || sameFileSystem(shm, to.path())) GTEST_SKIP() << "no second file system";
    // The process id keeps concurrent runs from clashing in the shared folder.
    const fs::path source = shm / ("travesa-move-" + std::to_string(::getpid()) + ".txt");
    writeFileAtomic(source, "venta 3");
    EXPECT_EQ(moveFileNewName(source, to.path(), "GENERAR3.txt", "venta 3"), to / "GENERAR3.txt");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(readFile(to / "GENERAR3.txt"), "venta 3");
}

TEST(FileIO, OnlyTheWritersOwnOlderTemporariesAreSwept) {
    test::TempDir dir;
    writeFileAtomic(dir / "A1.xml", "kept");
    // Writer temporaries are a dot, the target name, ".tmp" and six letters or digits. Each of the
    // others breaks that pattern one way: no leading dot, no suffix, five characters, a dash,
    // nothing after ".tmp", no ".tmp", or no target name.
    const std::vector<std::string> temporaries = {".A1.xml.tmpAb12Z9", ".A1-x.pdf.tmp000000"};
    const std::vector<std::string> others = {"A1.xml.tmpAb12Z9", ".A1.xml.tmp", ".A1.xml.tmpAb12Z", ".A1.xml.tmpAb-2Z9",
                                             ".Respalvo-0123456789ab.tmp", ".datakey.Ab12Z9", ".tmpAb12Z9"};
    for (const auto& n : temporaries) {
        EXPECT_TRUE(isWriterTemporary(n)) << n;
        writeFileAtomic(dir / n, "half");
    }
    for (const auto& n : others) {
        EXPECT_FALSE(isWriterTemporary(n)) << n;
        writeFileAtomic(dir / n, "other");
    }
    fs::create_directories(dir / ".sub.tmpAb12Z9");  // a folder is never removed
    // A temporary newer than the moment given is a live write: kept.
    EXPECT_EQ(sweepWriterTemporaries(dir.path(), fs::file_time_type::min()), 0);
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(1);
    // One second past now makes every file older, so exactly the two temporaries go while other
    // names and the lookalike folder stay.
    EXPECT_EQ(sweepWriterTemporaries(dir.path(), later), 2);
    for (const auto& n : temporaries) EXPECT_FALSE(fs::exists(dir / n)) << n;
    for (const auto& n : others) EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_TRUE(fs::exists(dir / "A1.xml"));
    EXPECT_TRUE(fs::is_directory(dir / ".sub.tmpAb12Z9"));
    // The run's start moves when the program takes its folder.
    const auto before = runStart();
    // runStart must not move backwards once markRunStart is called.
    markRunStart();
    EXPECT_GE(runStart(), before);
}
