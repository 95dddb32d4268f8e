#include "data/unitTextPool.h"

namespace {

template <class Text>
void shareIn(QSet<Text>& pool, Text& text)
{
    if (text.isEmpty()) return; // empty texts allocate nothing
    const auto known = pool.constFind(text);
    if (known == pool.cend())
        pool.insert(text);
    else
        text = *known;
}

} // namespace

void TTextPool::Share(QByteArray& text)
{
    shareIn(mAnsi, text);
}

void TTextPool::Share(QString& text)
{
    shareIn(mWide, text);
}
