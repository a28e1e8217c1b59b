#pragma once
// Reading the free texts of a repair record: the date it was entered and its
// down time. People type these however they like, so each reader takes the
// usual forms and says plainly when a text is not one of them.

#include <QDate>
#include <QLocale>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

namespace tolvern {

// Reads dates in the form the date picture writes (" Mar 5 2024", the month
// named in the user's locale or in English, with or without a comma, day and
// month either way round: "5 March 2024") and in the numeric forms of the
// locale ("3/5/2024" where the month comes first, "5.3.2024" where the day
// does, and "2024-03-05" everywhere). Two-digit years are 2000 to 2069 and
// 1970 to 1999. Where the locale's order gives no date but the other order
// does ("25/3/2024" in a month-first locale), that one is taken.
class DateReader {
  public:
    explicit DateReader(const QLocale& locale);
    std::optional<QDate> read(QStringView text) const;

  private:
    enum class Order { MonthFirst, DayFirst, YearFirst };
    Order order_ = Order::MonthFirst;
    // Lower-case month names of the locale and of English, long and short, by month.
    std::array<std::vector<QString>, 12> months_;
    int monthOf(QStringView word) const;
};

// Down time in hours: a number of hours ("2.5", "2,5" where the comma is the
// locale's decimal mark), with units ("2 h", "2 hours 15 min", "90 min",
// "1 day", "1d 4h", "2 hrs and 30 mins"), or hours and minutes ("1:30",
// "1:30:00"). None for an empty, negative or other text.
std::optional<double> readDownHours(QStringView text, const QLocale& locale);

// The time of day as hours from midnight: "8:00", "08:30", "14:30", "8 am",
// "2:15 PM", "0830", "12 noon". None for other texts.
std::optional<double> readClockTime(QStringView text);

// The hours from a start to a finish time of day; a finish before the start
// ran past midnight. None where either cannot be read.
std::optional<double> readTimeSpan(QStringView started, QStringView finished);

}  // namespace tolvern
