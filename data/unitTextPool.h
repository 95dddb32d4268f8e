#pragma once
// Equal texts read for many records share one copy: thousands of persons in a handful of groups,
// or reminders with the same sound, keep each distinct text once (Qt's implicit sharing).

#include <QByteArray>
#include <QSet>
#include <QString>

class TTextPool {
public:
    // Replaces text by the equal copy met before, or keeps it as the copy for later ones.
    void Share(QByteArray& text);
    void Share(QString& text);

private:
    QSet<QByteArray> mAnsi;
    QSet<QString> mWide;
};
