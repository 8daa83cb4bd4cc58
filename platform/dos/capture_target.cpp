/*
 * Picks which file a capture is appended to, keeping the chosen path and the file last opened as
 * shared state.
 */
#include "platform/dos/capture_target.h"

#include <string>

namespace {

std::string hostPath;
// Borrowed, not owned: the caller's file must outlive its use.
const TextFile* shown = nullptr;

}  // namespace

void SetCaptureFile(const char* path) {
  hostPath = path ? path : "";
  shown = nullptr;
}

const char* CaptureFileName() { return hostPath.empty() ? kDefaultCaptureFileName : hostPath.c_str(); }

bool CaptureFileOpen(TextFile& file) {
  shown = &file;
  return hostPath.empty() ? FileOpenAppend(file, kDefaultCaptureFileName) : FileOpenAppendAsGiven(file, hostPath.c_str());
}

bool CaptureFileShown() { return shown && FileIsOpen(*shown); }
