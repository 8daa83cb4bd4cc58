// Heap blocks from the C library. Each block carries its size in a header
// in front of it, so the bytes in use are known: tests read them to see
// that a block has the size asked for and that it is given back.
#include "platform/dos/heap.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
int failuresToCome = 0;
size_t bytesInUse = 0;
// The header keeps the block behind it aligned as malloc's own.
constexpr size_t kHeader = alignof(std::max_align_t);
}  // namespace

void* HeapAllocate(size_t bytes) {
  if (failuresToCome > 0) {
    --failuresToCome;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  bytesInUse += bytes;
  return block + kHeader;
}

void HeapRelease(void* block) {
  if (block == nullptr) return;
  unsigned char* start = static_cast<unsigned char*>(block) - kHeader;
  size_t bytes;
  std::memcpy(&bytes, start, sizeof bytes);
  bytesInUse -= bytes;
  std::free(start);
}

size_t HeapBytesInUse() { return bytesInUse; }

void FailNextAllocations(int count) { failuresToCome = count; }
