// DOS file names on a POSIX file system.
//
// The program names files as DOS does: "PORTLUX.CFG", "C:\DATA\LOG.TXT".
// A DOS file system ignores case; a POSIX one does not. So a name is taken
// apart at `\` and `/`, a leading drive letter is dropped (the host has one
// tree), and each part that does not exist as spelled is looked up in its
// folder ignoring ASCII case. A part that matches nothing stays as spelled,
// and so do the parts after it (nothing below a missing folder exists), so
// new files get the name the program gave.
#pragma once
#include <string>

// The host path that `dosName` stands for.
std::string ResolveDosName(const char* dosName);
