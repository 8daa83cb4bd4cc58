#include "platform/pc/host.h"

#include <cerrno>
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

int Host::RunProgram(const ChildProgram&) { return ENOSYS; }
