/*
 * Tests WriteFileAtomically against a real temporary folder. It checks the content written, the
 * permission bits left on the file, that writing through a symbolic link changes the link's
 * target, and that a failed write leaves the target as it was. Two helpers count the entries in a
 * folder and read permission bits, so a test can show that no temporary file remains beside the
 * target.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace vivozezaz::platform {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Counts every entry in the folder, files and subfolders alike; the tests compare this count to
// show that no leftover temporary file sits next to the target.
std::size_t EntriesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type; if stat fails, st stays zeroed and the result is 0.
    return st.st_mode & 07777;
}

TEST(AtomicFile, CreatesAndReplacesKeepingPermissions) {
    TempDir dir;
    const auto path = dir / "layout.xml";
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadFileBytes(path), "first");
    // umask can only be read by setting it, so the old value is put straight back; a new file is
    // expected to get 0666 with the mask bits cleared, e.g. 0644 under a mask of 022.
    const mode_t umaskNow = ::umask(022);
    ::umask(umaskNow);
    EXPECT_EQ(ModeOf(path), 0666 & ~umaskNow);

    ::chmod(path.c_str(), 0640);
    // The embedded zero byte checks that the content is written by its length and not cut at the
    // first NUL.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("sec\0nd", 6)));
    EXPECT_EQ(ReadFileBytes(path), std::string("sec\0nd", 6));
    EXPECT_EQ(ModeOf(path), 0640u);
    ASSERT_TRUE(WriteFileAtomically(path, ""));
    EXPECT_EQ(ReadFileBytes(path), "");
    // After three writes, layout.xml is the only entry in the folder.
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(AtomicFile, FollowsSymbolicLinks) {
    TempDir dir;
    WriteFileBytes(dir / "real.xml", "old");
    std::filesystem::create_symlink("real.xml", dir / "link.xml");
    ASSERT_TRUE(WriteFileAtomically(dir / "link.xml", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "real.xml"), "new");
}

TEST(AtomicFile, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(WriteFileAtomically(dir / "folder", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
    EXPECT_FALSE(WriteFileAtomically(dir / "absent" / "x.xml", "x"));
    EXPECT_FALSE(WriteFileAtomically("", "x"));

    // Files that may not be written stay as they are, whether the file or its folder is read-only.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto readOnly = dir / "readonly.xml";
    WriteFileBytes(readOnly, "keep");
    ::chmod(readOnly.c_str(), 0444);
    const auto lockedDir = dir / "locked";
    std::filesystem::create_directory(lockedDir);
    WriteFileBytes(lockedDir / "a.xml", "keep");
    ::chmod((lockedDir / "a.xml").c_str(), 0666);
    ::chmod(lockedDir.c_str(), 0555);

    // The writes run without privileges because a privileged user ignores permission bits and
    // could otherwise write anyway.
    EXPECT_TRUE(test::RunUnprivileged([&] { return !WriteFileAtomically(readOnly, "x"); }));
    EXPECT_EQ(ReadFileBytes(readOnly), "keep");
    EXPECT_TRUE(test::RunUnprivileged([&] { return !WriteFileAtomically(lockedDir / "a.xml", "x"); }));
    EXPECT_EQ(ReadFileBytes(lockedDir / "a.xml"), "keep");
    // The same user may write where the rights allow it, so the failures above are about the rights.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    EXPECT_TRUE(test::RunUnprivileged([&] { return WriteFileAtomically(dir / "free.xml", "x"); }));
    std::filesystem::remove(dir / "free.xml");
    // The entries are folder, readonly.xml and locked; none of the writes, failed or not, left an
    // extra file behind.
    EXPECT_EQ(EntriesIn(dir.path()), 3u);
    EXPECT_EQ(EntriesIn(lockedDir), 1u);
}

}  // namespace
}  // namespace vivozezaz::platform
