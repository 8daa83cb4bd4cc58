// Heap blocks for the program (receive rings, window save buffers).
#pragma once
#include <cstddef>
// nullptr when the block cannot be had.
void* HeapAllocate(size_t bytes);
void HeapRelease(void* block);
// Tests: the bytes of the blocks allocated and not yet released.
size_t HeapBytesInUse();
// Tests: the next `count` allocations fail.
void FailNextAllocations(int count);
