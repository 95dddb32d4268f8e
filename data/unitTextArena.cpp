#include "data/unitTextArena.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kRegionSize = 64 * 1024;
constexpr std::size_t kAlignment = 4;
// Bigger blocks are few (long notes, option texts) and gain little from packing.
constexpr std::size_t kLargestPacked = 1024;

// Sits at the start of its region, which is aligned to its size, so a block finds it by masking
// its own address.
struct TRegion {
    std::size_t Used;
    int Live;
};

class TArena {
public:
    void* allocate(std::size_t size)
    {
        size = rounded(size);
        const std::lock_guard lock(mMutex);
        if (!mCurrent || mCurrent->Used + size > kRegionSize) startRegion();
        void* block = reinterpret_cast<char*>(mCurrent) + mCurrent->Used;
        mCurrent->Used += size;
        ++mCurrent->Live;
        return block;
    }

    void release(void* block, std::size_t size)
    {
        auto* region = reinterpret_cast<TRegion*>(reinterpret_cast<std::uintptr_t>(block) & ~(kRegionSize - 1));
        const std::lock_guard lock(mMutex);
        --region->Live;
        if (region != mCurrent) {
            if (region->Live == 0) freeRegion(region);
            return;
        }
        // The current region goes on taking blocks. Its newest block gives its room back at once:
        // a loaded record's repeating texts are dropped for shared copies right after they are read.
        if (region->Live == 0)
            region->Used = sizeof(TRegion);
        else if (static_cast<char*>(block) + rounded(size) == reinterpret_cast<char*>(region) + region->Used)
            region->Used -= rounded(size);
    }

    int regionCount()
    {
        const std::lock_guard lock(mMutex);
        return mRegions;
    }

private:
    static std::size_t rounded(std::size_t size) { return (size + kAlignment - 1) & ~(kAlignment - 1); }

    void startRegion()
    {
        void* memory = std::aligned_alloc(kRegionSize, kRegionSize);
        if (!memory) throw std::bad_alloc();
        ++mRegions;
        TRegion* previous = std::exchange(mCurrent, new (memory) TRegion{sizeof(TRegion), 0});
        if (previous && previous->Live == 0) freeRegion(previous);
    }

    void freeRegion(TRegion* region)
    {
        std::free(region);
        --mRegions;
    }

    std::mutex mMutex;
    TRegion* mCurrent = nullptr;
    int mRegions = 0;
};

// Never destroyed: records held by other static objects may release their texts at exit.
TArena& arena()
{
    static TArena* const instance = new TArena;
    return *instance;
}

} // namespace

namespace TextArena {

void* Allocate(std::size_t size)
{
    if (size > kLargestPacked) {
        void* memory = std::malloc(size);
        if (!memory) throw std::bad_alloc();
        return memory;
    }
    return arena().allocate(size);
}

void Release(void* block, std::size_t size)
{
    if (size > kLargestPacked) std::free(block);
    else arena().release(block, size);
}

int RegionCount()
{
    return arena().regionCount();
}

} // namespace TextArena
