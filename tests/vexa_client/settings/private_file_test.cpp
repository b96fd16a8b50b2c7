/*
 * Tests write_private_file and read_small_file in fresh directories under /tmp. The writer must
 * create missing directories with mode 0700 and the file with 0600, and pass through a temporary
 * file named like the target plus .tmp, leaving none behind. It must never write through a link,
 * never keep a wider mode, and must report a failure with a message. The reader must refuse
 * anything that is not a regular file within a byte bound, tell a missing path apart from other
 * refusals, and never wait on a FIFO.
 */
#include "vexa_client/settings/private_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa_client {
namespace {

namespace fs = std::filesystem;

// mkdtemp replaces the six X's in place and creates the directory with mode 0700; remove_all
// deletes it and everything in it when the test ends.
struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/vexa-private-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses lstat, so a link reports its own mode, not its target's. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(PrivateFile, CreatesDirectoriesAndFileOwnerOnly) {
  TempDir temp;
  // Two directory levels are missing below the temporary one, so each level the writer creates can
  // be checked for 0700.
  const fs::path target = temp.path / "a" / "b" / "token";
  ASSERT_TRUE(write_private_file(target, "secret"));
  EXPECT_EQ(read_file(target), "secret");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(mode_of(temp.path / "a"), 0700u);
  EXPECT_EQ(mode_of(temp.path / "a" / "b"), 0700u);
  EXPECT_FALSE(fs::exists(temp.path / "a" / "b" / "token.tmp"));
}

// The old file was 0644 and the new one must be 0600, so the mode is not carried over from the
// file being replaced.
TEST(PrivateFile, ReplacesAWiderFileWithAPrivateOne) {
  TempDir temp;
  const fs::path target = temp.path / "token";
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0644);
  ASSERT_TRUE(write_private_file(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(mode_of(target), 0600u);
}

TEST(PrivateFile, PlantedTemporaryFileOrLinkNeverReceivesTheSecret) {
  TempDir temp;
  const fs::path target = temp.path / "token";
  const fs::path elsewhere = temp.path / "elsewhere";
  std::ofstream(elsewhere) << "untouched";
  ::chmod(elsewhere.c_str(), 0644);

  // A link where the temporary file goes: removed, not followed.
  fs::create_symlink(elsewhere, temp.path / "token.tmp");
  ASSERT_TRUE(write_private_file(target, "secret"));
  // The link's target keeps both its contents and its mode, and the target path is a fresh regular
  // file rather than the link moved into place.
  EXPECT_EQ(read_file(elsewhere), "untouched");
  EXPECT_EQ(mode_of(elsewhere), 0644u);
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(fs::is_symlink(target));

  // A world-readable stale temporary file: replaced, its mode not inherited.
  std::ofstream(temp.path / "token.tmp") << "stale";
  ::chmod((temp.path / "token.tmp").c_str(), 0666);
  // A second write into the same directory must still succeed with the stale 0666 temporary file
  // in the way.
  ASSERT_TRUE(write_private_file(target, "secret2"));
  EXPECT_EQ(read_file(target), "secret2");
  EXPECT_EQ(mode_of(target), 0600u);
}

// A regular file where a directory must go makes the write fail, and the error must carry a
// non-empty message.
TEST(PrivateFile, ReportsAnUnwritablePlace) {
  TempDir temp;
  const fs::path blocker = temp.path / "file";
  std::ofstream(blocker) << "x";
  const auto result = write_private_file(blocker / "token", "secret");
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
}

TEST(PrivateFile, ReadsOnlyARegularFileWithinTheBound) {
  TempDir temp;
  const fs::path file = temp.path / "file";
  std::ofstream(file) << "0123456789";
  fs::create_symlink(file, temp.path / "link");
  fs::create_directory(temp.path / "dir");
  ASSERT_EQ(::mkfifo((temp.path / "fifo").c_str(), 0600), 0);
  // `missing` separates a path that does not exist from one refused for what it is; a path below a
  // regular file also counts as missing.
  struct Case {
    const char* name;
    fs::path path;
    std::size_t longest;
    Links links;
    std::optional<std::string> bytes;  // none: refused
    bool missing;
  };
  // `longest` is inclusive: the ten-byte file is read with a bound of 10 and refused with a bound
  // of 9.
  const Case cases[] = {
      {"exactly the bound", file, 10, Links::refuse, "0123456789", false},
      {"one byte over", file, 9, Links::refuse, std::nullopt, false},
      {"missing", temp.path / "none", 10, Links::refuse, std::nullopt, true},
      {"below a file", file / "below", 10, Links::refuse, std::nullopt, true},
      {"link refused", temp.path / "link", 10, Links::refuse, std::nullopt, false},
      {"link followed", temp.path / "link", 10, Links::follow, "0123456789", false},
      {"directory", temp.path / "dir", 10, Links::follow, std::nullopt, false},
      {"fifo, without waiting for a writer", temp.path / "fifo", 10, Links::follow, std::nullopt, false},
      {"device", "/dev/zero", 10, Links::follow, std::nullopt, false},
      // A kernel file announces the size 0 and has more: the bound holds for what is read.
      {"announced empty, longer than the bound", "/proc/self/status", 16, Links::follow, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_small_file(c.path, c.longest, c.links);
    if (c.bytes) {
      ASSERT_TRUE(read) << read.error().text;
      EXPECT_EQ(*read, *c.bytes);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().missing, c.missing);
      EXPECT_FALSE(read.error().text.empty());
    }
  }
  // With a 1 MiB bound (1 << 20 = 1,048,576 bytes) the same kernel file is read in full past its
  // announced size of 0, so its VmRSS line is there.
  const auto status = read_small_file("/proc/self/status", 1 << 20, Links::follow);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("VmRSS:"), std::string::npos) << "read on past the announced size";
}

}  // namespace
}  // namespace vexa_client
