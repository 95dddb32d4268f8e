#include "data/unitTextPool.h"

#include <cstring>
#include <utility>

namespace {

// A multiply-and-fold hash eight bytes at a time: the texts are short (keys, option lines), so a
// seeded general-purpose hash would cost more than the look-up it serves. Never 0 (a free slot).
quint64 hashBytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    quint64 hash = 0x9E3779B97F4A7C15ULL ^ size;
    for (; size >= 8; bytes += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
        hash ^= hash >> 29;
    }
    quint64 tail = 0;
    std::memcpy(&tail, bytes, size);
    hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    hash ^= hash >> 32;
    return hash | 1;
}

} // namespace

template <class QText>
void TTextPool::TTable<QText>::share(TCompactText<QText>& text)
{
    if (text.isEmpty()) return; // empty texts allocate nothing
    const quint64 hash = hashBytes(text.units(), sizeof(*text.units()) * std::size_t(text.size()));
    if (4 * (mUsed + 1) > 3 * mSlots.size()) grow();
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        TSlot& slot = mSlots[at];
        if (slot.Hash == 0) {
            slot.Hash = hash;
            slot.Text = text;
            ++mUsed;
            return;
        }
        if (slot.Hash == hash && slot.Text == text) {
            text = slot.Text;
            return;
        }
    }
}

template <class QText>
void TTextPool::TTable<QText>::grow()
{
    std::vector<TSlot> old = std::exchange(mSlots, std::vector<TSlot>(mSlots.empty() ? 64 : 2 * mSlots.size()));
    const std::size_t mask = mSlots.size() - 1;
    for (TSlot& slot : old) {
        if (slot.Hash == 0) continue;
        std::size_t at = slot.Hash & mask;
        while (mSlots[at].Hash != 0) at = (at + 1) & mask;
        mSlots[at] = std::move(slot);
    }
}

template class TTextPool::TTable<QByteArray>;
template class TTextPool::TTable<QString>;
