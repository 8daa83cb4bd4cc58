// The text-file layer on a real folder: DOS names found whatever their
// case, line and byte reads with the CR and 1Ah rules, created files that
// replace the old one only when complete, or are written in place where a
// rename cannot keep the file, what killed saves leave, the read-only rule,
// FIFOs and readers that stop, breaks during reads and waits, the DOS codes
// an I/O error stops the program with, and the appended file that keeps its
// errors instead.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/program_exit.h"
#include "platform/dos/program_exit.h"
#include "platform/dos/text_file.h"
#include "platform/dos/text_file.h"
#include "platform/headless/headless_host.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/video_memory.h"
#include "tests/platform/file_size_limit.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = &ResetHeadless();
    ASSERT_TRUE(folder_.Ok());
    folder_.Enter();
  }
  void TearDown() override {
    if (FileIsOpen(file)) FileClose(file);
  }

  // The code the program stops with while running `action`; -1 if none.
  static int StopCode(const std::function<void()>& action, std::string* report = nullptr) {
    try {
      action();
    } catch (const ProgramExit& exit) {
      if (report) *report = exit.report;
      return exit.code;
    }
    return -1;
  }
  static void Write(TextFile& f, const std::string& bytes) {
    FileWrite(f, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  static std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static struct stat StatOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0) << path;
    return st;
  }

  // The two ways the program saves a whole file: the settings writer's
  // create, write and close, and the macro writer's FileReplaceWhole.
  // 0 when saved; else the code it stopped with or answered.
  struct Writer {
    const char* what;
    int (*save)(const char* name, const std::string& text);
  };
  static int SaveByCreate(const char* name, const std::string& text) {
    TextFile f;
    const int code = StopCode([&] {
      FileCreate(f, name);
      Write(f, text);
      FileClose(f);
    });
    return code < 0 ? 0 : code;
  }
  static int SaveWhole(const char* name, const std::string& text) {
    return FileReplaceWhole(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  static constexpr Writer kWriters[] = {{"FileCreate", SaveByCreate}, {"FileReplaceWhole", SaveWhole}};

  // Runs `action` in a child process as kOtherUser; its answer (0-199), or
  // kCannotDropPrivileges.
  static constexpr uid_t kOtherUser = 65534;
  static constexpr int kCannotDropPrivileges = 200;
  static int AsUnprivilegedUser(const std::function<int()>& action) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
        _exit(kCannotDropPrivileges);
      _exit(action());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string ReadLine(size_t capacity = 80) {
    uint8_t text[256];
    size_t n = FileReadLine(file, text, capacity);
    return std::string(reinterpret_cast<char*>(text), n);
  }

  TextFile file;
  ScratchFolder folder_;
  HeadlessHost* host_ = nullptr;
};

TEST_F(TextFileTest, DosNamesFindFilesWhateverTheirCase) {
  fs::create_directory("Data");
  Put("Data/portlux.cfg", "found");
  const std::string absolute = "C:" + folder_.path() + "\\DATA\\PORTLUX.CFG";
  for (const std::string& name :
       {std::string("DATA\\PORTLUX.CFG"), std::string("data/Portlux.Cfg"), std::string("c:DATA\\portlux.CFG"),
        absolute}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(FileOpensForReadWrite(name.c_str()));
    FileOpenRead(file, name.c_str());
    EXPECT_EQ(ReadLine(), "found");
    FileClose(file);
  }
}

TEST_F(TextFileTest, ANewFileTakesTheNameAsSpelledInTheFolderFound) {
  fs::create_directory("logs");
  FileCreate(file, "LOGS\\New.Txt");
  Write(file, "x");
  FileClose(file);
  EXPECT_EQ(Get("logs/New.Txt"), "x");
  EXPECT_FALSE(fs::exists("LOGS"));
}

TEST_F(TextFileTest, ANameThatMatchesTwoFilesTakesTheFirstInByteOrder) {
  Put("a.TXT", "upper");
  Put("a.txt", "lower");
  FileOpenRead(file, "A.Txt");
  EXPECT_EQ(ReadLine(), "upper");
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;  // four line reads
};

TEST_F(TextFileTest, LineReadsFollowTheCrAndEndOfFileRules) {
  const LineCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two", "", ""}},
      {"CR alone", "one\rtwo", {"one", "two", "", ""}},
      {"LF alone is a character", "one\ntwo\r\nthree", {"one\ntwo", "three", "", ""}},
      {"CR CR is an empty line", "one\r\rtwo", {"one", "", "two", ""}},
      {"1Ah ends the file for good", "one\r\nt\x1Awo\r\nthree", {"one", "t", "", ""}},
      {"1Ah right after CR", "one\r\x1A\ntwo", {"one", "", "", ""}},
      {"no line end at the end", "last", {"last", "", "", ""}},
      {"empty file", "", {"", "", "", ""}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put("LINES.TXT", c.bytes);
    FileOpenRead(file, "LINES.TXT");
    for (const std::string& line : c.lines) EXPECT_EQ(ReadLine(), line);
    FileClose(file);
  }
}

TEST_F(TextFileTest, ALongLineKeepsWhatFitsAndSkipsTheRest) {
  Put("LONG.TXT", std::string(85, 'a') + "bc\r\nnext\r\n");
  FileOpenRead(file, "LONG.TXT");
  EXPECT_EQ(ReadLine(80), std::string(80, 'a'));
  EXPECT_EQ(ReadLine(80), "next");
}

TEST_F(TextFileTest, ALineLongerThanTheBufferIsReadAcrossRefills) {
  Put("BIG.TXT", std::string(5000, 'x') + "\r\nafter");
  FileOpenRead(file, "BIG.TXT");
  EXPECT_EQ(ReadLine(10), std::string(10, 'x'));
  EXPECT_EQ(ReadLine(), "after");
}

TEST_F(TextFileTest, ByteReadsTakeEveryByteAndEndOfFileSeesTheNext1Ah) {
  Put("BYTES.BIN", std::string("AB\x1A" "CD", 5));
  FileOpenRead(file, "BYTES.BIN");
  EXPECT_FALSE(FileEof(file));
  EXPECT_EQ(FileReadByte(file), 'A');
  EXPECT_FALSE(FileEof(file));
  EXPECT_EQ(FileReadByte(file), 'B');
  EXPECT_TRUE(FileEof(file)) << "the next byte is 1Ah";
  EXPECT_EQ(FileReadByte(file), 0x1A);
  EXPECT_EQ(FileReadByte(file), 'C');
  EXPECT_EQ(FileReadByte(file), 'D');
  EXPECT_TRUE(FileEof(file));
  EXPECT_EQ(FileReadByte(file), 0x1A) << "the physical end reads as 1Ah";
  EXPECT_EQ(FileReadByte(file), 0x1A);
}

TEST_F(TextFileTest, CreatedFilesEndLinesWithCrLfAndReplaceTheOldOneKeepingItsPermissions) {
  Put("OUT.TXT", "old contents that are longer");
  fs::permissions("OUT.TXT", fs::perms(0640));
  FileCreate(file, "out.txt");
  Write(file, "new");
  FileWriteLineEnd(file);
  EXPECT_EQ(Get("OUT.TXT"), "old contents that are longer") << "replaced only when complete";
  FileClose(file);
  EXPECT_EQ(Get("OUT.TXT"), "new\r\n");
  EXPECT_EQ(fs::status("OUT.TXT").permissions(), fs::perms(0640));
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"OUT.TXT"});
}

TEST_F(TextFileTest, ANewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  FileCreate(file, "FRESH.TXT");
  FileClose(file);
  umask(mask);
  EXPECT_EQ(fs::status("FRESH.TXT").permissions(), fs::perms(0644));
}

TEST_F(TextFileTest, ASymlinkKeepsPointingAtTheReplacedFile) {
  fs::create_directory("real");
  Put("real/target.txt", "old");
  fs::create_symlink("real/target.txt", "LINK.TXT");
  FileCreate(file, "LINK.TXT");
  Write(file, "new");
  FileClose(file);
  EXPECT_TRUE(fs::is_symlink("LINK.TXT"));
  EXPECT_EQ(Get("real/target.txt"), "new");
}

// Read-only is the DOS attribute: no write permission bit, whoever runs.
TEST_F(TextFileTest, AReadOnlyFileIsAbsentForReadWriteAndRefusedForWriting) {
  Put("LOCKED.TXT", "keep");
  fs::permissions("LOCKED.TXT", fs::perms(0444));
  EXPECT_FALSE(FileOpensForReadWrite("LOCKED.TXT"));
  EXPECT_EQ(StopCode([&] { FileCreate(file, "LOCKED.TXT"); }), 5);
  EXPECT_FALSE(FileOpenAppend(file, "LOCKED.TXT"));
  EXPECT_EQ(file.failure.code, 5);
  EXPECT_EQ(Get("LOCKED.TXT"), "keep");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"LOCKED.TXT"});
}

TEST_F(TextFileTest, OnlyAWritableRegularFileOpensForReadWrite) {
  Put("PLAIN.TXT", "x");
  fs::create_directory("FOLDER");
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  fs::create_symlink("PLAIN.TXT", "ALIAS.TXT");
  EXPECT_TRUE(FileOpensForReadWrite("PLAIN.TXT"));
  EXPECT_TRUE(FileOpensForReadWrite("ALIAS.TXT"));
  EXPECT_FALSE(FileOpensForReadWrite("MISSING.TXT"));
  EXPECT_FALSE(FileOpensForReadWrite("FOLDER"));
  EXPECT_FALSE(FileOpensForReadWrite("PIPE")) << "a FIFO is no file (and must not block)";
  EXPECT_FALSE(FileOpensForReadWrite("/dev/null")) << "a device is not opened";
  EXPECT_FALSE(FileOpensForReadWrite(""));
}

TEST_F(TextFileTest, TheAnswerLeavesTheFileAsItWas) {
  Put("SAME.TXT", "x");
  struct stat before{};
  ASSERT_EQ(stat("SAME.TXT", &before), 0);
  EXPECT_TRUE(FileOpensForReadWrite("SAME.TXT"));
  struct stat after{};
  ASSERT_EQ(stat("SAME.TXT", &after), 0);
  EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
  EXPECT_TRUE(after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
  EXPECT_TRUE(after.st_atim.tv_sec == before.st_atim.tv_sec && after.st_atim.tv_nsec == before.st_atim.tv_nsec)
      << "not even read";
  EXPECT_EQ(after.st_size, before.st_size);
}

struct ErrorCase {
  const char* what;
  std::function<void(TextFile&)> action;
  int code;
};

TEST_F(TextFileTest, IoErrorsStopTheProgramWithTheirDosCode) {
  fs::create_directory("FOLDER");
  const ErrorCase cases[] = {
      {"open a missing file", [](TextFile& f) { FileOpenRead(f, "MISSING.TXT"); }, 2},
      {"open in a missing folder", [](TextFile& f) { FileOpenRead(f, "NOWHERE\\X.TXT"); }, 3},
      {"create in a missing folder", [](TextFile& f) { FileCreate(f, "NOWHERE\\X.TXT"); }, 3},
      {"create over a folder", [](TextFile& f) { FileCreate(f, "FOLDER"); }, 5},
      {"open a folder", [](TextFile& f) { FileOpenRead(f, "FOLDER"); }, 5},
      {"read a closed file", [](TextFile& f) { FileReadByte(f); }, 103},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report;
    EXPECT_EQ(StopCode([&] { c.action(file); }, &report), c.code);
    EXPECT_EQ(report.rfind("Runtime error " + std::to_string(c.code) + ": ", 0), 0u) << report;
  }
}

TEST_F(TextFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
  Put("KEEP.TXT", "the old file\r\n");
  std::string report;
  int code = StopCode([&] {
    FileCreate(file, "KEEP.TXT");
    Write(file, std::string(100, 'n'));
    FileSizeLimit limit(40);
    FileClose(file);
  }, &report);
  EXPECT_EQ(code, 101);
  EXPECT_NE(report.find("KEEP.TXT"), std::string::npos) << report;
  EXPECT_EQ(Get("KEEP.TXT"), "the old file\r\n");
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"KEEP.TXT"}) << "the new file is removed";
}

TEST_F(TextFileTest, AStopWhileAFileIsBeingCreatedLeavesTheOldFileWhole) {
  Put("KEEP.TXT", "old");
  TextFile appended;
  FileOpenAppend(appended, "LOG.TXT");
  Write(appended, "logged");
  FileCreate(file, "KEEP.TXT");
  Write(file, "half");
  EXPECT_EQ(StopCode([] { ExitProgram(0); }), 0);
  EXPECT_FALSE(FileIsOpen(file));
  EXPECT_EQ(Get("KEEP.TXT"), "old");
  EXPECT_EQ(Get("LOG.TXT"), "logged") << "appended data are written on the way out";
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"KEEP.TXT", "LOG.TXT"}));
}

// A new name needs a new file in its folder; a read-only folder (no write
// bit, whoever runs) takes none.
TEST_F(TextFileTest, AReadOnlyFolderRefusesANewFile) {
  fs::create_directory("ro");
  fs::permissions("ro", fs::perms(0555));
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    EXPECT_EQ(writer.save("RO\\NEW.TXT", "new"), 5);
    EXPECT_TRUE(fs::is_empty("ro"));
  }
}

struct InPlaceCase {
  const char* what;
  std::function<void()> prepare;  // given in/FILE.TXT
};

// A rename would be refused, or would leave the old text under a second
// name: the file itself is written, and stays the file it was.
TEST_F(TextFileTest, WhereARenameCannotKeepTheFileItIsWrittenInPlace) {
  const InPlaceCase cases[] = {
      {"a folder without a write bit", [] { fs::permissions("in", fs::perms(0555)); }},
      {"a second name by a hard link", [] { fs::create_hard_link("in/FILE.TXT", "in/OTHER.TXT"); }},
  };
  for (const Writer& writer : kWriters)
    for (const InPlaceCase& c : cases) {
      SCOPED_TRACE(std::string(writer.what) + ": " + c.what);
      if (fs::exists("in")) fs::permissions("in", fs::perms::owner_all, fs::perm_options::add);
      fs::remove_all("in");
      fs::create_directory("in");
      Put("in/FILE.TXT", "the old text, longer than the new\r\n");
      fs::permissions("in/FILE.TXT", fs::perms(0666));
      c.prepare();
      const std::vector<std::string> names = NamesIn("in");
      const struct stat before = StatOf("in/FILE.TXT");

      EXPECT_EQ(writer.save("IN\\FILE.TXT", "new\r\n"), 0);
      EXPECT_EQ(Get("in/FILE.TXT"), "new\r\n");
      const struct stat after = StatOf("in/FILE.TXT");
      EXPECT_EQ(after.st_ino, before.st_ino) << "the same file";
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (fs::exists("in/OTHER.TXT")) {
        EXPECT_EQ(Get("in/OTHER.TXT"), "new\r\n") << "the other name";
      }
      EXPECT_EQ(NamesIn("in"), names) << "nothing left beside it";
    }
}

// Saved by a user who does not own the file: a rename would be refused
// in a sticky folder, and elsewhere would make the saver its owner.
TEST_F(TextFileTest, AnotherUsersFileIsWrittenInPlaceAndKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to save as another user";
  const struct {
    const char* what;
    fs::perms folder;
  } folders[] = {{"a sticky folder", fs::perms(01777)}, {"a folder everyone may write", fs::perms(0777)}};
  fs::permissions(folder_.path(), fs::perms(0755));  // the other user passes through it
  for (const Writer& writer : kWriters)
    for (const auto& folder : folders) {
      SCOPED_TRACE(std::string(writer.what) + ": " + folder.what);
      fs::remove_all("shared");
      fs::create_directory("shared");
      fs::permissions("shared", folder.folder);
      Put("shared/PORTLUX.CFG", "the old text\r\n");
      fs::permissions("shared/PORTLUX.CFG", fs::perms(0666));
      const struct stat before = StatOf("shared/PORTLUX.CFG");

      const int code = AsUnprivilegedUser([&] { return writer.save("SHARED\\PORTLUX.CFG", "new\r\n"); });
      if (code == kCannotDropPrivileges) GTEST_SKIP() << "cannot become uid " << kOtherUser;
      EXPECT_EQ(code, 0);
      EXPECT_EQ(Get("shared/PORTLUX.CFG"), "new\r\n");
      const struct stat after = StatOf("shared/PORTLUX.CFG");
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid) << "the owner";
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(NamesIn("shared"), std::vector<std::string>{"PORTLUX.CFG"});
    }
}

// An appended file that cannot be opened leaves the program running, with
// the DOS code and the host's reason kept, and nothing made on the disk.
// A host path opened as given is no DOS name: a file whose name differs
// only in case is another file, and `\` is a character of the name.
TEST_F(TextFileTest, AnAppendedHostPathIsUsedAsGiven) {
  fs::create_directory("sub");
  Put("sub/cap.txt", "old");
  const struct {
    const char* path;
    const char* created;  // the host file that gets the bytes
  } cases[] = {
      {"sub/CAP.txt", "sub/CAP.txt"},
      {"sub\\cap.txt", "sub\\cap.txt"},
      {"sub/new file.txt", "sub/new file.txt"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FileOpenAppendAsGiven(file, c.path)) << c.path;
    Write(file, "new");
    FileClose(file);
    EXPECT_EQ(Get(c.created), "new") << c.path;
    fs::remove(c.created);
  }
  EXPECT_EQ(Get("sub/cap.txt"), "old");
  ASSERT_TRUE(FileOpenAppend(file, "SUB\\CAP.TXT"));  // the DOS name finds it
  Write(file, "+");
  FileClose(file);
  EXPECT_EQ(Get("sub/cap.txt"), "old+");
}

TEST_F(TextFileTest, AnAppendedFileThatCannotBeOpenedKeepsTheFailure) {
  fs::create_directory("ro");
  fs::permissions("ro", fs::perms(0555));
  fs::create_directory("FOLDER");
  struct Case {
    const char* name;
    int code;
    const char* reason;
  };
  const Case cases[] = {
      {"RO\\NEW.TXT", 5, "Permission denied"},  // no write bit, whoever runs
      {"FOLDER", 5, "Is a directory"},
      {"NOWHERE\\X.TXT", 3, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool opened = true;
    EXPECT_EQ(StopCode([&] { opened = FileOpenAppend(file, c.name); }), -1) << "the program goes on";
    EXPECT_FALSE(opened);
    EXPECT_FALSE(FileIsOpen(file));
    EXPECT_EQ(file.failure.code, c.code);
    EXPECT_STREQ(FileFailureReason(file), c.reason);
  }
  fs::permissions("ro", fs::perms(0755));
  EXPECT_TRUE(fs::is_empty("ro"));
  EXPECT_TRUE(fs::is_empty("FOLDER"));
}

// A full disk part-way through, met by a flush of the full buffer or by the
// close: the bytes that fit stay, the rest is dropped, later writes too,
// and the program goes on.
TEST_F(TextFileTest, AnAppendedFileThatFillsTheDiskKeepsWhatFitAndTheFailure) {
  struct Case {
    const char* what;
    size_t written;  // more than a buffer: a flush meets the limit
  };
  for (const Case& c : {Case{"a full buffer's flush", 5000}, Case{"the close", 100}}) {
    SCOPED_TRACE(c.what);
    fs::remove("LOG.TXT");
    Put("LOG.TXT", "old");
    EXPECT_EQ(StopCode([&] {
                ASSERT_TRUE(FileOpenAppend(file, "LOG.TXT"));
                FileSizeLimit limit(40);
                Write(file, std::string(c.written, 'n'));
                FileClose(file);
                Write(file, "late");
                FileClose(file);
              }),
              -1);
    EXPECT_FALSE(FileIsOpen(file));
    EXPECT_EQ(file.failure.code, 101);
    EXPECT_STREQ(FileFailureReason(file), "File too large");
    EXPECT_EQ(Get("LOG.TXT"), "old" + std::string(37, 'n'));
  }
  ASSERT_TRUE(FileOpenAppend(file, "LOG.TXT")) << "a new open starts afresh";
  EXPECT_FALSE(FileFailed(file));
}

// The flush while the program idles fails where nobody waits for its
// answer: the failure is kept and the idle wait ends, so the program sees
// it then, not at the next key.
TEST_F(TextFileTest, AFailedIdleFlushEndsTheIdleWait) {
  HeadlessHost& host = ResetHeadless();
  ASSERT_TRUE(FileOpenAppend(file, "LOG.TXT"));
  FileSizeLimit limit(3);
  Write(file, "data");
  VideoPokeByte(kColourSegment, 0, 'x');
  EXPECT_FALSE(KeyAvailable());  // not idle yet: the screen changed
  const uint64_t written = host.now;
  host.TypeAt(written + 60'000'000, "k");
  EXPECT_FALSE(KeyAvailable());
  EXPECT_TRUE(FileFailed(file));
  EXPECT_GE(host.now - written, 1'000'000u) << "the flush is due a second after the write";
  EXPECT_LT(host.now - written, 60'000'000u) << "woken by the failure, not by the key";
  EXPECT_EQ(Get("LOG.TXT"), "dat");
}

TEST_F(TextFileTest, BothWritersCreateTheTargetOfASymlinkToNothing) {
  fs::create_directory("real");
  fs::create_symlink("real/target.txt", "LINK.TXT");
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    fs::remove("real/target.txt");
    EXPECT_EQ(writer.save("LINK.TXT", "made"), 0);
    EXPECT_TRUE(fs::is_symlink("LINK.TXT"));
    EXPECT_EQ(Get("real/target.txt"), "made");
  }
}

// A save killed before its rename leaves its temporary file; the next save
// of that file removes it, and nothing that is not surely such a leftover:
// another file's, another user's, one a live writer holds (locked), one
// written in the last seconds (a writer may not have locked it yet).
TEST_F(TextFileTest, ASaveRemovesWhatAKilledSaveOfTheSameFileLeft) {
  const auto aMinuteAgo = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    for (const std::string& name : folder_.Names()) fs::remove_all(name);
    Put("PORTLUX.CFG", "old\r\n");
    const pid_t pid = fork();
    if (pid == 0) {
      TextFile half;
      FileCreate(half, "PORTLUX.CFG");
      Write(half, "half");
      raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(folder_.Names().size(), 2u) << "the killed save's temporary file";
    const std::string killed = folder_.Names()[0];
    fs::last_write_time(killed, aMinuteAgo);

    std::vector<std::string> kept = {".PORTLUX.CFG.abc12", ".PORTLUX.CFX.abcdef", ".PORTLUX.CFG.Locked",
                                     ".PORTLUX.CFG.Fresh1"};
    for (const std::string& name : kept) Put(name, "");
    fs::create_directory(".PORTLUX.CFG.Dir123");
    kept.push_back(".PORTLUX.CFG.Dir123");
    if (geteuid() == 0) {
      Put(".PORTLUX.CFG.Other1", "");
      ASSERT_EQ(chown(".PORTLUX.CFG.Other1", kOtherUser, kOtherUser), 0);
      kept.push_back(".PORTLUX.CFG.Other1");
    }
    for (const std::string& name : kept)
      if (name != ".PORTLUX.CFG.Fresh1") fs::last_write_time(name, aMinuteAgo);
    const int live = open(".PORTLUX.CFG.Locked", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    EXPECT_EQ(writer.save("PORTLUX.CFG", "new\r\n"), 0);
    close(live);
    EXPECT_EQ(Get("PORTLUX.CFG"), "new\r\n");
    kept.push_back("PORTLUX.CFG");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folder_.Names(), kept);
  }
}

// A FIFO that nobody reads is refused at once, as a folder is.
TEST_F(TextFileTest, AFifoNobodyReadsIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  const std::string refused = std::string(": ") + std::strerror(ENXIO);
  std::string report;
  EXPECT_EQ(StopCode([&] { FileCreate(file, "PIPE"); }, &report), 5);
  EXPECT_NE(report.find("PIPE" + refused), std::string::npos) << report;
  // An appended file keeps the refusal and the program goes on.
  bool opened = true;
  EXPECT_EQ(StopCode([&] { opened = FileOpenAppend(file, "PIPE"); }), -1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(file.failure.code, 5);
  EXPECT_STREQ(FileFailureReason(file), std::strerror(ENXIO));
  EXPECT_EQ(SaveWhole("PIPE", "x"), 5);
  EXPECT_EQ(host_->now, 0u) << "nothing waited for";
}

TEST_F(TextFileTest, AFifoWithAReaderTakesWhatIsWritten) {
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  const int reader = open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  FileCreate(file, "PIPE");
  Write(file, "created ");
  FileClose(file);
  FileOpenAppend(file, "PIPE");
  Write(file, "appended");
  FileClose(file);
  char got[64] = {};
  EXPECT_EQ(std::string(got, static_cast<size_t>(std::max<ssize_t>(read(reader, got, sizeof got), 0))),
            "created appended");
  close(reader);
}

struct StalledCase {
  const char* what;
  int breakOnCheck;        // the host's scripted break; 0: none
  int code;                // the program stops with; -1: it goes on
  uint64_t waitedMicros;   // on the host's clock
};

// A reader that takes nothing holds a write for a second at most, and what
// it did not take is dropped; a break ends the wait at once, and the way
// out gives the reader its short wait.
TEST_F(TextFileTest, AWriteThatCannotGoOnFailsAfterASecondOrAtABreak) {
  const StalledCase cases[] = {
      {"no progress for a second", 0, -1, 1000000},  // an appended file keeps the failure
      {"a break while waiting", 1, kBreakExitCode, 250000},
  };
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  for (const StalledCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int reader = open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // and never read
    host_->breakOnCheck = c.breakOnCheck;
    host_->breakChecks = 0;
    const uint64_t start = host_->now;
    std::string report;
    EXPECT_EQ(StopCode([&] {
                FileOpenAppend(file, "PIPE");
                Write(file, std::string(1 << 20, 'p'));
              }, &report),
              c.code);
    EXPECT_EQ(host_->now - start, c.waitedMicros);
    if (c.code == -1) {
      EXPECT_EQ(file.failure.code, 101);
      EXPECT_STREQ(FileFailureReason(file), std::strerror(EAGAIN));
    }
    close(reader);
    ClearBreak();
  }
}

// On the way out a file for a reader that takes nothing is given a short
// wait, not a second.
TEST_F(TextFileTest, TheWayOutWaitsBrieflyForAReaderThatTakesNothing) {
  ASSERT_EQ(mkfifo("PIPE", 0666), 0);
  const int reader = open("PIPE", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int filler = open("PIPE", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const std::string block(4096, 'f');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  FileOpenAppend(file, "PIPE");
  Write(file, "x");
  EXPECT_EQ(StopCode([] { ExitProgram(0); }), 0);
  EXPECT_EQ(host_->now, 250000u);
  EXPECT_FALSE(FileIsOpen(file));
  close(filler);
  close(reader);
}

// The read of a long file answers a break at the buffer fill where it
// came, not at the end of the file.
TEST_F(TextFileTest, ABreakDuringALongReadStopsTheProgram) {
  Put("LONG.TXT", std::string(1 << 20, 'r'));  // one line, 256 fills
  host_->breakOnCheck = 3;
  FileOpenRead(file, "LONG.TXT");
  EXPECT_EQ(StopCode([&] { ReadLine(); }), kBreakExitCode);
  EXPECT_EQ(host_->breakChecks, 3);
  EXPECT_FALSE(FileIsOpen(file));
}

}  // namespace
