// Where grab mode's capture goes: "PORTGRAB.TXT" in the current folder, a
// DOS name found ignoring case, unless the user named a file of their own
// (--capture), which is a host path and used as given: relative to the
// current folder or absolute, spaces and case as typed, never looked up.
// The default on a freshly started DOS (StartDos); the host sets a file
// before the program runs. The host's status row asks whether the capture
// is open, to say so.
#pragma once
#include "platform/dos/text_file.h"

constexpr const char* kDefaultCaptureFileName = "PORTGRAB.TXT";

// `hostPath` from now on; nullptr or "": PORTGRAB.TXT.
void SetCaptureFile(const char* hostPath);
// The name the user knows the capture by: the path given, or PORTGRAB.TXT.
const char* CaptureFileName();
// Opens `file` to append at the capture's end, as FileOpenAppend does,
// and takes it as the capture the status row shows. True when open.
bool CaptureFileOpen(TextFile& file);
// True while the file CaptureFileOpen opened last is open: closed by the
// program or by a failure, it is not.
bool CaptureFileShown();
