#include "platform/platformRandom.h"

#include "platform/platformDateTime.h"

#include <QDateTime>

#include <mutex>
#include <random>

namespace {

std::mutex generatorLock;
std::mt19937 generator{static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch())};
QList<qint32> queued;

} // namespace

namespace Random {

void Randomize()
{
    std::lock_guard guard(generatorLock);
    // The generator's own state goes into the new seed: two calls within one millisecond would
    // otherwise start the same sequence, and records made in a burst would share their keys.
    generator.seed(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch() ^
                                                           (Clock::TickCount() << 16)) ^
                   generator());
}

qint32 Below(qint32 range)
{
    if (range <= 0)
        return 0;
    std::lock_guard guard(generatorLock);
    if (!queued.isEmpty())
        return static_cast<qint32>(static_cast<quint32>(queued.takeFirst()) % static_cast<quint32>(range));
    return std::uniform_int_distribution<qint32>(0, range - 1)(generator);
}

void queueForTests(const QList<qint32>& values)
{
    std::lock_guard guard(generatorLock);
    queued = values;
}

} // namespace Random
