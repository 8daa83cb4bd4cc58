// The settings file and the macro files on a real folder: what the readers
// make of well-formed, short, malformed and out-of-range files, what the
// writers produce, and FileExists.
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <iterator>
#include <string>

#include "core/line_access.h"
#include "core/program_state.h"
#include "core/settings_files.h"
#include "tests/support/counted_texts.h"
#include "tests/support/program_fixture.h"

namespace fs = std::filesystem;

namespace {

// Puts byte-exact files in the working folder, runs the program's readers and writers on them, and
// compares the resulting macros, settings texts or file bytes. Macros and settings are
// program-wide state, so a test that loads macros first fills them with something the load must
// change. File names go in as counted texts, in mixed case where the lookup has to ignore it.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class SettingsFilesTest : public ProgramTest {
 protected:
  // The result is a temporary, so its bytes() is used within the same call and not kept.
  static Text80 Name(const char* name) { return MakeText<80>(name); }
  // Reads `bytes` as a macro file over macros that are all "old".
  static MacroSet ReadAsMacroFile(const std::string& bytes) {
    Put("TEST.MAC", bytes);
    // With "old" in all ten, an empty macro in the result shows that the reader cleared it and did
    // not just pass it by.
    SetMacros(MacroSet{"old", "old", "old", "old", "old", "old", "old", "old", "old", "old"});
    ReadMacroFile(Name("TEST.MAC").bytes());
    return Macros();
  }
};

// `macros` lists the leading texts only; those left out are empty strings and are compared too.
struct MacroFileCase {
  const char* what;
  std::string bytes;
  MacroSet macros;
};

TEST_F(SettingsFilesTest, TheMacroReaderTakesCountedRecords) {
  const std::string nineEmpty = Repeat("0\r\n", 9);
  // A count above 0 takes that many characters, line ends included, then skips to the end of the
  // line. Count 5 over "ab", CR LF, "0" takes exactly those five, so the next count is the 2
  // before "hi". A count of 0 or one that is no number uses up its own line only: after "2 " the
  // line "hi" is read as a count and fails as well. 65538 would be 2 if it were cut to 16 bits.
  const MacroFileCase cases[] = {
      {"ten 0 lines", Repeat("0\r\n", 10), {}},
      {"an empty file", "", {}},
      {"the example of the format", "3\r\nATZ\r\n" + nineEmpty, {"ATZ"}},
      {"a short file leaves the rest empty", "2\r\nhi\r\n1\r\nx\r\n", {"hi", "x"}},
      {"CR LF and 1Ah inside a text are characters", "6\r\na\r\nb\x1A" "c\r\n" + nineEmpty,
       {"a\r\nb\x1A" "c"}},
      {"a text line shorter than its count takes the next lines",
       "5\r\nab\r\n0\r\n2\r\nhi\r\n", {"ab\r\n0", "hi"}},
      {"the file ending inside a text gives 1Ah", "4\r\nab", {"ab\x1A\x1A"}},
      {"the rest of a text line is skipped", "2\r\nhiXYZ\r\n1\r\nx\r\n", {"hi", "x"}},
      {"a count that is no number", "x\r\n2\r\nhi\r\n", {"", "hi"}},
      {"leading blanks before a count", "  2\r\nhi\r\n", {"hi"}},
      {"a blank after a count makes no number", "2 \r\nhi\r\n", {"", ""}},
      {"a count beyond 16 bits is no number", "65538\r\n2\r\nhi\r\n", {"", "hi"}},
      {"LF alone as line end: one long count line", "3\nATZ\n" + Repeat("0\n", 9), {}},
      {"1Ah ends the count lines for good", "1\r\na\r\n\x1A" "1\r\nb\r\n", {"a"}},
  };
  for (const MacroFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAsMacroFile(c.bytes), c.macros);
  }
}

// Counts outside 0-80 are never written; read, they stay inside the
// macro's 80 characters and the records after them still line up.
TEST_F(SettingsFilesTest, CountsAbove80KeepTheFirst80AndBelow0GiveAnEmptyMacro) {
  // Of the 100 characters the 80 a's are kept; the 20 b's must still be read past, or the count 2
  // would not be found.
  const std::string longText = std::string(80, 'a') + std::string(20, 'b');
  EXPECT_EQ(ReadAsMacroFile("100\r\n" + longText + "\r\n2\r\nhi\r\n"), (MacroSet{std::string(80, 'a'), "hi"}));
  EXPECT_EQ(ReadAsMacroFile("-3\r\n2\r\nhi\r\n"), (MacroSet{"", "hi"}));
  // Two characters come from the file and 1Ah fills the other 78, however large the count.
  EXPECT_EQ(ReadAsMacroFile("32767\r\nab"), (MacroSet{"ab" + std::string(78, '\x1A')}));
}

TEST_F(SettingsFilesTest, TheMacroWriterWritesTheFormatAndEveryByteSurvivesALoad) {
  SetMacros(MacroSet{"ATZ"});
  WriteMacroFile(Name("OUT.MAC").bytes());
  EXPECT_EQ(Get("OUT.MAC"), "3\r\nATZ\r\n" + Repeat("0\r\n", 9));

  MacroSet all;
  // Values 0-239 fill macros 0 to 2 with 80 each, and 240-255 leave 16 in macro 3.
  for (int i = 0; i < 256; ++i) all[i / 80] += static_cast<char>(i);  // four macros, every byte value
  // CR, LF and 1Ah would end a text read by lines; only the count carries them through a load.
  all[4] = "line one\r\nline two\r\n";
  all[5] = "\r";
  all[6] = "\x1A";
  all[9] = std::string(80, '\n');
  SetMacros(all);
  // OUT.MAC is there already, holding "ATZ". The load below gets the new macros only if both
  // spellings lead to the same file.
  WriteMacroFile(Name("out.mac").bytes());
  SetMacros(MacroSet{});
  ReadMacroFile(Name("OUT.MAC").bytes());
  EXPECT_EQ(Macros(), all);
}

TEST_F(SettingsFilesTest, TheSettingsReaderTakesSixLinesAndMissingOnesAreEmpty) {
  Put("PORTLUX.CFG", "2\r\n9600\r\n7\r\n");
  ReadSettingsFile();
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"2", "9600", "7", "", "", ""}));

  // Of the 90 nines 80 are kept and the rest of the line is dropped. A lone LF ends no line, so
  // "8", LF, "N" is one text and "extra" is the sixth.
  Put("PORTLUX.CFG", "1\r\n" + std::string(90, '9') + "\r\n8\nN\r\n1\r\n0\r\nextra\r\n");
  ReadSettingsFile();
  EXPECT_EQ(ConfigTexts(), (std::array<std::string, 6>{"1", std::string(80, '9'), "8\nN", "1", "0", "extra"}));
}

TEST_F(SettingsFilesTest, TheSettingsWriterWritesSixLinesEndedByCrLf) {
  const char* texts[] = {"2", "0075", "7", "E", "2", "00"};
  // ConfigLines is used from index 1. Leading zeros as in "0075" show that the texts are written
  // as they stand, not as numbers.
  for (int i = 0; i < 6; ++i) State.ConfigLines[i + 1] = MakeText<80>(texts[i]);
  WriteSettingsFile();
  EXPECT_EQ(Get("PORTLUX.CFG"), "2\r\n0075\r\n7\r\nE\r\n2\r\n00\r\n");
}

TEST_F(SettingsFilesTest, ALowerCaseSettingsFileIsFoundReadAndReplacedUnderItsOwnName) {
  Put("portlux.cfg", "2\r\n");
  ASSERT_TRUE(FileExists(Name(kSettingsFileName).bytes()));
  ReadSettingsFile();
  EXPECT_EQ(StringOf(State.ConfigLines[1]), "2");
  WriteSettingsFile();
  EXPECT_TRUE(fs::exists("portlux.cfg"));
  EXPECT_EQ(Get("portlux.cfg").substr(0, 3), "2\r\n");
  // A single folder entry proves that the writer made no second file under the upper-case name.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(SettingsFilesTest, FileExistsAnswersOnlyForAFileThatOpensForReadAndWrite) {
  Put("THERE.TXT", "");
  Put("LOCKED.TXT", "");
  fs::permissions("LOCKED.TXT", fs::perms(0444));
  fs::create_directory("FOLDER");
  EXPECT_TRUE(FileExists(Name("THERE.TXT").bytes()));
  EXPECT_TRUE(FileExists(Name("there.txt").bytes()));
  EXPECT_FALSE(FileExists(Name("MISSING.TXT").bytes()));
  EXPECT_FALSE(FileExists(Name("LOCKED.TXT").bytes())) << "read-only counts as absent";
  EXPECT_FALSE(FileExists(Name("FOLDER").bytes()));
  EXPECT_FALSE(FileExists(Name("").bytes()));
  // A missing folder only gives false here, while ReadMacroFile ends the program on one.
  EXPECT_FALSE(FileExists(Name("NOWHERE\\THERE.TXT").bytes()));
}

TEST_F(SettingsFilesTest, OnlyTheFirst80CharactersOfANameAreUsed) {
  const std::string name(80, 'N');
  Put(name, "");
  CountedText<100> longer;
  // The file's name has 80 characters and the text asked for has 90, so it is found only if the
  // last ten are ignored.
  longer.length = 90;
  std::fill(longer.chars, longer.chars + 90, 'N');
  EXPECT_TRUE(FileExists(longer.bytes()));
}

// The platform stops the program; the line is given back first.
TEST_F(SettingsFilesTest, AnIoErrorStopsTheProgramWithItsCodeAndTheLineReleased) {
  OpenLine();
  // Without this the check for a released line at the end would also hold for a line that was
  // never open.
  ASSERT_TRUE(line->acquired);
  // No exit leaves -1 and an empty report, so the checks below fail if nothing is thrown.
  int code = -1;
  std::string report;
  try {
    ReadMacroFile(Name("NOWHERE\\SAVED.MAC").bytes());
  } catch (const ProgramExit& exit) {
    code = exit.code;
    report = exit.report;
  }
  EXPECT_EQ(code, 3) << "path not found";
  // Searching back from position 0 can match only at the start, so the wording after the prefix is
  // left open.
  EXPECT_EQ(report.rfind("Runtime error 3: ", 0), 0u) << report;
  EXPECT_FALSE(line->acquired);
}

}  // namespace
