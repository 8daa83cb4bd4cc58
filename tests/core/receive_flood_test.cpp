// A flood of received bytes ends on the same screen as the same bytes given
// one at a time, cell for cell, through the same port accesses: the loop
// shows each byte on its own pass whatever the line brings at once.
#include <cstring>
#include <vector>

#include "core/program_state.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/port_io.h"
#include "platform/pc/video_memory.h"
#include "program/main_loop.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr int kFloodBytes = 64 * 1024;

// Every byte value some 256 times in a fixed order (a xorshift sequence):
// glyphs, CR, LF, BS, BEL, scrolls of both areas, and an In count that runs
// through its six-character negative values and back.
std::string FloodPattern() {
  std::string bytes(kFloodBytes, '\0');
  uint32_t x = 2463534242u;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::vector<PortAccess>* recording = nullptr;
void Record(void*, const PortAccess& a) { recording->push_back(a); }

// What one run leaves: the visible page, the hardware cursor, both area
// cursors, the count, the bell starts and every port access of the loop.
struct Outcome {
  std::vector<uint8_t> cells;
  HardwareCursor cursor;
  SavedCursor ascii, hex;
  int16_t inCount;
  int tones;
  std::vector<PortAccess> accesses;
};

class ReceiveFloodTest : public ProgramTest {
 protected:
  void StartProgram(bool mono) {
    ResetMachine(mono);
    Enter();
  }

  // Passes until `count` more bytes were shown; the In count wraps at 64 Ki,
  // so it is followed pass by pass.
  bool ShowBytes(int count) {
    int shown = 0;
    int16_t last = State.InCount;
    for (int pass = 0; pass < 4 * count + 100 && shown < count; ++pass) {
      MainLoopPass();
      shown += static_cast<uint16_t>(State.InCount - last);
      last = State.InCount;
    }
    return shown == count;
  }

  Outcome Run(bool mono, bool flood) {
    StartProgram(mono);
    Outcome out;
    recording = &out.accesses;
    SetPortTracer(Record, nullptr);
    const std::string bytes = FloodPattern();
    bool allShown = true;
    if (flood) {
      line->Give(bytes);
      allShown = ShowBytes(kFloodBytes);
    } else {
      for (size_t i = 0; i < bytes.size() && allShown; ++i) {
        line->Give(bytes.substr(i, 1));
        allShown = ShowBytes(1);
      }
    }
    SetPortTracer(nullptr, nullptr);
    recording = nullptr;
    EXPECT_TRUE(allShown) << (flood ? "flood" : "one at a time");
    const uint8_t* page = VideoSegmentBase(ActiveVideoSegment());
    out.cells.assign(page, page + kScreenBytes);
    out.cursor = Cursor;
    out.ascii = State.AsciiCursor;
    out.hex = State.HexCursor;
    out.inCount = State.InCount;
    out.tones = 0;
    for (const ToneEvent& t : host->tones) out.tones += t.hz != 0;
    return out;
  }
};

size_t FirstDifference(const std::vector<PortAccess>& a, const std::vector<PortAccess>& b) {
  size_t i = 0;
  for (; i < a.size() && i < b.size(); ++i)
    if (a[i].isWrite != b[i].isWrite || a[i].port != b[i].port || a[i].value != b[i].value) break;
  return i;
}

TEST_F(ReceiveFloodTest, FloodShowsWhatBytesOneAtATimeShow) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    const Outcome single = Run(mono, false);
    const Outcome flood = Run(mono, true);
    for (int cell = 0; cell < kScreenBytes / 2; ++cell) {
      ASSERT_EQ(flood.cells[2 * cell], single.cells[2 * cell])
          << "character at column " << cell % 80 + 1 << ", row " << cell / 80 + 1;
      ASSERT_EQ(flood.cells[2 * cell + 1], single.cells[2 * cell + 1])
          << "attribute at column " << cell % 80 + 1 << ", row " << cell / 80 + 1;
    }
    EXPECT_EQ(flood.cursor.row, single.cursor.row);
    EXPECT_EQ(flood.cursor.column, single.cursor.column);
    EXPECT_EQ(flood.ascii.column, single.ascii.column);
    EXPECT_EQ(flood.ascii.row, single.ascii.row);
    EXPECT_EQ(flood.hex.column, single.hex.column);
    EXPECT_EQ(flood.hex.row, single.hex.row);
    EXPECT_EQ(flood.inCount, 0) << "64 Ki bytes wrap the count to where it began";
    EXPECT_EQ(flood.inCount, single.inCount);
    EXPECT_EQ(flood.tones, single.tones);
    EXPECT_GT(flood.tones, 0) << "the pattern holds BEL bytes";
    // The receive handler's reads and end of interrupt, and each status
    // cell's retrace wait on a colour screen, for every byte.
    EXPECT_EQ(flood.accesses.size(), single.accesses.size());
    EXPECT_EQ(FirstDifference(flood.accesses, single.accesses), single.accesses.size());
    EXPECT_GE(single.accesses.size(), size_t{3} * kFloodBytes);
  }
}

}  // namespace
