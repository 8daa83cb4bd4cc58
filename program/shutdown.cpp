#include "program/shutdown.h"

#include "core/capture_file.h"
#include "core/line_access.h"
#include "core/program_state.h"
#include "core/settings_files.h"
#include "platform/dos/program_exit.h"
#include "program/grab_mode.h"
#include "screen/console.h"
#include "screen/screen_roles.h"

void ShutDown() {
  State.QuitRequested = 1;
  // The last captured bytes that cannot be written are told of before
  // the program ends; the settings are still saved.
  if (State.CaptureOn && !CaptureClose()) EndGrabAfterFailure();
  if (State.SettingsChanged) WriteSettingsFile();
  CloseLine();
  SetViewport(1, 1, 80, 25);
  SetTextColour(kTextColour);
  SetTextBackground(0);
  ClearViewport();
  ExitProgram(0);
}
