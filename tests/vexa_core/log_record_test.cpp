// A record's message as the log writes it: the user info of addresses the
// program was handed, decided by the same check the client acts on, and the
// prose of outside text around addresses.

#include "vexa_core/log_record.hpp"

#include <gtest/gtest.h>

#include "vexa_core/written_address.hpp"

namespace vexa_core::log {
namespace {

std::string written(std::string_view message, std::span<const KnownUserInfo> known) {
  return safe_record_text(message, known).value_or(std::string(message));
}

TEST(LogRecord, AnAddressTheClientRefusesLosesAllUpToItsLastAt) {
  struct Case {
    const char* name;
    std::string address;
    std::string shown;  // the address as records name it
  };
  const Case cases[] = {
      {"empty port before a password with '/'", "ws://bob:/s3cretPW@127.0.0.1:9/g", "ws://127.0.0.1:9/g"},
      {"port with a leading zero", "ws://bob:01/s3cretPW@127.0.0.1:9/g", "ws://127.0.0.1:9/g"},
      {"port above 65535", "ws://bob:99999/s3cretPW@127.0.0.1:9/g", "ws://127.0.0.1:9/g"},
      {"']' in the port", "ws://bob:]x/s3cretPW@127.0.0.1:9/g", "ws://127.0.0.1:9/g"},
      {"unclosed '['", "ws://[/b:c/s3cretPW@h", "ws://h"},
      {"a byte an address never holds", "ws://bo{b/s3cretPW@127.0.0.1:9/g", "ws://127.0.0.1:9/g"},
      {"a hub's address", "http://bob:/s3cretPW@127.0.0.1:9", "http://127.0.0.1:9"},
      {"no authority after the scheme", "ws:x://bob:/s3cretPW@h/g", "ws:x://h/g"},
      // Beside them, the addresses the client takes name their own server.
      {"'@' in the path and the query", "ws://h:7/@me?to=a@b", "ws://h:7/@me?to=a@b"},
      {"user info the free-text rule reads", "ws://bob:pw@h:7/@me", "ws://h:7/@me"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const auto check = check_written_address(row.address);
    const bool refused = !check || check->host_and_port.empty();
    const auto known = known_user_info(row.address);
    EXPECT_EQ(known.has_value(), refused && row.address.contains('@'));
    std::vector<KnownUserInfo> handed;
    if (known) handed.push_back(*known);
    EXPECT_EQ(written("подключаюсь к " + row.address, handed), "подключаюсь к " + row.shown);
    EXPECT_EQ(written("не удалось подключиться к " + row.address + ": неверный адрес (\"@\" после \"/\")", handed),
              "не удалось подключиться к " + row.shown + ": неверный адрес (\"@\" после \"/\")");
    EXPECT_EQ(written(row.address + " " + row.address + row.address, handed),
              row.shown + " " + row.shown + row.shown);
  }
}

TEST(LogRecord, KnownAddressesAreTakenOutInOnePass) {
  const auto first = known_user_info("ws://bob:/pw1@h/g");
  const auto longer = known_user_info("ws://bob:/pw1@h/g:/pw2@i/g");
  const auto other = known_user_info("wss://[x/pw3@j");
  ASSERT_TRUE(first && longer && other);
  const std::vector<KnownUserInfo> known = {*first, *longer, *other};
  struct Case {
    const char* name;
    std::string message;
    std::string expected;
  };
  const Case cases[] = {
      {"each in its place", "a ws://bob:/pw1@h/g b wss://[x/pw3@j c", "a ws://h/g b wss://j c"},
      {"the longer of two starting at one place", "ws://bob:/pw1@h/g:/pw2@i/g", "ws://i/g"},
      {"back to back", "ws://bob:/pw1@ws://bob:/pw1@h", "ws://ws://h"},
      {"a start that is no known address", "ws://bob:/pw9@h", "ws://bob:/pw9@h"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(written(row.message, known), row.expected);
  }
  // The repeated start of a known address, a megabyte of it, loses every user info.
  std::string repeated;
  while (repeated.size() < (1U << 20)) repeated += "ws://bob:/pw1@";
  const std::string record = written(repeated, known);
  EXPECT_FALSE(record.contains("pw1")) << record.substr(0, 100);
}

}  // namespace
}  // namespace vexa_core::log
