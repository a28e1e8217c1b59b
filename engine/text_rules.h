#pragma once
// Text rules shared by every book: trimming, pieces of 40,
// and the numbers and dates typed into and written by the forms.

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <optional>
#include <string>

namespace tolvern {

// Removes leading and trailing spaces (0x20) only; tabs and line breaks stay.
QString trimSpaces(const QString& text);
// Pieces 0 to (length div 40), each of at most 40 characters; a length that
// is a multiple of 40, zero included, ends with an empty piece.
QStringList piecesOf40(const QString& text);

// A number typed in the user's locale (also accepted: the C locale's form).
std::optional<double> parseLocaleNumber(const QLocale& locale, const QString& text);
// Up to 15 significant digits, no trailing zeros, no group separators, the
// locale's decimal separator; exponent form where plain digits cannot hold it.
QString generalNumber(const QLocale& locale, double value);
// Whole number between -32,768 and 32,767, a fraction rounded half to even;
// none for empty, non-numeric or out-of-range text.
std::optional<int> toWholeNumber16(const QLocale& locale, const QString& text);
// " mmm d yyyy": a blank, the abbreviated month, the day, the year.
QString dateStamp(const QLocale& locale, const QDate& date);

// Part numbers and bins sort as people read them: "P-9" before "P-10".
// Runs of digits compare by their value (leading zeros aside), other
// characters case-blind. Negative, zero or positive like QString::compare.
int naturalCompare(QStringView a, QStringView b);
// A key whose plain order (code unit by code unit) is naturalCompare's:
// computed once a row, it lets a sort compare keys instead of texts. Each
// character stands as its case-folded code unit; a run of digits as '0',
// then its length without leading zeros, then those digits. No other
// character folds to an ASCII digit, so a run falls where its first digit
// would against any other character.
std::u16string naturalSortKey(QStringView text);

}  // namespace tolvern
