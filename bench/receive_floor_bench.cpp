// The floor of the receive path: the state changes that one received byte
// makes on its way through the program (the line's byte into RBR, the IRQ
// at the 8259, the handler's two port reads, the ring and the end of
// interrupt, the main loop's ring tests, the ASCII cell, the In field's
// cells each in a retrace, the switch to the hex area and its three cells,
// the switch back), written out by hand in one function over one struct.
// Nothing here is the program: it is the cheapest form of the same work,
// with a flag test at every interrupt point and every rare case (a control
// byte, the edge of an area, a break, a count that changes its width) left
// to a cold call. receive_path_bench against this tells how much of a
// byte's cost is the work itself and how much the program's layers add.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

struct Machine {
  // COM1's registers; COM2 is not held.
  uint8_t rbr = 0, lsr = 0, iir = 1, ier = 1, mcr = 8;
  bool com2Held = false;
  // The 8259 and the CPU's interrupt flag.
  uint8_t imr = 0xA8, irr = 0, isr = 0, levels = 0;
  bool interruptFlag = true, deliverable = false;
  uint8_t hooks = 0;  // bit 0: an IRQ is deliverable with the flag set
  uint32_t activity = 0;
  // The host line's bytes, read ahead.
  uint8_t staging[4096] = {};
  uint32_t stagingNext = 0, stagingEnd = 0;
  // The receive ring: positions 1 to 4096.
  uint8_t ring[4096] = {};
  uint16_t readIndex = 1, writeIndex = 1;
  bool open = true;
  uint8_t port = 0;
  // The console: viewport, cursor, attribute, hardware cursor.
  uint8_t left = 1, top = 1, right = 80, bottom = 12, column = 1, row = 1, attribute = 0x0F;
  uint8_t cursorRow = 0, cursorColumn = 0;
  bool mono = false;
  uint8_t retrace = 0;
  uint32_t writeCount = 0, seenActivity = 0, callsSinceServe = 0;
  uint16_t cells[16384] = {};
  // The In field's text and the areas' saved cursors.
  int16_t inCount = 0;
  uint8_t text[6] = {' ', ' ', ' ', ' ', '0', 0};
  uint8_t textLength = 5;
  uint8_t asciiColumn = 1, asciiRow = 1, hexColumn = 1, hexRow = 1;
  uint8_t filterAnd = 0xFF, filterOr = 0, filterXor = 0;
  bool capture = false, breakPending = false;
};
Machine m;

// Stand-ins for what the program does rarely: they keep the compiler from
// knowing any of the state across them.
[[gnu::noinline, gnu::cold]] void Deliver() { benchmark::ClobberMemory(); }
[[gnu::noinline, gnu::cold]] void Rare() { benchmark::ClobberMemory(); }

inline void Cli() {
  m.interruptFlag = false;
  m.hooks &= ~1;
}
inline void Sti() {
  m.interruptFlag = true;
  if (m.deliverable) Deliver();
}
inline void InterruptPoint() {
  if (m.hooks) Deliver();
}

// IRQ 4's level at the 8259: a rising edge latches the request.
inline void SetIrqLevel(bool high) {
  if (high && !(m.levels & 0x10)) {
    m.levels |= 0x10;
    m.irr |= 0x10;
  } else if (!high && (m.levels & 0x10)) {
    m.levels &= ~0x10;
    m.irr &= ~0x10;
  }
  const uint8_t requests = m.irr & ~m.imr;
  m.deliverable = requests && (!m.isr || __builtin_ctz(requests) < __builtin_ctz(m.isr));
  if (m.deliverable && m.interruptFlag) m.hooks |= 1;
}
inline void UpdateIrq() {
  m.iir = (m.ier & 1) && (m.lsr & 1) ? 4 : 1;
  SetIrqLevel(m.iir != 1 && (m.mcr & 8));
}

inline void SyncCursor() {
  m.cursorRow = m.top + m.row - 2;
  m.cursorColumn = m.left + m.column - 2;
}
inline void PutGlyph(uint8_t ch) {
  if (ch <= 0x0D && ((0x2580u >> ch) & 1)) return Rare();
  if (m.left + m.column - 2 + 1 >= m.right) return Rare();
  m.cells[((m.top + m.row - 2) * 80 + m.left + m.column - 2) & 0x3FFF] =
      static_cast<uint16_t>(ch | m.attribute << 8);
  ++m.writeCount;
  ++m.column;
}
inline uint8_t HexDigit(uint8_t n) {
  n &= 15;
  return n < 10 ? '0' + n : '7' + n;
}
inline void EnterArea(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t column,
                      uint8_t row) {
  m.attribute = (m.attribute & 0x70) | 0x0F;
  m.attribute &= 0x8F;
  m.left = left, m.top = top, m.right = right, m.bottom = bottom;
  m.column = 1, m.row = 1;
  SyncCursor();
  if (column < 1 || row < 1 || column > right - left + 1 || row > bottom - top + 1) return Rare();
  m.column = column, m.row = row;
  SyncCursor();
}

inline bool RingReady() {
  if (m.port > 1) return false;
  Cli();
  const bool ready = m.open && m.readIndex != m.writeIndex;
  Sti();
  return ready;
}

// One pass of the main loop that finds a byte, everything compiled into it.
[[gnu::flatten, gnu::noinline]] void OneByte() {
  // The keyboard test: a busy pass.
  InterruptPoint();
  if (m.activity + m.writeCount == m.seenActivity) Rare();
  if (++m.callsSinceServe % 64 == 0) Rare();
  // The line: a staged byte into RBR.
  if (m.com2Held) Rare();
  if (m.stagingNext == m.stagingEnd) Rare();
  if (!(m.lsr & 1)) {
    m.rbr = m.staging[m.stagingNext++];
    m.lsr |= 1;
    UpdateIrq();
    ++m.activity;
  }
  // The interrupt and its handler.
  while (m.interruptFlag && m.deliverable) {
    m.isr |= 0x10;
    m.irr &= ~0x10;
    SetIrqLevel(m.levels & 0x10);
    ++m.activity;
    Cli();
    Sti();
    const uint8_t iir = m.iir;
    InterruptPoint();
    if (iir & 4) {
      m.lsr &= ~1;
      UpdateIrq();
      const uint8_t byte = m.rbr;
      InterruptPoint();
      const uint16_t next = m.writeIndex == 4096 ? 1 : m.writeIndex + 1;
      if (m.open && next != m.readIndex) {
        m.ring[m.writeIndex - 1] = byte;
        m.writeIndex = next;
      }
    }
    m.isr &= ~0x10;
    SetIrqLevel(m.levels & 0x10);
    ++m.activity;
    InterruptPoint();
    m.interruptFlag = true;
    if (m.deliverable) m.hooks |= 1;
  }
  m.seenActivity = m.activity + m.writeCount;
  if (!RingReady()) return;
  // The byte taken from the ring.
  if (!RingReady()) Rare();
  Cli();
  uint8_t ch = m.ring[m.readIndex - 1];
  m.readIndex = m.readIndex == 4096 ? 1 : m.readIndex + 1;
  Sti();
  if (m.capture) Rare();
  ch = ((ch & m.filterAnd) | m.filterOr) ^ m.filterXor;
  // The ASCII area.
  if (m.breakPending) Rare();
  PutGlyph(ch);
  SyncCursor();
  // The In field, each cell in a retrace.
  ++m.inCount;
  uint8_t& last = m.text[m.textLength - 1];
  if (last < '9') ++last;
  else Rare();
  if (m.mono) Rare();
  for (int i = 0; i < m.textLength; ++i) {
    Cli();
    while ((m.retrace ^= 1) & 1) InterruptPoint();
    InterruptPoint();
    while (!((m.retrace ^= 1) & 1)) InterruptPoint();
    InterruptPoint();
    m.cells[(24 * 80 + 60 + i) & 0x3FFF] = static_cast<uint16_t>(m.text[i] | 0x7000);
    ++m.writeCount;
    Sti();
  }
  if (m.textLength > 5) Rare();
  // The hex area and back.
  m.asciiColumn = m.column, m.asciiRow = m.row;
  EnterArea(1, 14, 80, 23, m.hexColumn, m.hexRow);
  if (m.breakPending) Rare();
  PutGlyph(HexDigit(ch >> 4));
  PutGlyph(HexDigit(ch));
  PutGlyph(' ');
  SyncCursor();
  m.hexColumn = m.column, m.hexRow = m.row;
  EnterArea(1, 1, 80, 12, m.asciiColumn, m.asciiRow);
}

constexpr int kBlockBytes = 60000;

void BM_ReceiveFloor(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kBlockBytes; ++i) {
      // What the rare cases would do, kept out of the measured pass: the
      // line read again, the areas' line ends, the count's carry.
      if (m.stagingNext == m.stagingEnd) m.stagingNext = 0, m.stagingEnd = sizeof m.staging;
      if (m.column > 70) m.column = 1;
      if (m.hexColumn > 70) m.hexColumn = 1;
      if (m.text[4] == '9') m.text[4] = '0';
      OneByte();
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_ReceiveFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
