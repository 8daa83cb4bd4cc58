// The DOS shell on the headless PC: GetEnvVar's match on the environment,
// the child run with the line closed and the screen blank but for its one
// line, the screen, counts, cursor and line as they were afterwards, and
// each failure's message over the restored screen; a break while the child
// runs ends the program with the line left closed.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "functions/dos_shell.h"

#include "line_function_fixture.h"
#include "platform/pc/bios_video.h"
#include "platform/pc/clock.h"
#include "platform/pc/keyboard.h"
#include "serial/serial_driver.h"
#include "tests/support/counted_texts.h"
#include "tests/support/screen_cells.h"

namespace {

constexpr uint64_t kMs = 1000;  // fake-clock microseconds
// The line is 36 characters long, which the screen test below relies on for its text width, the
// blank remainder of row 1 and the cursor column.
constexpr const char* kShellLine = "Enter 'EXIT' to return to Portlux...";

// The tests look at the screen in the middle of a run through two host hooks: onSleep fires while
// an error window waits, whileChildRuns while the child has the machine. What is left afterwards
// is checked once the run has returned.
class DosShellTest : public LineFunctionTest {
 protected:
  // An executable file in the scratch folder, named as `name` spells it.
  std::string MakeProgram(const std::string& name) {
    const std::string path = folder / name;
    Put(path, "#!/bin/sh\n");
    // The execute bit matters: a file without it is refused with result code 5, as the "not
    // executable" case shows.
    chmod(path.c_str(), 0755);
    return path;
  }

  // Alt-X; what the error window showed on its middle row while it
  // waited, and the whole screen then.
  std::string ErrorShown(std::string* screen = nullptr) {
    std::string shown;
    host->onSleep = [&] {
      // Takes one copy only, at the first sleep with the window fully up: one window open and its
      // double-line corner drawn at column 26, row 11. The copied text is 26 characters wide even
      // when blank, so a non-empty `shown` marks the copy as taken.
      if (!shown.empty() || WindowCount != 1 || kScreen.Char(26, 11) != 0xC9) return;
      shown = kScreen.Text(27, 13, 26);
      if (screen) *screen = kScreen.Bytes();
    };
    Run(DosShell);
    // The hook holds references to this call's locals, so it has to go before they do.
    host->onSleep = nullptr;
    return shown;
  }
  // A message as the 26 columns of the window's interior show it.
  static std::string ErrorRow(std::string message) {
    // Pads with blanks, and would also cut a message longer than the window's interior.
    message.resize(26, ' ');
    return message;
  }
  // The screen rows `first` to `last` (1-based) of a whole-screen copy.
  static std::string Rows(const std::string& screen, int first, int last) {
    // A row is 80 cells of two bytes, character and attribute, so 160 bytes. Rows 16 to 25 start
    // at byte 15 * 160 = 2400 and take 10 * 160 = 1600.
    return screen.substr(static_cast<size_t>((first - 1) * 160), static_cast<size_t>((last - first + 1) * 160));
  }
};

TEST_F(DosShellTest, GetEnvVarTakesTheFirstEntryThatBeginsWithTheName) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    const char* name;
    std::string value;
  };
  // The match is on the beginning of the entry alone, so COMSPECX answers for COMSPEC when it
  // comes first, and an entry without = is returned whole. In the last case the 302 characters of
  // "X=aaa..." are cut to 255, and dropping "X=" leaves 253.
  const std::vector<Case> cases = {
      {"value folded to capitals", {"PATH=/bin", "COMSPEC=/bin/sh"}, "COMSPEC", "/BIN/SH"},
      {"name folded to capitals", {"COMSPEC=/bin/sh"}, "comSpec", "/BIN/SH"},
      {"entry in small letters", {"comspec=/usr/bin/zsh"}, "COMSPEC", "/USR/BIN/ZSH"},
      {"first entry that begins with it", {"COMSPECX=/a", "COMSPEC=/b"}, "COMSPEC", "/A"},
      {"the part after the first =", {"COMSPEC=a=b"}, "COMSPEC", "A=B"},
      {"an entry without =", {"COMSPECIAL"}, "COMSPEC", "COMSPECIAL"},
      {"an empty value", {"COMSPEC="}, "COMSPEC", ""},
      {"no entry: the name in capitals", {"HOME=/h", "SPEC=x"}, "comspec", "COMSPEC"},
      {"no environment at all", {}, "comspec", "COMSPEC"},
      {"a long entry kept to 255", {"X=" + std::string(300, 'a')}, "X", std::string(253, 'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->environment = c.environment;
    // The same variable carries the name in and the value out, so each case needs a new one.
    EnvText text = MakeText<255>(c.name);
    GetEnvVar(text);
    EXPECT_EQ(StringOf(text), c.value);
  }
}

TEST_F(DosShellTest, TheChildRunsOnABlankScreenWithTheLineClosed) {
  const std::string program = MakeProgram("shell.sh");
  host->environment = {"HOME=/h", "COMSPEC=" + program};
  State.InCount = 7;
  // The expectations in the hook count for nothing if it is never called; this flag proves that it
  // was.
  bool ran = false;
  host->whileChildRuns = [&] {
    ran = true;
    EXPECT_EQ(kScreen.Text(1, 1, 36), kShellLine);
    EXPECT_EQ(kScreen.Attr(1, 1), kTextAttr);
    EXPECT_EQ(kScreen.Text(37, 1, 44), std::string(44, ' '));
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(kScreen.Text(1, row, 80), std::string(80, ' ')) << row;
    // The blank part has the frame colour; only the shell line is written in the text colour.
    EXPECT_EQ(kScreen.Attr(40, 20), kFrameAttr);
    EXPECT_EQ(Cursor.row, 0);
    // Zero-based, so the cursor stands right behind the 36 characters, with no line end written.
    EXPECT_EQ(Cursor.column, 36);
    EXPECT_FALSE(line->acquired) << "the port is closed (the line released) while the child runs";
    // A failed ASSERT leaves only this lambda, which is enough to keep back() off an empty list.
    ASSERT_FALSE(line->modemApplied.empty());
    EXPECT_FALSE(line->modemApplied.back().dtr) << "DTR is off while the child runs";
  };
  Run(DosShell);
  EXPECT_TRUE(ran);
  ASSERT_EQ(host->runs.size(), 1u);
  EXPECT_EQ(host->runs[0].path, program) << "the capitalised path found its file";
  EXPECT_TRUE(host->runs[0].arguments.empty());
  // The child gets the entries as they were, not in the capitals GetEnvVar makes of them.
  EXPECT_EQ(host->runs[0].environment, host->environment);
  EXPECT_EQ(host->runs[0].screenText, kShellLine);
}

TEST_F(DosShellTest, ASuccessfulRunPutsEverythingBackAndShowsNoMessage) {
  host->environment = {"COMSPEC=" + MakeProgram("Shell")};
  State.InCount = 12;
  // A negative count must come back unchanged too.
  State.OutCount = -3;
  const std::string before = kScreen.Bytes();
  // The fake clock moves when the program waits, so an unchanged time shows that no error window
  // was held on the screen.
  const uint64_t start = host->now;
  Run(DosShell);
  ASSERT_EQ(host->runs.size(), 1u);
  EXPECT_EQ(kScreen.Bytes(), before);
  EXPECT_EQ(State.InCount, 12);
  EXPECT_EQ(State.OutCount, -3);
  ExpectAsciiAreaActive();
  EXPECT_FALSE(Beeped());
  EXPECT_EQ(host->now, start) << "a message waited";
  EXPECT_TRUE(line->acquired);
  ASSERT_FALSE(line->modemApplied.empty());
  EXPECT_TRUE(line->modemApplied.back().dtr);
  EXPECT_FALSE(line->modemApplied.back().rts);
}

TEST_F(DosShellTest, BytesWaitingInTheRingBeforeTheShellAreGone) {
  host->environment = {"COMSPEC=" + MakeProgram("sh")};
  line->Give("abc");
  // Gives the driver time to move the bytes from the line into its ring; the check that follows
  // makes sure they arrived, or their absence later would prove nothing.
  for (int i = 0; i < 10; ++i) WaitMillis(1);
  ASSERT_TRUE(CharReady(State.PortIndex));
  Run(DosShell);
  ASSERT_EQ(host->runs.size(), 1u);
  EXPECT_FALSE(CharReady(State.PortIndex));
  EXPECT_EQ(State.InCount, 0);
}

TEST_F(DosShellTest, NoComspecEntryIsFileNotFoundOverTheRestoredScreen) {
  // Without an entry GetEnvVar answers with the name itself, COMSPEC, and no such file exists.
  host->environment = {"HOME=/h"};
  const std::string before = kScreen.Bytes();
  std::string during;
  EXPECT_EQ(ErrorShown(&during), ErrorRow(" File/path not found"));
  // The window covers rows 11 to 15, so the rows above and below it must already be the main
  // screen's while the message shows.
  EXPECT_EQ(Rows(during, 1, 10), Rows(before, 1, 10)) << "the message is not over the main screen";
  EXPECT_EQ(Rows(during, 16, 25), Rows(before, 16, 25)) << "the message is not over the main screen";
  EXPECT_TRUE(host->runs.empty()) << "nothing to run was handed to the host";
  EXPECT_TRUE(Beeped());
  EXPECT_GE(host->now, 3000 * kMs);
  EXPECT_EQ(kScreen.Bytes(), before);
  ExpectAsciiAreaActive();
  EXPECT_TRUE(line->acquired) << "the line opened again after the failure";
  EXPECT_TRUE(line->modemApplied.back().dtr);
}

TEST_F(DosShellTest, EachFailureShowsItsMessage) {
  const std::string program = MakeProgram("prog");
  mkdir((folder / "adir").c_str(), 0755);
  Put(folder / "plain", "not a program");
  struct Case {
    const char* what;
    std::string comspec;
    int hostError;  // what the host answers when asked to run it
    std::string message;
  };
  // The first four cases leave the host's answer at 0, so their messages come from the path alone.
  // The others name a program that can be run, so that the host's error decides. Codes 3 and 5
  // have no text of their own and appear as numbers.
  const std::vector<Case> cases = {
      {"missing file", folder / "none", 0, " File/path not found"},
      {"missing folder", folder / "nodir/sh", 0, " MSDOS result code: 3"},
      {"a folder", folder / "adir", 0, " MSDOS result code: 5"},
      {"not executable", folder / "plain", 0, " MSDOS result code: 5"},
      {"host cannot run programs", program, ENOSYS, " Invalid function"},
      {"no memory", program, ENOMEM, " Not enough memory"},
      {"environment too big", program, E2BIG, " Bad environment (>32K)"},
      {"no program format", program, ENOEXEC, " Illegal .EXE file format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Environment and host answer are both set anew for each case, since the fixture is not reset
    // between them.
    host->environment = {"COMSPEC=" + c.comspec};
    host->runResult = c.hostError;
    EXPECT_EQ(ErrorShown(), ErrorRow(c.message));
  }
}

TEST_F(DosShellTest, ABreakWhileTheChildRunsEndsTheProgramWithTheLineLeftClosed) {
  host->environment = {"COMSPEC=" + MakeProgram("sh")};
  host->whileChildRuns = [] { NoteBreakFromSignal(); };  // the host has ended the child for it
  // Comparing the count, not just the final state, also catches a line opened again and then
  // closed on the way out.
  const int opened = line->acquireCount;
  int code = -1;
  try {
    // Called directly so that the ProgramExit it throws arrives here with its code; without a
    // throw the code stays -1.
    DosShell();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, kBreakExitCode);
  EXPECT_EQ(line->acquireCount, opened) << "the line was opened again for the break";
  EXPECT_FALSE(line->acquired);
}

}  // namespace
