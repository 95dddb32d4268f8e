#pragma once
// Returning the heap's free pages to the system.

// The allocator keeps the pages that a burst of work freed (reading the lists, building the
// window) for later use; after the start nothing of that size comes again, so give them back.
void ReleaseFreeMemory();
