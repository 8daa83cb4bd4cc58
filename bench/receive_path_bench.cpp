// Received bytes per second through the whole receive path on the headless
// host: the UART model, the receive interrupt handler and its ring, and the
// main loop's display of each byte in both traffic areas and the In count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/headless_program.h"
#include "core/program_state.h"
#include "program/main_loop.h"

namespace {

// Not a divisor of 65536, so the wrapping In count tells when a block is
// through.
constexpr size_t kBlockBytes = 60000;

// Printable text in lines of 64 characters, as a terminal session brings.
std::string TrafficBlock() {
  std::string block;
  block.reserve(kBlockBytes);
  while (block.size() < kBlockBytes) {
    for (int i = 0; i < 64 && block.size() < kBlockBytes; ++i)
      block += static_cast<char>(0x20 + (block.size() * 7) % 95);
    if (block.size() < kBlockBytes) block += '\r';
    if (block.size() < kBlockBytes) block += '\n';
  }
  return block;
}

void BM_ReceivePath(benchmark::State& state) {
  HeadlessHost& host = EnterProgramForTraffic();
  const std::string block = TrafficBlock();

  for (auto _ : state) {
    state.PauseTiming();
    host.lines[0].Give(block);
    uint16_t target = static_cast<uint16_t>(::State.InCount + kBlockBytes);
    state.ResumeTiming();
    while (static_cast<uint16_t>(::State.InCount) != target) MainLoopPass();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlockBytes));
}
BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
