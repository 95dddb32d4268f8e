#include "data/unitTextPool.h"

namespace {

QByteArray borrowed(const TCompactAnsi& text)
{
    return QByteArray::fromRawData(text.units(), text.size());
}

QString borrowed(const TCompactWide& text)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.units()), text.size());
}

template <class Text>
void shareIn(QHash<Text, TCompactText<Text>>& pool, TCompactText<Text>& text)
{
    if (text.isEmpty()) return; // empty texts allocate nothing
    // Looked up without a copy; only a text met for the first time gets a key of its own.
    const auto known = pool.constFind(borrowed(text));
    if (known == pool.cend())
        pool.insert(text.text(), text);
    else
        text = *known;
}

} // namespace

void TTextPool::Share(TCompactAnsi& text)
{
    shareIn(mAnsi, text);
}

void TTextPool::Share(TCompactWide& text)
{
    shareIn(mWide, text);
}
