// The macro file dialogs on the headless host, with the files in a scratch
// folder: their window and field, what a load and a save do to the macros,
// MacroFileName and the disk, their messages, and a save that cannot be
// done, which is reported while the program goes on.
#include "functions/macro_files_dialog.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "tests/functions/macro_fixture.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/counted_texts.h"
#include "tests/support/screen_cells.h"

namespace fs = std::filesystem;

namespace {

using namespace std::string_literals;

const std::string kEsc = "\x1b";

// Each character of `text` as a key.
std::vector<std::string> Typed(const std::string& text, const std::string& last = "\r") {
  std::vector<std::string> keys;
  for (char c : text) keys.push_back(std::string(1, c));
  keys.push_back(last);
  return keys;
}

class MacroFilesTest : public MacroTest {
 protected:
  // The dialog's second interior row (screen row 13) at each wait, each
  // change once: where its messages show.
  std::vector<std::string> messages;
  uint64_t started = 0;

  void SetUp() override {
    MacroTest::SetUp();
    host->onSleep = [this] {
      if (WindowCount == 0) return;
      std::string row = kScreen.Text(2, 13, 78);
      row.erase(row.find_last_not_of(' ') + 1);
      if (!row.empty() && (messages.empty() || messages.back() != row)) messages.push_back(row);
    };
  }

  bool RunDialog(void (*dialog)(), const std::vector<std::string>& keys) {
    messages.clear();
    started = host->now;
    return RunSpaced(dialog, keys);
  }
  // Time from the last key typed to the window's closing.
  uint64_t MillisAfterKeys(size_t keys) const { return (host->now - started) / 1000 - 50 * keys; }
};

struct WindowCase {
  void (*dialog)();
  const char* title;
  const char* prompt;
};

TEST_F(MacroFilesTest, BothDialogsOfferTheRememberedNameInTheirWindow) {
  const WindowCase cases[] = {
      {LoadMacrosDialog, " Load Macro File ", " Name of file to load (ESC to exit): "},
      {SaveMacrosDialog, " Save Macro File ", " Name of file to save (ESC to exit): "},
  };
  State.MacroFileName = MakeText<80>("PORTLUX.MAC");
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.title);
    CloseLeftWindows();
    ASSERT_FALSE(RunDialog(c.dialog, {}));
    ASSERT_EQ(WindowCount, 1);
    EXPECT_NE(kScreen.Text(1, 11, 80).find(c.title), std::string::npos);
    EXPECT_EQ(kScreen.Char(1, 11), 0xC9) << "a double frame over rows 11-14";
    EXPECT_EQ(kScreen.Char(80, 14), 0xBC);
    EXPECT_EQ(kScreen.Text(2, 12, 37), c.prompt);
    EXPECT_EQ(kScreen.Attr(2, 12), kTextAttr);
    EXPECT_EQ(kScreen.Text(39, 12, 42), "PORTLUX.MAC" + std::string(29 + 1, ' ') + "\xBA") << "40 wide";
    for (int column = 39; column <= 78; ++column) EXPECT_EQ(kScreen.Attr(column, 12), kFieldAttr);
  }
}

// Every byte value a macro can hold survives a save and a load, and the
// save replaces a file of that name.
TEST_F(MacroFilesTest, SavingThenLoadingGivesBackTheSameTenMacros) {
  MacroSet all;
  for (int i = 0; i < 240; ++i) all[i / 80] += static_cast<char>(i);
  all[3] = std::string(16, '\xFF') + "@\x00\x3B\r\n\x1A"s;
  all[5] = "ATZ\r";
  all[9] = std::string(77, '\n');
  SetMacros(all);
  Put("SAVED.MAC", "old contents");

  ASSERT_TRUE(RunDialog(SaveMacrosDialog, Typed("saved.mac")));
  EXPECT_EQ(StringOf(State.MacroFileName), "SAVED.MAC") << "typed in capitals";
  EXPECT_EQ(messages, std::vector<std::string>{" Macros have been saved."});
  EXPECT_EQ(MillisAfterKeys(10), 2000u) << "the message stays two seconds";
  EXPECT_EQ(WindowCount, 0);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"SAVED.MAC"});
  EXPECT_EQ(Get("SAVED.MAC").substr(0, 4), "80\r\n");

  SetMacros(MacroSet{});
  State.MacroFileName = Text80{};
  ASSERT_TRUE(RunDialog(LoadMacrosDialog, Typed("Saved.Mac")));
  EXPECT_EQ(Macros(), all);
  EXPECT_EQ(messages, std::vector<std::string>{" Macros have been loaded."});
  EXPECT_EQ(MillisAfterKeys(10), 2000u);
  EXPECT_EQ(WindowCount, 0);
}

struct QuietCase {
  const char* what;
  void (*dialog)();
  const char* remembered;
  std::vector<std::string> keys;
  const char* nameAfter;
};

// Esc in either dialog reads and writes nothing and closes at once; an
// empty name does the same in the save dialog. Only the load dialog keeps
// the name as edited.
TEST_F(MacroFilesTest, EscOrAnEmptyNameClosesAtOnceWithoutTouchingAFile) {
  const QuietCase cases[] = {
      {"Esc in the save dialog", SaveMacrosDialog, "", Typed("new.mac", kEsc), ""},
      {"an empty name in the save dialog", SaveMacrosDialog, "", Typed(""), ""},
      {"Esc in the load dialog keeps the edited name", LoadMacrosDialog, "", Typed("other.mac", kEsc),
       "OTHER.MAC"},
  };
  Put("OTHER.MAC", "1\r\nx\r\n");
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetMacros(MacroSet{"kept"});
    State.MacroFileName = MakeText<80>(c.remembered);
    ASSERT_TRUE(RunDialog(c.dialog, c.keys));
    EXPECT_EQ(StringOf(State.MacroFileName), c.nameAfter);
    EXPECT_EQ(Macros(), (MacroSet{"kept"}));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"OTHER.MAC"});
    EXPECT_EQ(Get("OTHER.MAC"), "1\r\nx\r\n");
    EXPECT_LT(MillisAfterKeys(c.keys.size()), 50u) << "closed at once";
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(WindowCount, 0);
  }
  // The name the load dialog kept is offered the next time.
  ASSERT_FALSE(RunDialog(SaveMacrosDialog, {}));
  EXPECT_EQ(kScreen.Text(39, 12, 9), "OTHER.MAC");
}

TEST_F(MacroFilesTest, LoadingAMissingFileSaysSoWithTwoBeepsAndChangesNoMacro) {
  SetMacros(MacroSet{"kept"});
  ASSERT_TRUE(RunDialog(LoadMacrosDialog, Typed("none.mac")));
  EXPECT_EQ(messages, std::vector<std::string>{" NONE.MAC doesn't exist!"});
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(MillisAfterKeys(9), 360u + 2000u) << "two beeps, then two seconds";
  EXPECT_EQ(Macros(), (MacroSet{"kept"}));
  EXPECT_EQ(StringOf(State.MacroFileName), "NONE.MAC");
  EXPECT_EQ(WindowCount, 0);
}

struct FailedSaveCase {
  const char* what;
  const char* name;
  std::function<void()> prepare;
};

// A save that cannot be done is reported and the program goes on with the
// macros, MacroFileName and the file of that name as they were, and no
// stray file left beside it.
TEST_F(MacroFilesTest, ASaveThatCannotBeDoneIsReportedAndLosesNothing) {
  std::unique_ptr<FileSizeLimit> fullDisk;
  const FailedSaveCase cases[] = {
      {"a folder that does not exist", "NOWHERE\\M.MAC", [] {}},
      {"a read-only folder", "LOCKED\\M.MAC",
       [] {
         fs::create_directory("LOCKED");
         fs::permissions("LOCKED", fs::perms(0555));
       }},
      {"a read-only file", "KEEP.MAC", [] { fs::permissions("KEEP.MAC", fs::perms(0444)); }},
      {"a full disk", "KEEP.MAC", [&fullDisk] { fullDisk = std::make_unique<FileSizeLimit>(100); }},
      {"a folder of that name", "FOLDER", [] { fs::create_directory("FOLDER"); }},
  };
  MacroSet macros;
  macros.fill(std::string(60, 'w'));  // 630 bytes of file: more than the full disk takes
  for (const FailedSaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : folder.Names()) {
      fs::permissions(name, fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all(name);
    }
    Put("KEEP.MAC", "3\r\nold\r\n");
    c.prepare();
    const std::vector<std::string> namesBefore = folder.Names();
    SetMacros(macros);
    State.MacroFileName = MakeText<80>("PORTLUX.MAC");
    const int beepsBefore = Beeps();
    std::vector<std::string> keys(11, "\x7f");  // Backspace over the offered name
    keys.insert(keys.begin(), "\x1b[F");         // from its end
    for (const std::string& k : Typed(c.name)) keys.push_back(k);

    bool returned = false;
    EXPECT_NO_THROW(returned = RunDialog(SaveMacrosDialog, keys));
    fullDisk.reset();
    EXPECT_TRUE(returned);
    EXPECT_EQ(messages, std::vector<std::string>{" "s + c.name + " could not be saved!"});
    EXPECT_EQ(Beeps() - beepsBefore, 2);
    EXPECT_EQ(MillisAfterKeys(keys.size()), 360u + 2000u);
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(Macros(), macros);
    EXPECT_EQ(StringOf(State.MacroFileName), "PORTLUX.MAC");
    EXPECT_EQ(folder.Names(), namesBefore) << "no file left behind";
    EXPECT_EQ(Get("KEEP.MAC"), "3\r\nold\r\n");
  }
}

}  // namespace
