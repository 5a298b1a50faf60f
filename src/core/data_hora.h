#pragma once
// Local date-times built many times over (a date column of every fetched row, a date field
// of every line read): building a local QDateTime asks the C library for the zone offset,
// which re-reads the time zone each time. A date and time already built is reused.

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kt {

// The same value as QDateTime(data, hora) in local time.
QDateTime DataHoraLocal(const QDate& data, const QTime& hora = QTime(0, 0));

} // namespace kt

// True when the two clocks are more than 3 hours apart (exactly 3 hours is accepted).
bool RelogiosDivergem(const QDateTime& servidor, const QDateTime& local);
