#pragma once
// A text field of a record that costs one pointer: an empty text takes no memory, a filled one a
// single small block with its characters, and copies share that block. Ten thousand loaded
// persons and reminders keep their keys, names and option texts this way, at about half of what
// QByteArray and QString members cost. Reading gives a Qt string of its own.
// The blocks live in the text arena, packed without the heap's per-allocation overhead.

#include "data/unitTextArena.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

template <class Text>
class TCompactText {
    // QByteArray keeps bytes, QString UTF-16 units.
    using Unit = std::conditional_t<std::is_same_v<Text, QString>, char16_t, char>;

public:
    TCompactText() = default;
    // Implicit both ways, so that a field reads and takes a Qt string as it did.
    TCompactText(const Text& text) : mBlock(makeBlock(text.size()))
    {
        if (mBlock) std::memcpy(mBlock->units(), text.constData(), sizeof(Unit) * std::size_t(text.size()));
    }
    TCompactText(const TCompactText& other) : mBlock(other.mBlock)
    {
        if (mBlock) mBlock->Refs.ref();
    }
    TCompactText(TCompactText&& other) noexcept : mBlock(std::exchange(other.mBlock, nullptr)) {}
    ~TCompactText() { release(); }

    TCompactText& operator=(TCompactText other) noexcept
    {
        std::swap(mBlock, other.mBlock);
        return *this;
    }
    TCompactText& operator=(const Text& text) { return *this = TCompactText(text); }

    Text text() const
    {
        if (!mBlock) return Text();
        if constexpr (std::is_same_v<Text, QString>)
            return QString(reinterpret_cast<const QChar*>(mBlock->units()), mBlock->Size);
        else
            return QByteArray(mBlock->units(), mBlock->Size);
    }
    operator Text() const { return text(); }
    // The characters as a Qt string that borrows them instead of copying: for a look into the
    // text (an option read at load), valid while this text is unchanged.
    Text borrowed() const
    {
        if (!mBlock) return Text();
        if constexpr (std::is_same_v<Text, QString>)
            return QString::fromRawData(reinterpret_cast<const QChar*>(mBlock->units()), mBlock->Size);
        else
            return QByteArray::fromRawData(mBlock->units(), mBlock->Size);
    }
    // A text of size units that fill(units) writes in place: a read straight from a file's bytes,
    // with no Qt string in between.
    template <class Fill>
    static TCompactText filled(qsizetype size, Fill&& fill)
    {
        TCompactText text;
        text.mBlock = makeBlock(size);
        if (text.mBlock) fill(text.mBlock->units()); // a failing fill leaves text to free the block
        return text;
    }

    void clear() { release(); }
    bool isEmpty() const { return mBlock == nullptr; }
    qsizetype size() const { return mBlock ? mBlock->Size : 0; }
    // The characters, valid while this text is unchanged.
    const Unit* units() const { return mBlock ? mBlock->units() : nullptr; }
    // Whether both hold the very same block, as equal texts shared at load do.
    bool sharesWith(const TCompactText& other) const { return mBlock && mBlock == other.mBlock; }

    friend bool operator==(const TCompactText& a, const TCompactText& b)
    {
        return a.mBlock == b.mBlock || sameUnits(a, b.units(), b.size());
    }
    friend bool operator==(const TCompactText& a, const Text& b)
    {
        return sameUnits(a, reinterpret_cast<const Unit*>(b.constData()), b.size());
    }
    friend bool operator==(const TCompactText& a, const char* b)
        requires std::is_same_v<Text, QByteArray>
    {
        return sameUnits(a, b, qsizetype(std::strlen(b)));
    }

private:
    // The characters follow this header in the same allocation.
    struct TBlock {
        QAtomicInt Refs;
        qint32 Size;
        Unit* units() { return reinterpret_cast<Unit*>(this + 1); }
    };

    static bool sameUnits(const TCompactText& a, const Unit* units, qsizetype size)
    {
        return a.size() == size && (size == 0 || std::memcmp(a.units(), units, sizeof(Unit) * size) == 0);
    }

    static std::size_t bytesFor(qsizetype size) { return sizeof(TBlock) + sizeof(Unit) * std::size_t(size); }

    // A block for size units, not yet written; none for an empty text.
    static TBlock* makeBlock(qsizetype size)
    {
        if (size <= 0) return nullptr;
        if (size > std::numeric_limits<qint32>::max()) throw std::length_error("text too long for a record");
        void* memory = TextArena::Allocate(bytesFor(size));
        return new (memory) TBlock{QAtomicInt(1), static_cast<qint32>(size)};
    }

    void release()
    {
        if (mBlock && !mBlock->Refs.deref()) {
            const std::size_t bytes = bytesFor(mBlock->Size);
            mBlock->~TBlock();
            TextArena::Release(mBlock, bytes);
        }
        mBlock = nullptr;
    }

    TBlock* mBlock = nullptr;
};

using TCompactAnsi = TCompactText<QByteArray>;
using TCompactWide = TCompactText<QString>;
