/*
 * Wraps malloc and free, with allocation failures on demand.
 */
#include "platform/heap.h"

#include <cstdlib>

namespace {
int failuresToCome = 0;
}

void* HeapAllocate(size_t bytes) {
  // After FailNextAllocations(2), two calls return null and the third reaches malloc.
  if (failuresToCome > 0) {
    --failuresToCome;
    return nullptr;
  }
  return std::malloc(bytes);
}

void HeapRelease(void* block) { std::free(block); }

void FailNextAllocations(int count) { failuresToCome = count; }
