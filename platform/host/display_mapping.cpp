#include "platform/host/display_mapping.h"

#include "platform/host/short_terminal.h"

namespace {

constexpr short kCursesOfPc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

CellStyle MonoStyle(uint8_t attribute) {
  const attr_t blink = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  switch (attribute & 0x77) {
    case 0x00: return {A_NORMAL, 0, true};
    case 0x70: return {A_REVERSE | blink, 0, false};
    default: break;
  }
  attr_t attrs = blink;
  if ((attribute & 0x77) == 0x01) attrs |= A_UNDERLINE;
  if (attribute & 0x08) attrs |= A_BOLD;
  return {attrs, 0, false};
}

struct LineDrawing {
  const char* codes;  // code page 437 codes, ended by 0
  char acs;
};
// Box drawing by the shape of the piece, whatever its lines' weight; then
// the shades, the block and the symbols the VT100 set has.
constexpr LineDrawing kLineDrawing[] = {
    {"\xC4\xCD", 'q'},                  // horizontal
    {"\xB3\xBA", 'x'},                  // vertical
    {"\xDA\xC9\xD5\xD6", 'l'},          // upper left corner
    {"\xBF\xBB\xB8\xB7", 'k'},          // upper right corner
    {"\xC0\xC8\xD4\xD3", 'm'},          // lower left corner
    {"\xD9\xBC\xBE\xBD", 'j'},          // lower right corner
    {"\xC3\xCC\xC6\xC7", 't'},          // tee pointing right
    {"\xB4\xB9\xB5\xB6", 'u'},          // tee pointing left
    {"\xC2\xCB\xD1\xD2", 'w'},          // tee pointing down
    {"\xC1\xCA\xCF\xD0", 'v'},          // tee pointing up
    {"\xC5\xCE\xD8\xD7", 'n'},          // cross
    {"\xB0\xB1\xB2", 'a'},              // shades: checker board
    {"\xDB", '0'},                      // full block
    {"\xF8", 'f'},                      // degree
    {"\xF1", 'g'},                      // plus or minus
    {"\xF3", 'y'},                      // less than or equal
    {"\xF2", 'z'},                      // greater than or equal
    {"\xE3", '{'},                      // pi
    {"\x9C", '}'},                      // pound sterling
    {"\x07\xF9\xFA", '~'},              // bullets, middle dot
    {"\x04", '`'},                      // diamond
    {"\x1A", '+'}, {"\x1B", ','}, {"\x18", '-'}, {"\x19", '.'},  // arrows
};

}  // namespace

char LineDrawingOf(uint8_t code) {
  if (code == 0) return 0;
  for (const LineDrawing& entry : kLineDrawing)
    for (const char* p = entry.codes; *p; ++p)
      if (static_cast<uint8_t>(*p) == code) return entry.acs;
  return 0;
}

short CursesColourOf(int pcColour) {
  short base = kCursesOfPc[pcColour & 7];
  return (pcColour & 8) ? static_cast<short>(base + 8) : base;
}

CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth) {
  if (depth == ColourDepth::kMono) return MonoStyle(attribute);
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const attr_t blink = (attribute & 0x80) ? A_BLINK : A_NORMAL;
  // Any other foreground will do for a blank; bg ^ 7 is never bg.
  const int blankFg = bg ^ 7;
  if (depth == ColourDepth::k16) {
    if (fg == bg) return {A_NORMAL, static_cast<short>(bg * 16 + blankFg), true};
    return {blink, static_cast<short>(bg * 16 + fg), false};
  }
  if (fg == bg) return {A_NORMAL, static_cast<short>(bg * 8 + blankFg), true};
  // Dark grey on black would need pair 0: dim light grey stands in.
  if (fg == 8 && bg == 0) return {A_DIM | blink, static_cast<short>(7), false};
  const attr_t bold = (fg & 8) ? A_BOLD : A_NORMAL;
  return {bold | blink, static_cast<short>(bg * 8 + (fg & 7)), false};
}

bool ColoursOfPair(short pair, ColourDepth depth, int& pcForeground, int& pcBackground) {
  const int perBackground = depth == ColourDepth::k16 ? 16 : depth == ColourDepth::k8 ? 8 : 0;
  if (perBackground == 0 || pair <= 0 || pair >= 8 * perBackground) return false;
  pcForeground = pair % perBackground;
  pcBackground = pair / perBackground;
  return true;
}

CursorShape ShapeOfCursor(uint8_t startLine, uint8_t endLine, bool mono) {
  if (startLine & 0x20) return CursorShape::kHidden;
  const int start = startLine & 0x1F;
  const int end = endLine & 0x1F;
  if (start > end) return CursorShape::kHidden;
  const int cellLines = mono ? 14 : 8;
  const int last = end < cellLines ? end : cellLines - 1;
  const int covered = start <= last ? last - start + 1 : 1;
  return covered * 2 <= cellLines ? CursorShape::kUnderline : CursorShape::kBlock;
}

std::vector<std::string> EnlargeRequest(int cols, int rows, int width) {
  const std::string text = "Portlux needs a terminal of at least " + std::to_string(kScreenColumns) + " x " +
                           std::to_string(kLeastTerminalRows) + "; this one is " +
                           std::to_string(cols) + " x " + std::to_string(rows) +
                           ". Please enlarge it.";
  if (width < 1) width = 1;
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t wordEnd = text.find(' ', i);
    if (wordEnd == std::string::npos) wordEnd = text.size();
    std::string word = text.substr(i, wordEnd - i);
    i = wordEnd + 1;
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<size_t>(width)) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // A word longer than the line is cut.
    while (line.size() > static_cast<size_t>(width)) {
      lines.push_back(line.substr(0, static_cast<size_t>(width)));
      line.erase(0, static_cast<size_t>(width));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}
