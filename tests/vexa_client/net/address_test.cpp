// Game-server addresses as a hub ticket, VEXA_SERVER or the player give them:
// where the connection goes and what its upgrade request carries, or the
// error for an address that must not reach the wire as it is.

#include "vexa_client/net/address.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "vexa_client/net/polling.hpp"
#include "vexa_client/support/address_rows.hpp"

namespace vexa_client::net::native {
namespace {

using namespace polling;
using vexa_client::testing::AddressRow;
using vexa_client::testing::expect_rows;

// "scheme host port path Host: header" for a target, the error text for a refusal.
std::string outcome(std::string_view address) {
  // A refusal returns its error text as the outcome, so refusal rows are compared text to text.
  auto target = parse_address(address);
  if (!target) return target.error();
  // The Host header keeps IPv6 brackets and carries the port only where the address writes one, as
  // in "h:1" against a plain "h".
  return (target->secure ? "wss " : "ws ") + target->host + " " + target->port + " " + target->path +
         " Host: " + target->host_header;
}

TEST(GameServerAddress, IsTakenApartOrRefusedAsWritten) {
  // Rows below that expect `bad` name only the shared opening of the refusal text.
  const std::string bad = "неверный адрес (";
  const std::string longest_path(2048 - std::string("ws://h/").size(), 'p');
  // The first group is accepted: ws defaults to port 80 and wss to 443, user information and
  // fragments are dropped, and an escaped host is decoded for the connection while the Host header
  // keeps it escaped. The second group is refused with `bad`, the last four with reasons of their
  // own, where scheme matching is case-sensitive.
  const AddressRow rows[] = {
      {"default address", "ws://127.0.0.1:7777", "ws 127.0.0.1 7777 / Host: 127.0.0.1:7777"},
      {"default plain port", "ws://h", "ws h 80 / Host: h"},
      {"default secure port", "wss://h/", "wss h 443 / Host: h"},
      {"lowest port", "ws://h:1/x", "ws h 1 /x Host: h:1"},
      {"highest port", "wss://h:65535/x", "wss h 65535 /x Host: h:65535"},
      {"IPv6 literal", "ws://[::1]:9000/play", "ws ::1 9000 /play Host: [::1]:9000"},
      {"IPv6 default port", "wss://[2001:db8::1]", "wss 2001:db8::1 443 / Host: [2001:db8::1]"},
      {"user information stays out of Host", "ws://user:secret@h:81/x", "ws h 81 /x Host: h:81"},
      {"query kept, fragment dropped", "ws://h/x?a=1&b=2#part", "ws h 80 /x?a=1&b=2 Host: h"},
      {"empty query and fragment", "ws://h/x?#", "ws h 80 /x? Host: h"},
      {"query without a path", "ws://h?#", "ws h 80 /? Host: h"},
      {"escapes stay escaped", "ws://h/a%20b?q=%2F%0D", "ws h 80 /a%20b?q=%2F%0D Host: h"},
      {"escaped host name", "ws://%41/", "ws A 80 / Host: %41"},
      {"longest address", "ws://h/" + longest_path, "ws h 80 /" + longest_path + " Host: h"},

      {"letters after the port", "ws://127.0.0.1:7777abc/x", bad},
      {"letters for the port", "ws://h:x/y", bad},
      {"second colon", "ws://h:1:2/", bad},
      {"port 0", "ws://h:0/", bad},
      {"port 65536", "ws://h:65536/", bad},
      {"port past 64 bits", "ws://h:99999999999999999999/", bad},
      {"leading zero", "ws://h:08080/", bad},
      {"empty port", "ws://h:/x", bad},
      {"signed port", "ws://h:+1/", bad},
      {"text after an IPv6 literal", "ws://[::1]abc/", bad},
      {"unclosed IPv6 literal", "ws://[::1:80/", bad},
      {"fifth number after IPv4", "ws://1.2.3.4.5/", bad},
      {"two user parts", "ws://a@b@h/", bad},
      {"port of 70,000 leading zeros", "ws://127.0.0.1:" + std::string(70'000, '0') + "7777/", bad},
      {"one byte too long", "ws://h/" + longest_path + "p", bad},
      {"space in the path", "ws://h/a b", bad},
      {"line break in the path", "ws://h/x\r\nX-Evil: 1", bad},
      {"tab in the host", "ws://h\t/", bad},
      {"NUL in the query", std::string("ws://h/?a\0b", 11), bad},
      {"DEL", "ws://h/\x7f", bad},
      {"UTF-8 in the path", "ws://h/игра", bad},
      {"escaped NUL in the host", "ws://localhost%00.example/", bad},
      {"escaped line break in the host", "ws://h%0D%0AX:1/", bad},
      {"empty address", "", bad},

      {"other scheme", "http://h/", "адрес не начинается с ws:// или wss://"},
      {"upper-case scheme", "WS://h/", "адрес не начинается с ws:// или wss://"},
      {"no server", "ws:///x", "в адресе нет сервера"},
      {"no authority", "ws:h:1abc/x", "в адресе нет сервера"},
  };
  // Each row's address goes through `outcome` and is checked against its expected text.
  expect_rows(rows, bad, outcome);
}

TEST(GameServerAddress, RefusalsGiveTheirReasonAndNameNoPartOfTheUserInfo) {
  // A '/', '?' or '#' in a password ends the authority early, so its '@' shows up after the path
  // begins. Even where the text before that '/' would fail as a port or host, this reason wins,
  // and the message quotes nothing from the user information.
  const std::string after_path =
      "неверный адрес (\"@\" после \"/\", \"?\" или \"#\": в имени пользователя и пароле их пишут как %2F, %3F и "
      "%23, в пути и запросе \"@\" — как %40)";
  const std::string in_user_info = "неверный адрес (недопустимый байт в имени пользователя или пароле)";
  const AddressRow rows[] = {
      {"quote in the path", "ws://h/\"x", "неверный адрес (недопустимый байт 0x22 в позиции 8)"},
      {"backslash in the query", "ws://h/?a\\b", "неверный адрес (недопустимый байт 0x5C в позиции 10)"},
      {"'/' in the password", "ws://user:pa/ss9wd@host/g", after_path},
      {"'?' in the password", "ws://user:pa?ss9wd@host/g", after_path},
      {"'#' in the password", "ws://user:pa#ss9wd@host/g", after_path},
      {"empty port before the '/' of a password", "ws://bob:/s3cretPW@127.0.0.1:9/g", after_path},
      {"leading zero before the '/' of a password", "ws://bob:01/s3cretPW@127.0.0.1:9/g", after_path},
      {"port above 65535 before the '/' of a password", "ws://bob:99999/s3cretPW@127.0.0.1:9/g", after_path},
      {"']' before the '/' of a password", "ws://bob:]x/s3cretPW@127.0.0.1:9/g", after_path},
      {"unclosed '[' before the '/' of a password", "ws://[/b:c/s3cretPW@h", after_path},
      {"'{' in the user", "ws://bo{b/s3cretPW@127.0.0.1:9/g", in_user_info},
      {"'@' in the path and the query is theirs", "ws://h:7/@me?to=a@b", "ws h 7 /@me?to=a@b Host: h:7"},
      {"blank in the password", "ws://user:pa ss9wd@host/g", in_user_info},
      {"quote in the password", "ws://user:pa\"ss9wd@host/g", in_user_info},
      {"parser's refusal in its own words", "ws://h/%zz", "неверный адрес (не разбирается как адрес URL)"},
  };
  // Every row here spells out its whole expected text; an empty string is passed where the first
  // test passes `bad`.
  expect_rows(rows, "", outcome);
}

TEST(GameServerAddress, AddressWithLettersAfterThePortNeverReachesTheServer) {
  boost::asio::io_context io;
  // Binds an ephemeral port on loopback; the address below names that port with letters right
  // after it.
  boost::asio::ip::tcp::acceptor listener(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  // Non-blocking, so the accept at the end returns would_block at once when no client arrived,
  // instead of waiting.
  listener.non_blocking(true);
  const std::string address = "ws://127.0.0.1:" + std::to_string(listener.local_endpoint().port()) + "abc/x";
  ConnectionLimits limits;
  // Bounds how long the opening may take.
  limits.opening = 500ms;
  auto connection = Connection::connect(address, ConnectOptions{}, limits);
  // `connect` returns a connection even for this address; the refusal arrives later as its only
  // event.
  ASSERT_TRUE(connection) << connection.error();
  const auto events = poll_until_closed(*connection);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_THAT(std::get<Closed>(events[0]).reason,
              ::testing::StartsWith("не удалось подключиться к " + address + ": неверный адрес ("));
  boost::asio::ip::tcp::socket peer(io);
  boost::system::error_code accepted;
  // The listener has never accepted, so a client that did connect would be waiting in its queue;
  // would_block shows none ever did.
  listener.accept(peer, accepted);
  EXPECT_EQ(accepted, boost::asio::error::would_block) << "the client connected";
}

}  // namespace
}  // namespace vexa_client::net::native
