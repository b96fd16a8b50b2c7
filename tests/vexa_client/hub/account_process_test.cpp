// "vexa-client login" and "vexa-client logout" as processes: a clean
// environment, a temporary configuration directory, the test hub and a
// stand-in browser; their output lines, exit codes and token files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "vexa_client/support/browser_standin.hpp"
#include "vexa_client/support/hub_process.hpp"
#include "vexa_client/support/hub_server.hpp"

namespace {

using vexa_test::HubReply;

// Binary mode keeps every byte as written, so a CR LF stays two bytes; a file that cannot be
// opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class AccountCommand : public ::testing::Test {
 protected:
  AccountCommand() {
    config_home_ = std::filesystem::temp_directory_path() /
                   ("vexa-account-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run with the same process id and test name is wiped first, so
    // no stale token takes part.
    std::filesystem::remove_all(config_home_);
    std::filesystem::create_directories(config_home_);
  }
  ~AccountCommand() override { std::filesystem::remove_all(config_home_); }

  std::filesystem::path token_file() const { return config_home_ / "nimbra" / "device-token"; }

  std::vector<std::string> environment(bool with_config = true) const {
    std::vector<std::string> env{"VEXA_HUB=" + hub_.base(), "PATH=" + browser_.dir().string() + ":/usr/bin:/bin"};
    if (with_config) env.push_back("XDG_CONFIG_HOME=" + config_home_.string());
    return env;
  }

  // Runs "login", answering the sign-in page as the browser would.
  vexa_test::ProcessResult login(std::vector<std::string> env) {
    // The callback sees each output line; on the sign-in line it takes port and state from the
    // printed URL and calls the client's local listener with code "c" and that state, as the
    // browser's redirect would, so login can go on to the token exchange.
    return vexa_test::run_client(VEXA_CLIENT_BINARY, {"login"}, env, [](const std::string& line) {
      const std::string shown = "Вход в приложение: ";
      if (!line.starts_with(shown)) return;
      const std::string url = line.substr(shown.size());
      const auto port = static_cast<std::uint16_t>(std::stoi(vexa_test::query_value(url, "port")));
      vexa_test::call_listener(port, "GET /callback?code=c&state=" + vexa_test::query_value(url, "state") +
                                         " HTTP/1.1\r\n\r\n");
    });
  }

  std::filesystem::path config_home_;
  vexa_test::TestHub hub_;
  vexa_test::BrowserStandIn browser_;
};

TEST_F(AccountCommand, LoginStoresTheDeviceTokenPrivately) {
  // One scripted reply to the code exchange; the request body is also checked below for the device
  // description.
  hub_.script("POST", "/api/desktop/token", {HubReply{200, R"({"token":"nbd_fresh","user":{"nick":"Аня"}})"}});
  const auto result = login(environment());
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto opened = browser_.opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(result.out, "Вход в приложение: " + opened[0] + "\nВошли как Аня на " + hub_.base() + "\n");
  EXPECT_EQ(read_text(token_file()), "nbd_fresh");
  // Masking with 0777 drops the file-type bits, so 0600 means read and write for the owner only.
  struct stat info {};
  ASSERT_EQ(::stat(token_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(hub_.requests().size(), 1u);
  EXPECT_NE(hub_.requests()[0].body.find(R"("device":"vexa-client 0.1.0 · linux")"), std::string::npos);
}

TEST_F(AccountCommand, RefusedLoginWithoutBrowserKeepsNothing) {
  hub_.script("POST", "/api/desktop/token", {HubReply{400, R"({"error":"код истёк"})"}});
  auto env = environment();
  // With VEXA_NO_BROWSER present, even empty, the URL is still printed and answered through the
  // callback, but no browser launch may follow within 100 ms.
  env.push_back("VEXA_NO_BROWSER=");
  const auto result = login(env);
  EXPECT_EQ(result.exit_code, 1);
  // rfind at position 0 returning 0 is a starts-with check on the printed sign-in line.
  EXPECT_EQ(result.out.rfind("Вход в приложение: " + hub_.base() + "/desktop/login?port=", 0), 0u) << result.out;
  EXPECT_EQ(result.err, "вход не удался: обмен кода: код истёк\n");
  EXPECT_TRUE(browser_.opened(0, std::chrono::milliseconds(100)).empty());
  EXPECT_FALSE(std::filesystem::exists(token_file()));
}

TEST_F(AccountCommand, UnusableGrantedTokenIsNeverStored) {
  struct Case {
    const char* name;
    std::string token;  // as JSON string content
  };
  // The tokens go into the JSON unescaped, so the raw "\r\n" is a JSON escape and the decoded
  // token really holds CR and LF; 70 000 letters exceed any header line.
  const Case cases[] = {
      {"line feed would add a header", R"(nbd_tok\r\nX-Injected: 1)"},
      {"blank inside", "nbd_a b"},
      {"without the hub's prefix", "tok_abc"},
      {"too long for a header line", "nbd_" + std::string(70'000, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case scripts a fresh reply, and each refusal must leave no token file behind.
    hub_.script("POST", "/api/desktop/token", {HubReply{200, R"({"token":")" + c.token + R"(","user":{"nick":"Аня"}})"}});
    const auto result = login(environment());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "вход не удался: обмен кода: хаб выдал непригодный токен устройства\n");
    EXPECT_EQ(result.out.find("Вошли"), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(token_file()));
  }
}

TEST_F(AccountCommand, HubWordsReachTheTerminalEscaped) {
  hub_.script("POST", "/api/desktop/token",
              {HubReply{400, R"({"error":"\u001b[2Jгоре\r\nВошли как admin"})"},
               HubReply{200, R"({"token":"nbd_ok","user":{"nick":"\u001b]0;x\u0007Аня\n"}})"}});
  const auto refused = login(environment());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, R"(вход не удался: обмен кода: \u{1b}[2Jгоре\r\nВошли как admin)" "\n");
  const auto done = login(environment());
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_TRUE(done.out.ends_with(R"(Вошли как \u{1b}]0;x\u{7}Аня\n на )" + hub_.base() + "\n")) << done.out;
}

TEST_F(AccountCommand, LoginCutsALongNickToOneShortLine) {
  std::string nick;
  // "я" is two bytes in UTF-8, so substr(0, 128) below is exactly 64 whole characters.
  for (int i = 0; i < 100'000; ++i) nick += "я";
  hub_.script("POST", "/api/desktop/token", {HubReply{200, R"({"token":"nbd_ok","user":{"nick":")" + nick + R"("}})"}});
  const auto done = login(environment());
  EXPECT_EQ(done.exit_code, 0) << done.err;
  // 64 characters and "…".
  EXPECT_TRUE(done.out.ends_with("\nВошли как " + nick.substr(0, 128) + "… на " + hub_.base() + "\n"))
      << done.out.substr(0, 1000);
}

// Both commands must fail before any request to the hub is made.
TEST_F(AccountCommand, WithoutAConfigurationDirectoryNothingIsAsked) {
  for (const char* command : {"login", "logout"}) {
    const auto result = vexa_test::run_client(VEXA_CLIENT_BINARY, {command}, environment(false));
    EXPECT_EQ(result.exit_code, 1) << command;
    EXPECT_EQ(result.err, "нет папки настроек: не заданы ни XDG_CONFIG_HOME, ни HOME\n");
  }
  EXPECT_TRUE(hub_.requests().empty());
}

// A missing file and a file without the "nbd_" prefix both count as not signed in: exit 0, no
// request, and the foreign file stays untouched.
TEST_F(AccountCommand, LogoutWithoutAUsableTokenAsksNobody) {
  auto result = vexa_test::run_client(VEXA_CLIENT_BINARY, {"logout"}, environment());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Приложение и так не входило\n");
  std::filesystem::create_directories(token_file().parent_path());
  std::ofstream(token_file()) << "xyz_not_ours";
  result = vexa_test::run_client(VEXA_CLIENT_BINARY, {"logout"}, environment());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Приложение и так не входило\n");
  EXPECT_TRUE(std::filesystem::exists(token_file()));
  EXPECT_TRUE(hub_.requests().empty());
}

// A device-token file that is there but cannot be used may stand for a device
// still signed in: logout says why and fails, revoking nothing, keeping the file.
TEST_F(AccountCommand, LogoutWithATokenFileThatCannotBeUsedSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
    std::string why;
  };
  // The 4-byte prefix plus 2045 letters makes 2049 bytes: one over the token limit yet well under
  // the file limit, so only the token limit trips.
  const std::string long_token = "nbd_" + std::string(2045, 'a');
  const Case cases[] = {
      {"link", [this](const std::filesystem::path& path) {
         std::ofstream(config_home_ / "elsewhere") << "nbd_abc";
         std::filesystem::create_symlink(config_home_ / "elsewhere", path);
       }, "символическая ссылка"},
      {"fifo", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "не обычный файл"},
      // Each limit named with what it bounds: the token, or the whole file around it.
      {"token over 2048 bytes", [&](const std::filesystem::path& path) { std::ofstream(path) << long_token; },
       "токен длиннее 2048 байт"},
      {"file over 4096 bytes", [](const std::filesystem::path& path) { std::ofstream(path) << std::string(5000, 'a'); },
       "файл больше 4096 байт"},
      {"blank inside the token", [](const std::filesystem::path& path) { std::ofstream(path) << "nbd_a b"; },
       "в токене недопустимые символы"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(token_file().parent_path());
    c.plant(token_file());
    const auto result = vexa_test::run_client(VEXA_CLIENT_BINARY, {"logout"}, environment());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "выход не удался: токен не прочитан из " + token_file().string() + ": " + c.why + "\n");
    // symlink_status looks at the link itself, not its target, so a kept link or fifo counts as
    // still there.
    EXPECT_TRUE(std::filesystem::symlink_status(token_file()).type() != std::filesystem::file_type::not_found);
    // Each case cleans up so the next plants into an empty place; removing an absent path just
    // returns false.
    std::filesystem::remove(token_file());
    std::filesystem::remove(config_home_ / "elsewhere");
  }
  EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(AccountCommand, LogoutRevokesThenForgets) {
  // The first logout meets a 500, the retry a 204.
  hub_.script("POST", "/api/desktop/logout", {HubReply{500, ""}, HubReply{204, ""}});
  std::filesystem::create_directories(token_file().parent_path());
  // Leading blanks and the trailing newline are trimmed: the header below carries only "nbd_abc".
  std::ofstream(token_file()) << "  nbd_abc\n";
  auto failed = vexa_test::run_client(VEXA_CLIENT_BINARY, {"logout"}, environment());
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.err, "выход не удался: выход: хаб ответил 500 Internal Server Error\n");
  // A failed revocation keeps the token, so logout can be retried.
  EXPECT_TRUE(std::filesystem::exists(token_file()));
  auto done = vexa_test::run_client(VEXA_CLIENT_BINARY, {"logout"}, environment());
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(done.out, "Вышли: устройство отозвано\n");
  EXPECT_FALSE(std::filesystem::exists(token_file()));
  const auto requests = hub_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].header("authorization"), std::optional<std::string>("Bearer nbd_abc"));
}

}  // namespace
