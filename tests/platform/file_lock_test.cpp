// The lock a job holds on the file it writes: a second lock is refused at
// once, while the holder's own handles go on reading, writing and renaming
// the file; a link at the name is never locked through.
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileLock;

TEST(FileLock, ASecondLockIsRefusedUntilTheFirstLetsGo) {
    TempDir dir;
    const std::string path = dir.File("partial");
    WriteWholeFile(path, {1, 2, 3});
    FileLock first;
    ASSERT_EQ(first.Acquire(path), FileLock::Result::Locked);
    FileLock second;
    EXPECT_EQ(second.Acquire(path), FileLock::Result::Busy);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.Acquire(path), FileLock::Result::Locked);
}

// What a join does while it holds the lock: write and cut through another
// handle, read it back, give it its final name.
TEST(FileLock, TheHoldersOwnHandlesAreNotHindered) {
    TempDir dir;
    const std::string path = dir.File("partial");
    const std::string final = dir.File("joined");
    WriteWholeFile(path, {});
    WriteWholeFile(final, {9});
    FileLock lock;
    ASSERT_EQ(lock.Acquire(path), FileLock::Result::Locked);
    platform::File output;
    ASSERT_TRUE(output.Open(path, platform::OpenMode::Update));
    const std::vector<uint8_t> bytes = SampleBytes(100000, 1);
    ASSERT_TRUE(output.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(output.TruncateAt(99999));
    ASSERT_TRUE(output.Sync());
    ASSERT_TRUE(output.Close());
    EXPECT_EQ(ReadWholeFile(path).size(), 99999u);

    platform::FileIdentity locked;
    platform::FileIdentity named;
    ASSERT_TRUE(lock.QueryIdentity(locked));
    ASSERT_TRUE(platform::QueryFileIdentity(path, named));
    EXPECT_EQ(locked, named);
    EXPECT_EQ(lock.LinkCount(), 1u);
    ASSERT_TRUE(platform::RenameReplacing(path, final));
    EXPECT_EQ(ReadWholeFile(final).size(), 99999u);
    // Still held under its new name.
    FileLock other;
    EXPECT_EQ(other.Acquire(final), FileLock::Result::Busy);
}

TEST(FileLock, LinksAndMissingFilesAreNotLocked) {
    TempDir dir;
    const std::string target = dir.File("precious");
    WriteWholeFile(target, {7});
    FileLock lock;
    EXPECT_EQ(lock.Acquire(dir.File("missing")), FileLock::Result::Failed);
    EXPECT_EQ(lock.Acquire(dir.Path()), FileLock::Result::Failed) << "a folder";

    std::error_code ec;
    fs::create_symlink(fs::u8path(target), fs::u8path(dir.File("soft")), ec);
    if (!ec) {
        EXPECT_EQ(lock.Acquire(dir.File("soft")), FileLock::Result::Failed);
    }

    fs::create_hard_link(fs::u8path(target), fs::u8path(dir.File("hard")), ec);
    if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    ASSERT_EQ(lock.Acquire(dir.File("hard")), FileLock::Result::Locked);
    EXPECT_EQ(lock.LinkCount(), 2u);
}

}  // namespace
