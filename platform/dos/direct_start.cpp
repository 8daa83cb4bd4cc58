/*
 * Keeps one process-wide flag, set by SetDirectStart and read by DirectStartAsked.
 */
#include "platform/dos/direct_start.h"

namespace {

bool asked = false;

}  // namespace

void SetDirectStart(bool on) { asked = on; }

bool DirectStartAsked() { return asked; }
