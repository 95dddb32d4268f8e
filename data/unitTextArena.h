#pragma once
// Memory for the compact texts' blocks. Small blocks are packed one after another in 64-KiB
// regions instead of each being a heap allocation of its own, which would add a header and round
// up to 16 bytes: a person's key, name and address are mostly under 32 bytes each, so that is a
// third of their memory. A region goes back to the heap when its last block is released. Blocks
// may be taken and released on any thread.

#include <cstddef>

namespace TextArena {

// Memory for a block of size bytes, aligned for 4-byte fields; larger blocks come from the heap.
void* Allocate(std::size_t size);
// Gives back a block of Allocate with the size it was asked for.
void Release(void* block, std::size_t size);
// Regions holding blocks, for the tests.
int RegionCount();

} // namespace TextArena
