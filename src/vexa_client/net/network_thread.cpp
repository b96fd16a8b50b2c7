// The "vexa-net" thread of one game-server connection: a private
// single-threaded io_context running one session (see session.hpp). The
// outgoing queue's wake-up posts into that io_context; it is allocated in a
// slot of its own, so that sending from the game view allocates nothing.

#include "vexa_client/net/network_thread.hpp"

#include <pthread.h>

#include <boost/asio/bind_allocator.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <optional>
#include <spdlog/fmt/fmt.h>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "vexa_client/net/session_start.hpp"

namespace vexa_client::net::native {
namespace {

namespace asio = boost::asio;

template <class T>
struct WakeAllocator {
  using value_type = T;
  WakeSlot* slot;
  explicit WakeAllocator(WakeSlot* into) : slot(into) {}
  template <class U>
  WakeAllocator(const WakeAllocator<U>& other) : slot(other.slot) {}  // NOLINT: rebinding must be implicit
  T* allocate(std::size_t count) {
    if (!slot->used && count * sizeof(T) <= sizeof(slot->bytes)) {
      slot->used = true;
      return reinterpret_cast<T*>(slot->bytes);
    }
    return static_cast<T*>(::operator new(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t) {
    if (reinterpret_cast<unsigned char*>(memory) == slot->bytes) {
      slot->used = false;
      return;
    }
    ::operator delete(memory);
  }
  template <class U>
  friend bool operator==(const WakeAllocator& a, const WakeAllocator<U>& b) {
    return a.slot == b.slot;
  }
};

// Everything the connection does, from the address to the session's end.
void run_connection(NetworkThreadStart& start, Wake& wake, std::optional<asio::io_context>& io) {
  // Called under the queue's lock, from the game view's thread.
  start.outgoing.set_notify([&wake, &io] {
    if (wake.posted.exchange(true)) return;
    asio::post(*io, asio::bind_allocator(WakeAllocator<void>(&wake.slot), [&wake] {
                 wake.posted.store(false);
                 if (wake.on_wake) wake.on_wake();
               }));
  });
  auto target = parse_address(start.address);
  if (!target) {
    start.events.push(Closed{fmt::format("не удалось подключиться к {}: {}", start.address, target.error())});
    return;
  }
  if (target->secure) {
    start_tls_session(start, wake, std::move(*target), *io);
  } else {
    start_plain_session(start, wake, std::move(*target), *io);
  }
  io->run();
}

// The last event, with the text of an exception. Should even this fail, the
// handle sees the thread gone instead.
void report_failure(NetworkThreadStart& start, std::string_view pattern, const char* what) noexcept {
  try {
    start.events.push(Closed{fmt::format(fmt::runtime(pattern), what)});
  } catch (...) {
  }
}

void run_network_thread(NetworkThreadStart start) {
  pthread_setname_np(pthread_self(), "vexa-net");
  Wake wake;  // outlives the io_context, which may still hold a posted wake-up
  std::optional<asio::io_context> io;
  try {
    io.emplace(1);
  } catch (const std::exception& failure) {
    report_failure(start, "сетевой поток не запустился: {}", failure.what());
    return;
  }
  // An exception (the networking library throws on input it cannot take)
  // ends the connection like any failure: as the last event, never as the
  // end of the process. The session's handlers left in the io_context go
  // with it.
  try {
    run_connection(start, wake, io);
  } catch (const std::exception& failure) {
    report_failure(start, "сетевой поток прервался: {}", failure.what());
  } catch (...) {
    report_failure(start, "сетевой поток прервался: {}", "неизвестная ошибка");
  }
  start.outgoing.close();  // no wake-up is posted after this
  start.events.close();
  start.written.close();
  start.spare.close();
}

}  // namespace

std::expected<void, std::string> start_network_thread(NetworkThreadStart start) {
  try {
    std::thread(run_network_thread, std::move(start)).detach();
  } catch (const std::system_error& failure) {
    return std::unexpected(failure.code().message());
  }
  return {};
}

}  // namespace vexa_client::net::native
