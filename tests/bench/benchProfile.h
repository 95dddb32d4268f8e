#pragma once
// The data folder of a long-time user, shared by the benchmarks: 10,000 persons with birthdays
// all over the year, groups, some chosen holidays and private dates; 10,000 reminders of every
// kind, none due at kBenchNow.

#include "platform/platformDateTime.h"

#include <QString>

inline constexpr int kBenchPersons = 10000;
inline constexpr int kBenchReminders = 10000;
inline const TDateTime kBenchNow = DateTime::EncodeDate(2026, 12, 12) + 0.5;

// Writes people.dat and reminders.dat (with their checksum and backup files) into folder; other
// counts than the usual ones for the start at 1,000 or 50,000 records.
void WriteBenchProfile(const QString& folder, int persons = kBenchPersons, int reminders = kBenchReminders);
