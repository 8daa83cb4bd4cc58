/*
 * Keeps one Host pointer, never deleted here; using it before InstallHost aborts the process.
 */
#include "platform/pc/host.h"

#include <cstdio>
#include <cstdlib>

namespace {
Host* installed = nullptr;
}

void InstallHost(Host* host) { installed = host; }

Host& CurrentHost() {
  if (!installed) {
    std::fputs("portlux: no host installed\n", stderr);
    std::abort();
  }
  return *installed;
}
