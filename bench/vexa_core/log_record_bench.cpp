// One log record's message made safe (log_record.hpp), for messages of a
// megabyte and more that outside text can be: plain text, control bytes
// (every one escaped, the end measured as written) and the start of a known
// address repeated throughout (every user info taken out). A record's cost
// grows linearly with its message; compare the rows within one run.

#include <benchmark/benchmark.h>

#include "bench_smoke.hpp"

#include <string>
#include <vector>

#include "vexa_core/log_record.hpp"

namespace {

using vexa_core::log::KnownUserInfo;

std::size_t message_size(const benchmark::State& state) {
  const auto wanted = static_cast<std::size_t>(state.range(0));
  return vexa_bench::smoke_run() ? wanted / 64 : wanted;
}

void run(benchmark::State& state, const std::string& message, const std::vector<KnownUserInfo>& known) {
  for (auto _ : state) {
    auto record = vexa_core::log::safe_record_text(message, known);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_RecordOfPlainText(benchmark::State& state) { run(state, std::string(message_size(state), 'x'), {}); }

void BM_RecordOfControlBytes(benchmark::State& state) { run(state, std::string(message_size(state), '\x1b'), {}); }

// A hub can register such an address through a ticket and repeat its start in its error text.
void BM_RecordOfRepeatedKnownAddress(benchmark::State& state) {
  const std::string address = "ws://user:pa/ss9wd@127.0.0.1:9/g";
  const std::string start = address.substr(0, address.rfind('@') + 1);
  std::string message;
  while (message.size() < message_size(state)) message += start;
  run(state, message, {*vexa_core::log::known_user_info(address)});
}

}  // namespace

BENCHMARK(BM_RecordOfPlainText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOfControlBytes)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordOfRepeatedKnownAddress)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
