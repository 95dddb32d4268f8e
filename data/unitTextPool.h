#pragma once
// Equal texts read for many records share one copy: thousands of persons in a handful of groups,
// or reminders with the same sound, keep each distinct text once (the compact texts' shared blocks).

#include "data/unitCompactText.h"

#include <QtGlobal>

#include <cstddef>
#include <vector>

class TTextPool {
public:
    // Replaces text by the equal copy met before, or keeps it as the copy for later ones.
    void Share(TCompactAnsi& text) { mAnsi.share(text); }
    void Share(TCompactWide& text) { mWide.share(text); }

private:
    // Open addressing over the texts themselves: a text's bytes are hashed once, when it is met,
    // and the table holds no key copy of its own (a load meets tens of thousands of texts).
    template <class QText>
    class TTable {
    public:
        void share(TCompactText<QText>& text);

    private:
        struct TSlot {
            quint64 Hash = 0; // 0: free
            TCompactText<QText> Text;
        };
        void grow();

        std::vector<TSlot> mSlots;
        std::size_t mUsed = 0;
    };

    TTable<QByteArray> mAnsi;
    TTable<QString> mWide;
};
