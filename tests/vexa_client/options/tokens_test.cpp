/*
 * Tests how the client finds its configuration directory and reads, creates or replaces the player
 * token and device token, and how it reads the other `VEXA_*` values into `connect_options()`. The
 * `TokenFiles` fixture makes a private temporary directory and makes it the current directory. It
 * points `XDG_CONFIG_HOME` and `HOME` inside it and unsets the `VEXA_*` variables, so every file
 * the code writes lands where a test can inspect it. Tests check file contents and permission
 * bits, symlinks planted in the token's path, and log records captured per target, which must
 * never contain a token.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "vexa_client/options.hpp"
#include "vexa_client/support/environment_guard.hpp"
#include "vexa_client/support/target_log.hpp"

namespace vexa_client {
namespace {

namespace fs = std::filesystem;

// A private scratch directory that is also the current directory, so that a
// file landing in "whatever the current directory is" would be seen.
class TokenFiles : public ::testing::Test {
 protected:
  // `mkdtemp` rewrites the `XXXXXX` in place, so the pattern must be a writable array; the
  // variables are unset so the host's environment cannot change the results, and `XDG_CONFIG_HOME`
  // points at `root/config`, which `token_path` assumes.
  void SetUp() override {
    char pattern[] = "/tmp/vexa-options-XXXXXX";
    root = ::mkdtemp(pattern);
    previous_directory = fs::current_path();
    fs::current_path(root);
    for (const char* name : {"VEXA_TOKEN", "VEXA_TLS_CA", "VEXA_PLAY", "VEXA_NAME", "VEXA_TICKET"}) env.unset(name);
    env.set("XDG_CONFIG_HOME", (root / "config").string());
    env.set("HOME", (root / "home").string());
  }
  // The current directory is restored before removal because it lies inside `root`.
  void TearDown() override {
    fs::current_path(previous_directory);
    fs::remove_all(root);
  }

  fs::path token_path() const { return root / "config" / "nimbra" / "token"; }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // `lstat` reports a symlink's own mode rather than its target's; masking with 07777 keeps the
  // permission bits and the setuid, setgid and sticky bits and drops the file type.
  static mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  // A generated token is exactly 32 lowercase hexadecimal characters.
  static bool is_player_token(const std::string& token) {
    return token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
  }

  testing::EnvironmentGuard env;
  fs::path root;
  fs::path previous_directory;
};

// `XDG_CONFIG_HOME` is used only when it is non-empty and absolute, and otherwise `HOME` plus
// ".config" under the same rule; when neither qualifies the result is empty, and non-UTF-8 bytes
// pass through unchanged.
TEST_F(TokenFiles, ConfigurationDirectoryFromAbsoluteBasesOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<fs::path> expected;
  };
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
  // `config_dir` only computes the path; the directory must still not exist afterwards.
  ASSERT_TRUE(config_dir());
  EXPECT_FALSE(fs::exists(root / "made"));
}

// A set `VEXA_TOKEN`, even an empty or padded one, is returned exactly as given, and the stored
// file is neither read into it nor changed.
TEST_F(TokenFiles, TokenFromTheEnvironmentIsUsedUnchangedAndTheFileUntouched) {
  write(token_path(), "stored");
  for (const std::string value : {"", "  spaced  "}) {
    env.set("VEXA_TOKEN", value);
    EXPECT_EQ(connect_options().token, value);
    EXPECT_EQ(read(token_path()), "stored");
  }
  // With `VEXA_TOKEN` set, no token file is created when none exists.
  fs::remove(token_path());
  env.set("VEXA_TOKEN", "");
  EXPECT_EQ(connect_options().token, "");
  EXPECT_FALSE(fs::exists(token_path()));
}

TEST_F(TokenFiles, StoredTokenIsTrimmed) {
  // Leading and trailing spaces, tabs, carriage returns and newlines are trimmed; e.g. " \t
  // abc123\r\n \n" gives "abc123".
  write(token_path(), " \t abc123\r\n \n");
  EXPECT_EQ(connect_options().token, "abc123");
  EXPECT_EQ(read(token_path()), " \t abc123\r\n \n") << "a good file is not rewritten";
}

// Every directory created on the way gets mode 0700 and the token file 0600, and the file holds
// the token with no line end.
TEST_F(TokenFiles, MissingTokenIsMadeAndStoredPrivately) {
  env.set("XDG_CONFIG_HOME", (root / "deep" / "config").string());
  const fs::path path = root / "deep" / "config" / "nimbra" / "token";
  const std::string token = connect_options().token;
  EXPECT_TRUE(is_player_token(token)) << token;
  EXPECT_EQ(read(path), token) << "exactly the token, no line end";
  EXPECT_EQ(mode_of(path), 0600u);
  for (const fs::path& made : {root / "deep", root / "deep" / "config", root / "deep" / "config" / "nimbra"})
    EXPECT_EQ(mode_of(made), 0700u) << made;
  EXPECT_EQ(connect_options().token, token) << "the next start reads it back";
}

// Contents that are not UTF-8, blank or empty each count as no token: a new one is made and
// written privately over them.
TEST_F(TokenFiles, UnusableTokenFileIsReplacedByANewToken) {
  const std::pair<const char*, std::string> cases[] = {
      {"not utf-8", "\xFF\xFEtoken"},
      {"blank", " \n\t "},
      {"empty", ""},
  };
  for (const auto& [name, contents] : cases) {
    SCOPED_TRACE(name);
    write(token_path(), contents);
    const std::string token = connect_options().token;
    EXPECT_TRUE(is_player_token(token)) << token;
    EXPECT_EQ(read(token_path()), token);
    EXPECT_EQ(mode_of(token_path()), 0600u);
  }
}

// Two planted symlinks: `token.tmp` points to an existing 0644 file and `token` dangles; a new
// token must reach neither target and must end up as a regular 0600 file.
TEST_F(TokenFiles, PlantedLinksNeverReceiveTheToken) {
  const fs::path elsewhere = root / "elsewhere";
  write(elsewhere, "");
  ::chmod(elsewhere.c_str(), 0644);
  fs::create_directories(token_path().parent_path());
  // A link where the temporary file goes, and a dangling link as the token file.
  fs::create_symlink(elsewhere, fs::path(token_path()) += ".tmp");
  fs::create_symlink(root / "nowhere", token_path());

  const std::string token = connect_options().token;
  EXPECT_TRUE(is_player_token(token));
  EXPECT_EQ(read(elsewhere), "");
  EXPECT_FALSE(fs::exists(root / "nowhere"));
  EXPECT_FALSE(fs::is_symlink(token_path()));
  EXPECT_EQ(mode_of(token_path()), 0600u);
  EXPECT_EQ(read(token_path()), token);
}

// A leftover 0666 temporary file must not pass its mode on to the token; it is gone afterwards.
TEST_F(TokenFiles, PlantedWideTemporaryFileDoesNotWidenTheToken) {
  const fs::path temporary = fs::path(token_path()) += ".tmp";
  write(temporary, "stale");
  ::chmod(temporary.c_str(), 0666);
  const std::string token = connect_options().token;
  EXPECT_EQ(read(token_path()), token);
  EXPECT_EQ(mode_of(token_path()), 0600u);
  EXPECT_FALSE(fs::exists(temporary));
}

// `blocked` is a regular file, so creating `blocked/nimbra` fails; the failure is logged as a
// warning with the path, and each call falls back to a fresh unsaved token.
TEST_F(TokenFiles, UnwritableDirectoryIsLoggedAndTheNewTokenStillUsed) {
  // A file where a directory must go: creating the configuration directory fails.
  write(root / "blocked", "");
  env.set("XDG_CONFIG_HOME", (root / "blocked").string());
  testing::TargetLog log({"vexa_client"});
  const std::string first = connect_options().token;
  const std::string second = connect_options().token;
  EXPECT_TRUE(is_player_token(first));
  EXPECT_TRUE(is_player_token(second));
  EXPECT_NE(first, second) << "nothing was stored, so each call makes another";
  const std::string records = log.text();
  EXPECT_NE(records.find("warning токен не сохранён в " + (root / "blocked" / "nimbra" / "token").string() + ": "),
            std::string::npos)
      << records;
  // The warning names the path but never the token itself.
  EXPECT_EQ(records.find(first), std::string::npos) << "the token itself is never logged";
  EXPECT_EQ(records.find(second), std::string::npos);
}

// Three ways of having no configuration directory; each call then makes a new token, since none
// can be stored.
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
  // The current directory is `root`, so an empty `root` shows that no relative write happened.
  EXPECT_TRUE(fs::is_empty(root)) << "nothing was written below the current directory";
}

// A missing `VEXA_TLS_CA` file is reported, proving the capture over these three targets works,
// while no token or ticket value may appear in any record.
TEST_F(TokenFiles, TokensNeverReachALogRecordAtAnyLevel) {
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

// The device token is accepted only when the file's trimmed UTF-8 text starts with
// `device_token_prefix`; the prefix alone counts, and there is no token without a file or a
// configuration directory.
TEST_F(TokenFiles, DeviceTokenNeedsTheHubPrefix) {
  const std::string prefix(device_token_prefix);
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // none: no file
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"token", prefix + "abc", prefix + "abc"},
      {"trimmed", " \n" + prefix + "abc \r\n", prefix + "abc"},
      {"prefix alone", prefix, prefix},
      {"short of the prefix", prefix.substr(0, 3), std::nullopt},
      {"other prefix", "xyz_abc", std::nullopt},
      {"prefix not at the start", "a" + prefix + "bc", std::nullopt},
      {"blank", "  \n", std::nullopt},
      {"not utf-8", prefix + "\xFF", std::nullopt},
  };
  const fs::path path = root / "config" / "nimbra" / "device-token";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path);
    if (c.contents) write(path, *c.contents);
    EXPECT_EQ(stored_device_token(), c.expected);
  }
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  EXPECT_EQ(stored_device_token(), std::nullopt);
}

TEST_F(TokenFiles, ExtraCertificatesAndTextMembers) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
  write(root / "ca.pem", pem);
  // A relative `VEXA_TLS_CA` is read from the current directory, which is `root`; a ticket that is
  // not UTF-8 becomes empty.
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
  // A path that names a directory gives no extra roots and an error record naming the variable and
  // the path.
  env.set("VEXA_TLS_CA", root.string());  // a directory cannot be read as a file
  EXPECT_EQ(connect_options().tls_ca, std::nullopt);
  EXPECT_TRUE(log.contains("error не удалось прочитать VEXA_TLS_CA=" + root.string() + ": ")) << log.text();

  env.set("VEXA_TLS_CA", "\xFF.pem");  // not UTF-8: ignored without a record
  // The log text is saved first to show that a `VEXA_TLS_CA` path that is not UTF-8 is dropped
  // without adding any record.
  const std::string before = log.text();
  EXPECT_EQ(connect_options().tls_ca, std::nullopt);
  EXPECT_EQ(log.text(), before);
}

}  // namespace
}  // namespace vexa_client
