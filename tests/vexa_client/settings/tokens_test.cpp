/*
 * Tests how connect_options, config_dir, stored_device_token and read_device_token find, read,
 * make and store the player token, the device token and an extra certificate bundle. The
 * TokenFiles fixture gives each test a fresh directory under /tmp, makes it the current directory,
 * points XDG_CONFIG_HOME and HOME into it and clears the other VEXA_ variables. Warnings are
 * caught with TargetLog, both to check their text and to check that no token ever reaches a
 * record. FIFOs, directories, links and 1 GiB sparse files are planted where files are expected;
 * promptly catches a read that blocks, and PeakMemory catches a file read whole.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string_view>

#include "vexa_client/settings/options.hpp"
#include "vexa_client/support/environment_guard.hpp"
#include "vexa_client/support/target_log.hpp"

namespace vexa_client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What may stand where a token file or certificate bundle is expected.
enum class Planted { fifo, directory, link, dangling_link, huge };

struct PlantedCase {
  const char* name;
  Planted kind;
  const char* reason;  // the end of the record that reports it
};

// `reason` is the tail of the warning. The directory case carries the system's own error text and
// the others the client's; 4096 bytes is the size bound for a token file.
const PlantedCase planted_cases[] = {
    {"fifo", Planted::fifo, ": не обычный файл"},
    {"directory", Planted::directory, ": Is a directory"},
    {"link", Planted::link, ": символическая ссылка"},
    {"dangling link", Planted::dangling_link, ": символическая ссылка"},
    {"huge sparse file", Planted::huge, ": файл больше 4096 байт"},
};

// One figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
std::size_t memory_kib(std::string_view figure) {
  // Finds the line that starts with the figure and a colon, such as "VmRSS:   12345 kB". stoul
  // skips the blanks and stops at " kB", giving 12345.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(figure) && line[figure.size()] == ':') return std::stoul(line.substr(figure.size() + 1));
  // A missing figure fails the test and counts as 0.
  ADD_FAILURE() << "no " << figure;
  return 0;
}

// How far the peak resident memory rose above the resident memory at the
// start: the kernel's peak is reset to the present size first.
class PeakMemory {
 public:
  PeakMemory() {
    // Writing 5 to clear_refs resets the kernel's VmHWM to the present resident size, so a later
    // VmHWM minus this start is how far memory rose in between.
    std::ofstream("/proc/self/clear_refs") << "5";
    start_kib_ = memory_kib("VmRSS");
  }
  std::size_t growth_kib() const {
    const std::size_t peak = memory_kib("VmHWM");
    // Clamped at 0 when the peak reads below the start, so the unsigned subtraction cannot wrap.
    return peak > start_kib_ ? peak - start_kib_ : 0;
  }

 private:
  std::size_t start_kib_ = 0;
};
// 64 MiB. A reader that loaded the planted 1 GiB file whole would rise well past this.
constexpr std::size_t memory_allowance_kib = 64 * 1024;

// A private scratch directory that is also the current directory, so that a
// file landing in "whatever the current directory is" would be seen.
class TokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vexa-options-XXXXXX";
    root = ::mkdtemp(pattern);
    // The previous directory is kept so that TearDown can return to it before root is removed.
    previous_directory = fs::current_path();
    fs::current_path(root);
    // Cleared so that a value from the surrounding environment cannot decide any result.
    for (const char* name : {"VEXA_TOKEN", "VEXA_TLS_CA", "VEXA_PLAY", "VEXA_NAME", "VEXA_TICKET"}) env.unset(name);
    env.set("XDG_CONFIG_HOME", (root / "config").string());
    env.set("HOME", (root / "home").string());
  }
  void TearDown() override {
    // Leaves root before removing it, so the process is never left inside a deleted directory.
    fs::current_path(previous_directory);
    fs::remove_all(root);
  }

  // Where the player token is expected to live, given the XDG_CONFIG_HOME that SetUp sets.
  fs::path token_path() const { return root / "config" / "nimbra" / "token"; }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Creates missing parents; used only to set up files, never to test the client's own writing.
  static void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  // Puts `kind` at `path`; a link points at `other`, a file holding `other_text`.
  void plant(const fs::path& path, Planted kind, const std::string& other_text) const {
    // Parents are created and whatever stood at `path` is removed first, so each kind is planted
    // fresh.
    fs::create_directories(path.parent_path());
    fs::remove(path);
    switch (kind) {
      case Planted::fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Planted::directory:
        fs::create_directory(path);
        break;
      case Planted::link:
        // The link's target holds `other_text`, so a test can check afterwards that it was neither
        // read into a result nor changed.
        write(other(), other_text);
        fs::create_symlink(other(), path);
        break;
      case Planted::dangling_link:
        fs::create_symlink(root / "nowhere", path);
        break;
      case Planted::huge: {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        // 1 << 30 bytes is 1 GiB, set by ftruncate without writing data, so only the file's size
        // makes it too big.
        ASSERT_EQ(::ftruncate(file, off_t{1} << 30U), 0);
        ::close(file);
        break;
      }
    }
  }
  fs::path other() const { return root / "other-file"; }

  // What stands at `path`, to see that it was left as it was.
  static std::string kind_of(const fs::path& path) {
    // Uses symlink_status so that a link is described by its own target path rather than followed.
    // Comparing the description before and after shows whether the client left the planted thing
    // alone.
    const auto status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
    if (fs::is_fifo(status)) return "fifo";
    if (fs::is_directory(status)) return "directory";
    if (fs::is_regular_file(status)) return "file of " + std::to_string(fs::file_size(path));
    return "nothing";
  }

  // Runs `read` and fails when it has not returned within five seconds. A
  // reader stuck opening the FIFO at `path` is then let go by opening its
  // other end, so that the test ends either way.
  template <class Read>
  static auto promptly(const fs::path& path, Read read) -> decltype(read()) {
    // `read` runs on its own thread. After 5 s the test fails, and then every 10 ms the FIFO's
    // write side is opened without blocking; that completes a reader's blocked open, so
    // result.get() can return.
    auto result = std::async(std::launch::async, read);
    if (result.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "the read blocked";
      while (result.wait_for(10ms) != std::future_status::ready) {
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
    return result.get();
  }

  // Thirty-two lowercase hex digits, the form every newly made player token is expected to have.
  static bool is_player_token(const std::string& token) {
    return token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  testing::EnvironmentGuard env;
  fs::path root;
  fs::path previous_directory;
};

TEST_F(TokenFiles, ConfigurationDirectoryFromAbsoluteBasesOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<fs::path> expected;
  };
  // Only absolute bases count. An absolute XDG_CONFIG_HOME wins; otherwise HOME/.config is used.
  // An empty or relative value is passed over, and the bytes of an absolute one need not be UTF-8.
  const Case cases[] = {
      {"xdg wins", "/x/conf", "/h", fs::path("/x/conf/nimbra")},
      {"home when xdg absent", std::nullopt, "/h", fs::path("/h/.config/nimbra")},
      {"empty xdg is ignored", "", "/h", fs::path("/h/.config/nimbra")},
      {"relative xdg is ignored", "conf", "/h", fs::path("/h/.config/nimbra")},
      {"xdg bytes taken raw", "/x/\xFF", "/h", fs::path("/x/\xFF/nimbra")},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"empty xdg, no home", "", std::nullopt, std::nullopt},
      {"empty home", std::nullopt, "", std::nullopt},
      {"relative home", std::nullopt, "me", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.set("XDG_CONFIG_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(config_dir(), c.expected);
  }
  // Finding the directory creates nothing.
  env.set("XDG_CONFIG_HOME", (root / "made").string());
  ASSERT_TRUE(config_dir());
  EXPECT_FALSE(fs::exists(root / "made"));
}

// Any VEXA_TOKEN value, even empty or padded, is used as it is, and the stored file is left
// unchanged. With no file at all, an empty VEXA_TOKEN still creates none.
TEST_F(TokenFiles, TokenFromTheEnvironmentIsUsedUnchangedAndTheFileUntouched) {
  write(token_path(), "stored");
  for (const std::string value : {"", "  spaced  "}) {
    env.set("VEXA_TOKEN", value);
    EXPECT_EQ(connect_options().token, value);
    EXPECT_EQ(read(token_path()), "stored");
  }
  fs::remove(token_path());
  env.set("VEXA_TOKEN", "");
  EXPECT_EQ(connect_options().token, "");
  EXPECT_FALSE(fs::exists(token_path()));
}

// Blanks and line ends around the stored token are dropped only in the value read.
TEST_F(TokenFiles, StoredTokenIsTrimmed) {
  write(token_path(), " \t abc123\r\n \n");
  EXPECT_EQ(connect_options().token, "abc123");
  EXPECT_EQ(read(token_path()), " \t abc123\r\n \n") << "a good file is not rewritten";
}

TEST_F(TokenFiles, MissingTokenIsMadeAndStoredPrivately) {
  env.set("XDG_CONFIG_HOME", (root / "deep" / "config").string());
  const fs::path path = root / "deep" / "config" / "nimbra" / "token";
  const std::string token = connect_options().token;
  EXPECT_TRUE(is_player_token(token)) << token;
  EXPECT_EQ(read(path), token) << "exactly the token, no line end";
  EXPECT_EQ(mode_of(path), 0600u);
  // Every directory level the client had to create must be 0700, the deepest included.
  for (const fs::path& made : {root / "deep", root / "deep" / "config", root / "deep" / "config" / "nimbra"})
    EXPECT_EQ(mode_of(made), 0700u) << made;
  EXPECT_EQ(connect_options().token, token) << "the next start reads it back";
}

// A file that is not UTF-8, is blank or is empty is overwritten with a new 0600 token, and exactly
// one warning names the path and the reason.
TEST_F(TokenFiles, UnusableTokenFileIsReplacedByANewTokenAndReported) {
  struct Case {
    const char* name;
    std::string contents;
    const char* why;
  };
  const Case cases[] = {
      {"not utf-8", "\xFF\xFEtoken", "в файле не текст UTF-8"},
      {"blank", " \n\t ", "файл пуст"},
      {"empty", "", "файл пуст"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(token_path(), c.contents);
    testing::TargetLog log({"vexa_client"});
    const std::string token = connect_options().token;
    EXPECT_TRUE(is_player_token(token)) << token;
    EXPECT_EQ(read(token_path()), token);
    EXPECT_EQ(mode_of(token_path()), 0600u);
    EXPECT_EQ(log.text(), "warning токен в " + token_path().string() + " заменён новым: " + c.why + "\n");
  }
  // A missing file is simply made: nothing was replaced.
  fs::remove(token_path());
  testing::TargetLog log({"vexa_client"});
  EXPECT_TRUE(is_player_token(connect_options().token));
  EXPECT_EQ(log.text(), "");
}

// A link at the temporary path that points elsewhere must not carry the token there: its target
// stays empty, and the token file ends up a private regular file.
TEST_F(TokenFiles, PlantedTemporaryLinkNeverReceivesTheToken) {
  const fs::path elsewhere = root / "elsewhere";
  write(elsewhere, "");
  ::chmod(elsewhere.c_str(), 0644);
  fs::create_directories(token_path().parent_path());
  fs::create_symlink(elsewhere, fs::path(token_path()) += ".tmp");

  const std::string token = connect_options().token;
  EXPECT_TRUE(is_player_token(token));
  EXPECT_EQ(read(elsewhere), "");
  EXPECT_FALSE(fs::is_symlink(token_path()));
  EXPECT_EQ(mode_of(token_path()), 0600u);
  EXPECT_EQ(read(token_path()), token);
}

// A stale 0666 temporary file is replaced: the token file ends up 0600 and no temporary file is
// left behind.
TEST_F(TokenFiles, PlantedWideTemporaryFileDoesNotWidenTheToken) {
  const fs::path temporary = fs::path(token_path()) += ".tmp";
  write(temporary, "stale");
  ::chmod(temporary.c_str(), 0666);
  const std::string token = connect_options().token;
  EXPECT_EQ(read(token_path()), token);
  EXPECT_EQ(mode_of(token_path()), 0600u);
  EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(TokenFiles, EveryFailedSaveIsReportedWithWhatStandsInTheWay) {
  // A directory where the temporary file goes: no save can succeed, and the
  // record names it, not the token file that is not there.
  const fs::path temporary = fs::path(token_path()) += ".tmp";
  fs::create_directories(temporary);
  testing::TargetLog log({"vexa_client"});
  const std::string first = connect_options().token;
  const std::string second = connect_options().token;
  EXPECT_NE(first, second) << "nothing was stored, so each call makes another";
  EXPECT_FALSE(fs::exists(token_path()));
  const std::string failed =
      "warning токен не сохранён в " + token_path().string() + ": " + temporary.string() + ": Is a directory\n";
  const std::string records = log.text();
  const auto at = records.find(failed);
  ASSERT_NE(at, std::string::npos) << records;
  // Searching again past the first match checks that the second call logged the same warning as
  // well.
  EXPECT_NE(records.find(failed, at + failed.size()), std::string::npos) << records;
}

TEST_F(TokenFiles, UnwritableDirectoryIsLoggedAndTheNewTokenStillUsed) {
  // A file where a directory must go: creating the configuration directory fails.
  write(root / "blocked", "");
  env.set("XDG_CONFIG_HOME", (root / "blocked").string());
  testing::TargetLog log({"vexa_client"});
  // Two calls, to show that each one tries to save again and logs its own failure.
  const std::string first = connect_options().token;
  const std::string second = connect_options().token;
  EXPECT_TRUE(is_player_token(first));
  EXPECT_TRUE(is_player_token(second));
  EXPECT_NE(first, second) << "nothing was stored, so each call makes another";
  const std::string records = log.text();
  EXPECT_NE(records.find("warning токен не сохранён в " + (root / "blocked" / "nimbra" / "token").string() + ": "),
            std::string::npos)
      << records;
  EXPECT_EQ(records.find(first), std::string::npos) << "the token itself is never logged";
  EXPECT_EQ(records.find(second), std::string::npos);
}

// With no usable configuration directory, each call still gets a new token, and nothing at all is
// written under root, which is also the current directory.
TEST_F(TokenFiles, WithoutAConfigurationDirectoryNothingLandsInTheCurrentDirectory) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"relative", ""},
  };
  for (const auto& [xdg, home] : cases) {
    env.set("XDG_CONFIG_HOME", xdg);
    env.set("HOME", home);
    const std::string first = connect_options().token;
    const std::string second = connect_options().token;
    EXPECT_TRUE(is_player_token(first));
    EXPECT_NE(first, second);
  }
  EXPECT_TRUE(fs::is_empty(root)) << "nothing was written below the current directory";
}

TEST_F(TokenFiles, TokensNeverReachALogRecordAtAnyLevel) {
  // Three log targets are captured while every source of a secret is used: a padded stored token,
  // a device token, a ticket and an environment token. The missing VEXA_TLS_CA file guarantees at
  // least one record, so an empty capture cannot pass.
  testing::TargetLog log({"vexa_client", "vexa_client::audio", "vexa_client::hub"});
  write(token_path(), "  stored-secret-token \n");
  write(root / "config" / "nimbra" / "device-token", std::string(device_token_prefix) + "device-secret");
  env.set("VEXA_TLS_CA", (root / "missing.pem").string());
  env.set("VEXA_TICKET", "ticket-secret");
  const auto options = connect_options();
  EXPECT_EQ(options.token, "stored-secret-token");
  EXPECT_EQ(stored_device_token(), std::string(device_token_prefix) + "device-secret");
  env.set("VEXA_TOKEN", "env-secret-token");
  EXPECT_EQ(connect_options().token, "env-secret-token");
  const std::string records = log.text();
  EXPECT_TRUE(log.contains("VEXA_TLS_CA")) << "the capture works: the missing file was reported";
  for (const char* secret : {"stored-secret-token", "device-secret", "env-secret-token", "ticket-secret"})
    EXPECT_EQ(records.find(secret), std::string::npos) << secret;
}

// The default device-token path and a path of the caller's own must give the same verdict for each
// content. Blanks around the token, ASCII or Unicode, are trimmed. Inside the token, any white
// space, control character or non-UTF-8 byte refuses it, and so does a missing prefix.
TEST_F(TokenFiles, DeviceTokenFollowsTheHubRule) {
  const std::string prefix(device_token_prefix);
  // `longest` is exactly hub::longest_device_token bytes with the prefix counted, so longest + "a"
  // is one byte over the inclusive bound.
  const std::string longest = prefix + std::string(hub::longest_device_token - prefix.size(), 'a');
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: no file
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"token", prefix + "abc", prefix + "abc"},
      {"trimmed", " \n" + prefix + "abc \r\n", prefix + "abc"},
      {"trimmed of unicode blanks", "\u00A0" + prefix + "abc\u3000\n", prefix + "abc"},
      {"prefix alone", prefix, prefix},
      {"short of the prefix", prefix.substr(0, 3), std::nullopt},
      {"other prefix", "xyz_abc", std::nullopt},
      {"prefix not at the start", "a" + prefix + "bc", std::nullopt},
      {"blank", "  \n", std::nullopt},
      {"not utf-8", prefix + "\xFF", std::nullopt},
      {"a header smuggled in", prefix + "tok\r\nX-Injected: 1", std::nullopt},
      {"line feed inside", prefix + "a\nb", std::nullopt},
      {"blank inside", prefix + "a b", std::nullopt},
      {"tab inside", prefix + "a\tb", std::nullopt},
      {"nul inside", prefix + std::string("a\0b", 3), std::nullopt},
      {"delete inside", prefix + "a\x7F" + "b", std::nullopt},
      {"no-break space inside", prefix + "a\u00A0b", std::nullopt},
      {"next-line control inside", prefix + "a\u0085b", std::nullopt},
      {"longest", longest, longest},
      {"longest among white space", "\n " + longest + " \n", longest},
      {"one byte too long", longest + "a", std::nullopt},
  };
  const fs::path path = root / "config" / "nimbra" / "device-token";
  const fs::path elsewhere = root / "menu" / "device-token";  // a path of the caller's own
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    fs::remove(elsewhere);
    if (c.contents) {
      write(path, *c.contents);
      write(elsewhere, *c.contents);
    }
    EXPECT_EQ(stored_device_token(), c.expected);
    EXPECT_EQ(read_device_token(elsewhere), c.expected);
  }
  // Without XDG_CONFIG_HOME or HOME there is no configuration directory, and so no stored device
  // token.
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  EXPECT_EQ(stored_device_token(), std::nullopt);
}

TEST_F(TokenFiles, DeviceTokenFileThatIsNoSmallRegularFileIsNoTokenAndReported) {
  const std::string secret = std::string(device_token_prefix) + "other-secret";
  const fs::path path = root / "config" / "nimbra" / "device-token";
  for (const auto& c : planted_cases) {
    SCOPED_TRACE(c.name);
    // Each planted kind must give no token, without blocking and without reading the whole file.
    // It must also give a warning ending in the kind's reason, keep the secret out of every
    // record, and stay exactly as it was planted.
    plant(path, c.kind, secret);
    const std::string planted = kind_of(path);
    testing::TargetLog log({"vexa_client"});
    // Measured from just before the read, so the growth counts only what the read itself pulled
    // in.
    const PeakMemory memory;
    EXPECT_EQ(promptly(path, [] { return stored_device_token(); }), std::nullopt);
    EXPECT_LT(memory.growth_kib(), memory_allowance_kib) << "KiB: the file was read whole";
    // The huge case's growth is saved as a test property, so it shows up in test reports.
    if (c.kind == Planted::huge) RecordProperty("huge_device_token_peak_growth_kib", std::to_string(memory.growth_kib()));
    EXPECT_TRUE(log.contains("warning токен не прочитан из " + path.string() + c.reason)) << log.text();
    EXPECT_FALSE(log.contains("other-secret")) << "a token never reaches a record";
    EXPECT_EQ(kind_of(path), planted) << "left in place";
    // remove_all clears a planted directory as well as a file; the link's target other() is
    // removed separately.
    fs::remove_all(path);
    fs::remove(other());
  }
}

TEST_F(TokenFiles, PlayerTokenFileThatCannotBeReadIsKeptAndANewTokenServesThisRunOnly) {
  for (const auto& c : planted_cases) {
    SCOPED_TRACE(c.name);
    // For an unreadable player token file, each call must give a fresh token, leave the file
    // untouched, and log a read warning but never a save warning.
    plant(token_path(), c.kind, "other-secret");
    const std::string planted = kind_of(token_path());
    testing::TargetLog log({"vexa_client"});
    const PeakMemory memory;
    const std::string first = promptly(token_path(), [] { return connect_options().token; });
    EXPECT_LT(memory.growth_kib(), memory_allowance_kib) << "KiB: the file was read whole";
    if (c.kind == Planted::huge) RecordProperty("huge_player_token_peak_growth_kib", std::to_string(memory.growth_kib()));
    // A second call giving a different token shows that the first was not stored over the planted
    // file.
    const std::string second = promptly(token_path(), [] { return connect_options().token; });
    EXPECT_TRUE(is_player_token(first)) << first.substr(0, 64);
    EXPECT_TRUE(is_player_token(second)) << second.substr(0, 64);
    EXPECT_NE(first, second) << "nothing was stored";
    EXPECT_EQ(kind_of(token_path()), planted) << "the player's file is kept as it was";
    if (c.kind == Planted::link) {
      // The link's target still holds its text, so nothing was written through the link.
      EXPECT_EQ(read(other()), "other-secret");
    }
    EXPECT_TRUE(log.contains("warning токен не прочитан из " + token_path().string() + c.reason)) << log.text();
    EXPECT_FALSE(log.contains("токен не сохранён")) << log.text();
    for (const std::string& secret : {first, second, std::string("other-secret")})
      EXPECT_FALSE(log.contains(secret)) << "a token never reaches a record";
    fs::remove_all(token_path());
    fs::remove(other());
  }
}

// A relative VEXA_TLS_CA is resolved against the current directory, root, and the bundle comes
// back as its bytes. A directory gives an error record and no bundle, a link is followed, and a
// non-UTF-8 value is dropped without any record.
TEST_F(TokenFiles, ExtraCertificatesAndTextMembers) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  write(root / "ca.pem", pem);
  env.set("VEXA_TLS_CA", "ca.pem");  // relative to the current directory
  env.set("VEXA_PLAY", "race");
  env.set("VEXA_NAME", "Мира");
  env.set("VEXA_TICKET", "\xFF");  // not UTF-8: counts as absent
  auto options = connect_options();
  EXPECT_EQ(options.tls_ca, pem);
  EXPECT_EQ(options.play, "race");
  EXPECT_EQ(options.name, "Мира");
  EXPECT_EQ(options.ticket, "");

  testing::TargetLog log({"vexa_client"});
  env.set("VEXA_TLS_CA", root.string());  // a directory cannot be read as a file
  EXPECT_EQ(connect_options().tls_ca, std::nullopt);
  EXPECT_TRUE(log.contains("error не удалось прочитать VEXA_TLS_CA=" + root.string() + ": ")) << log.text();

  // A bundle the user names may be a link, as system stores often are.
  fs::create_symlink(root / "ca.pem", root / "linked.pem");
  env.set("VEXA_TLS_CA", (root / "linked.pem").string());
  EXPECT_EQ(connect_options().tls_ca, pem);

  env.set("VEXA_TLS_CA", "\xFF.pem");  // not UTF-8: ignored without a record
  const std::string before = log.text();
  EXPECT_EQ(connect_options().tls_ca, std::nullopt);
  EXPECT_EQ(log.text(), before);
}

TEST_F(TokenFiles, CertificateFileThatIsNoSmallRegularFileIsAnErrorNotAHang) {
  const fs::path path = root / "planted.pem";
  env.set("VEXA_TLS_CA", path.string());
  // The bundle's bound is 4194304 bytes, 4 MiB, so the 1 GiB sparse file is refused by its size.
  // The FIFO must be refused without waiting for a writer, which promptly checks.
  const std::pair<Planted, const char*> cases[] = {
      {Planted::fifo, ": не обычный файл"},
      {Planted::huge, ": файл больше 4194304 байт"},
  };
  for (const auto& [kind, reason] : cases) {
    SCOPED_TRACE(reason);
    plant(path, kind, "");
    testing::TargetLog log({"vexa_client"});
    EXPECT_EQ(promptly(path, [] { return connect_options().tls_ca; }), std::nullopt);
    EXPECT_TRUE(log.contains("error не удалось прочитать VEXA_TLS_CA=" + path.string() + reason)) << log.text();
    fs::remove(path);
  }
}

}  // namespace
}  // namespace vexa_client
