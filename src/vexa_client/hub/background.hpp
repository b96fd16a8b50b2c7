#pragma once
// Runs one hub operation on a new detached "vexa-hub" thread and hands its
// result back over a channel that the main thread polls without waiting. Each
// operation brings its own event loop (hub.hpp), so the thread needs nothing
// else. A thread that cannot start leaves a receiver whose sender is gone.

#include <pthread.h>

#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

#include "vexa_client/channel.hpp"
#include "vexa_core/log.hpp"

namespace vexa_client::hub {

// The record of an operation that ended by an exception. Nothing may leave the
// thread, since that would end the program: not even a failure to log.
inline void report_lost_operation(std::exception_ptr thrown) noexcept try {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    vexa_core::log::logger("vexa_client::hub")->error("фоновая задача оборвалась: {}", error.what());
  } catch (...) {
    vexa_core::log::logger("vexa_client::hub")->error("фоновая задача оборвалась: неизвестная ошибка");
  }
} catch (...) {
}

template <class Operation>
auto in_background(Operation operation) -> Receiver<std::invoke_result_t<Operation&>> {
  using Result = std::invoke_result_t<Operation&>;
  auto [sender, receiver] = make_channel<Result>();
  try {
    std::thread([operation = std::move(operation), sender = std::move(sender)]() mutable noexcept {
      pthread_setname_np(pthread_self(), "vexa-hub");
      try {
        sender.push(operation());  // dropped quietly when the receiver is gone
      } catch (...) {
        report_lost_operation(std::current_exception());
      }
    }).detach();
  } catch (const std::system_error& error) {
    vexa_core::log::logger("vexa_client::hub")->error("поток фоновой задачи не запустился: {}", error.what());
  }
  return std::move(receiver);
}

}  // namespace vexa_client::hub
