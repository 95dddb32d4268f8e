#pragma once
// The program's random generator, re-seeded from the clock where the program asks for it.
// Tests queue the numbers it is to give.

#include <QList>
#include <QtGlobal>

namespace Random {

void Randomize();
// A number from 0 up to, not including, range (0 when range <= 0).
qint32 Below(qint32 range);

// Tests: the next calls of Below answer these values (each taken modulo its range) first.
void queueForTests(const QList<qint32>& values);

} // namespace Random
