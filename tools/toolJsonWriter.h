#pragma once
// A small JSON writer that keeps keys in the order they are written and prints doubles with 17
// significant digits, so date-time values survive a dump and pack exactly.

#include <QByteArray>
#include <QString>

class TJsonWriter {
public:
    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    void key(const QString& name);
    void value(const QString& text);
    void value(qint64 number);
    void value(double number);
    void value(bool flag);
    void rawValue(const QByteArray& json);

    const QByteArray& text() const { return mText; }

private:
    void separate();
    void newline();

    QByteArray mText;
    int mDepth = 0;
    bool mFirst = true;
    bool mAfterKey = false;
};

QByteArray JsonString(const QString& text);
