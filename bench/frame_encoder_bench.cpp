// The frame encoder on the program's own frames: the main screen while
// bytes arrive, taken every so many received bytes (a slow line, a fast
// one, a flood within one refresh), encoded for xterm-256color one after
// the other as the terminal would be sent them. Reports the time and the
// bytes a frame costs, for the encoder's trade-offs set as given:
//   bench/frame_encoder_bench --benchmark_counters_tabular=true
// Arguments: received bytes per frame, traffic (0 text lines, 1 any bytes),
// tuning (0 as the encoder's defaults, 1 no cells rewritten for a move,
// 2 a scroll for any row it saves, 3 no scrolls).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/headless_program.h"
#include "core/program_state.h"
#include "platform/host/curses_wide.h"
#include "platform/host/frame_encoder.h"
#include "platform/host/terminal_codes.h"
#include "platform/pc/video_memory.h"
#include "program/main_loop.h"

namespace {

constexpr int kFrames = 400;

using Frame = std::vector<uint8_t>;

// Lines of printable text of 1 to 150 characters, or bytes of every value.
std::string Traffic(size_t bytes, bool anyBytes) {
  std::string out;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  while (out.size() < bytes) {
    if (anyBytes) {
      out += static_cast<char>(next() & 0xFF);
      continue;
    }
    const uint32_t length = 1 + next() % 150;
    for (uint32_t i = 0; i < length; ++i) out += static_cast<char>(' ' + next() % 95);
    out += "\r\n";
  }
  out.resize(bytes);
  return out;
}

// The main screen as it is after each `perFrame` received bytes.
std::vector<Frame> ProgramFrames(size_t perFrame, bool anyBytes) {
  HeadlessHost& host = EnterProgramForTraffic();
  const std::string traffic = Traffic(perFrame * kFrames, anyBytes);
  std::vector<Frame> frames;
  for (int f = 0; f < kFrames; ++f) {
    host.lines[0].Give(traffic.substr(f * perFrame, perFrame));
    const auto target = static_cast<uint16_t>(::State.InCount + perFrame);
    while (static_cast<uint16_t>(::State.InCount) != target) MainLoopPass();
    frames.emplace_back(Video.colour, Video.colour + kScreenBytes);
  }
  return frames;
}

FrameTuning TuningOf(int64_t variant) {
  FrameTuning tuning;
  if (variant == 1) tuning.cellsRewrittenForAMove = 0;
  if (variant == 2) tuning.rowsAScrollSaves = 1;
  if (variant == 3) tuning.rowsAScrollSaves = kScreenRows + 1;
  return tuning;
}

void BM_EncodeProgramFrames(benchmark::State& state) {
  const std::vector<Frame> frames = ProgramFrames(static_cast<size_t>(state.range(0)), state.range(1) != 0);
  int found = 0;
  if (setupterm("xterm-256color", STDERR_FILENO, &found) != OK) {
    state.SkipWithError("no terminfo entry for xterm-256color");
    return;
  }
  const TerminalCodes codes = LoadTerminalCodes(ColourDepth::k16);
  del_curterm(cur_term);
  FrameEncoder encoder(codes, true, kScreenRows, kScreenColumns, TuningOf(state.range(2)));
  encoder.SetTerminalSize(kScreenRows + 1, kScreenColumns);
  std::string out;
  out.reserve(1 << 16);
  const FrameCursor cursor{5, 10, CursorShape::kUnderline};
  size_t bytes = 0;
  encoder.EncodeFrame(nullptr, frames[0].data(), ColourDepth::k16, cursor, out);
  for (auto _ : state) {
    bytes = 0;
    for (size_t f = 1; f < frames.size(); ++f) {
      out.clear();
      encoder.EncodeFrame(frames[f - 1].data(), frames[f].data(), ColourDepth::k16, cursor, out);
      bytes += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  const double perSequence = static_cast<double>(frames.size() - 1);
  state.counters["frame_bytes"] = static_cast<double>(bytes) / perSequence;
  state.counters["frame_ns"] =
      benchmark::Counter(perSequence, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeProgramFrames)
    ->ArgsProduct({{16, 200, 4000}, {0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"per_frame", "any_bytes", "tuning"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
