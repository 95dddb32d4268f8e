#pragma once
// Equal texts read for many records share one copy: thousands of persons in a handful of groups,
// or reminders with the same sound, keep each distinct text once (the compact texts' shared blocks).

#include "data/unitCompactText.h"

#include <QHash>

class TTextPool {
public:
    // Replaces text by the equal copy met before, or keeps it as the copy for later ones.
    void Share(TCompactAnsi& text);
    void Share(TCompactWide& text);

private:
    QHash<QByteArray, TCompactAnsi> mAnsi;
    QHash<QString, TCompactWide> mWide;
};
