// Console output into video memory, as the receive path drives it: a 75 x 10
// traffic viewport, printable text with line ends now and then, so that the
// figure includes wrapping and scrolling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/pc/video_memory.h"
#include "screen/console.h"

namespace {

// 64 KiB of lines of 1 to 150 printable characters, each ended by CR LF.
std::vector<uint8_t> TrafficSample() {
  std::vector<uint8_t> bytes;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  while (bytes.size() < 65536) {
    uint32_t length = 1 + next() % 150;
    for (uint32_t i = 0; i < length; ++i) bytes.push_back(static_cast<uint8_t>(' ' + next() % 95));
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return bytes;
}

void StartTrafficViewport() {
  ResetHeadless();
  ConsoleInit();
  SetViewport(3, 2, 77, 11);
  SetTextColour(15);
  SetTextBackground(0);
}

void BM_ConsoleWrite(benchmark::State& state) {
  const std::vector<uint8_t> sample = TrafficSample();
  StartTrafficViewport();
  for (auto _ : state) {
    ConsoleWrite(sample.data(), sample.size());
    benchmark::DoNotOptimize(Video.colour[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.size()));
}
BENCHMARK(BM_ConsoleWrite);

// One call per byte, as the main loop writes each received byte.
void BM_ConsoleWriteChar(benchmark::State& state) {
  const std::vector<uint8_t> sample = TrafficSample();
  StartTrafficViewport();
  for (auto _ : state) {
    for (uint8_t b : sample) ConsoleWriteChar(b);
    benchmark::DoNotOptimize(Video.colour[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample.size()));
}
BENCHMARK(BM_ConsoleWriteChar);

}  // namespace

BENCHMARK_MAIN();
