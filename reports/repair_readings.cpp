/*
 * Turns typed dates, down times and clock times into values, or none where the text fits no known
 * form. A small tokeniser cuts the text into numbers, words and marks, and the readers judge the
 * sequence of those tokens. DateReader takes the field order and month names of a locale once, in
 * its constructor, and read() relies on both. The two hour readers share clockParts(), and
 * readTimeSpan() builds on readClockTime(). Tokens are views into the caller's text, so it has to
 * live through the call.
 */
#include "reports/repair_readings.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace tolvern {
namespace {

struct Token {
    enum Kind { Number, Word, Mark } kind = Mark;
    QStringView text;
    double value = 0;  // of a number
    // "05" counts 2 and "2024" counts 4, which tells a year from a day and "1:05" from "1:5".
    // Decimals are not counted: "2.5" counts 1.
    int digits = 0;    // of a number's whole part
};

// A few tokens without a heap allocation: the readers run once a record on
// books of a hundred thousand. A text with more than fit is no date or time.
class Tokens {
  public:
    void push_back(const Token& t) {
        if (n_ < items_.size())
            items_[n_++] = t;
        else
            overflow_ = true;
    }
    // Reports 0 after an overflow, so begin() and end() enclose nothing and the readers see an
    // empty text, which they refuse.
    std::size_t size() const { return overflow_ ? 0 : n_; }
    bool empty() const { return size() == 0; }
    const Token& operator[](std::size_t i) const { return items_[i]; }
    const Token* begin() const { return items_.data(); }
    const Token* end() const { return items_.data() + size(); }

  private:
    std::array<Token, 24> items_{};
    std::size_t n_ = 0;
    bool overflow_ = false;
};

// Numbers (digits, a decimal part after `decimal` where given), words
// (letters) and single marks; blanks only part them.
Tokens tokensOf(QStringView text, QChar decimal = QChar()) {
    Tokens tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit()) {
            const qsizetype start = i;
            double value = 0;
            while (i < n && text[i].isDigit()) value = value * 10 + text[i++].digitValue();
            const int digits = int(i - start);
            // The mark joins the number only with a digit right after it: with a dot as `decimal`,
            // "2.5" is one number, while "5." is 5 and a mark. A null `decimal` leaves "8.30" as
            // 8, a mark and 30.
            if (!decimal.isNull() && i + 1 < n && text[i] == decimal && text[i + 1].isDigit()) {
                double scale = 0.1;
                for (++i; i < n && text[i].isDigit(); ++i, scale /= 10)
                    value += scale * text[i].digitValue();
            }
            tokens.push_back({Token::Number, text.sliced(start, i - start), value, digits});
        } else if (c.isLetter()) {
            const qsizetype start = i;
            while (i < n && text[i].isLetter()) ++i;
            tokens.push_back({Token::Word, text.sliced(start, i - start)});
        } else {
            tokens.push_back({Token::Mark, text.sliced(i, 1)});
            ++i;
        }
    }
    return tokens;
}

bool isOneOf(QStringView word, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (word.compare(QLatin1StringView(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Goes by the digits typed: "69" gives 2069 and "70" gives 1970, while a year of three digits
// gives 0, which dateOf() refuses.
int fullYear(const Token& t) {
    const int y = int(t.value);
    if (t.digits <= 2) return y < 70 ? 2000 + y : 1900 + y;
    return t.digits == 4 ? y : 0;
}

std::optional<QDate> dateOf(int year, int month, int day) {
    if (year < 1000 || month < 1 || month > 12) return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid()) return std::nullopt;
    return d;
}

// Hours in one unit word; 0 for a word that is no unit.
double unitHours(QStringView word) {
    if (isOneOf(word, {"h", "hr", "hrs", "hour", "hours", "std", "stunden", "heures"})) return 1;
    if (isOneOf(word, {"m", "min", "mins", "minute", "minutes", "minuten"})) return 1.0 / 60;
    if (isOneOf(word, {"d", "day", "days", "tag", "tage", "jour", "jours"})) return 24;
    if (isOneOf(word, {"s", "sec", "secs", "second", "seconds"})) return 1.0 / 3600;
    if (isOneOf(word, {"w", "wk", "wks", "week", "weeks"})) return 168;
    return 0;
}

// "h:mm" or "h:mm:ss" alone, with either mark between; none otherwise.
std::optional<double> clockParts(const Tokens& t, std::size_t from, std::size_t to,
                                 std::initializer_list<char16_t> marks) {
    const std::size_t n = to - from;
    if (n != 3 && n != 5) return std::nullopt;
    auto isMark = [&](const Token& k) {
        if (k.kind != Token::Mark) return false;
        for (char16_t m : marks)
            if (k.text[0] == m) return true;
        return false;
    };
    // Numbers stand at even places, marks at odd ones. Numbers after the first need two digits, so
    // "1:05" passes and "1:5" does not; the first may be longer, as in a down time of "100:30".
    for (std::size_t i = from; i < to; ++i) {
        const bool wantNumber = (i - from) % 2 == 0;
        if (wantNumber ? t[i].kind != Token::Number || (i > from && t[i].digits != 2)
                       : !isMark(t[i]))
            return std::nullopt;
    }
    const double minutes = t[from + 2].value, seconds = n == 5 ? t[from + 4].value : 0;
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    return t[from].value + minutes / 60 + seconds / 3600;
}

}  // namespace

DateReader::DateReader(const QLocale& locale) {
    // Lower case because Qt writes the month as M. "dd.MM.yy" is day first and "yyyy-MM-dd" year
    // first; "M/d/yy" meets neither test and stays month first.
    const QString format = locale.dateFormat(QLocale::ShortFormat).toLower();
    const qsizetype d = format.indexOf(u'd'), m = format.indexOf(u'm'), y = format.indexOf(u'y');
    if (y >= 0 && y < m && y < d)
        order_ = Order::YearFirst;
    else if (d >= 0 && d < m)
        order_ = Order::DayFirst;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (int month = 1; month <= 12; ++month) {
        auto& names = months_[std::size_t(month - 1)];
        for (const QLocale* l : {&locale, &english})
            for (const auto form : {QLocale::LongFormat, QLocale::ShortFormat}) {
                for (const QString& raw :
                     {l->monthName(month, form), l->standaloneMonthName(month, form)}) {
                    // Trailing dots come off because tokensOf() ends a word at a dot: "janv." has
                    // to be kept as "janv" to match.
                    QString name = raw.toLower();
                    while (name.endsWith(u'.')) name.chop(1);
                    if (!name.isEmpty() &&
                        std::find(names.begin(), names.end(), name) == names.end())
                        names.push_back(name);
                }
            }
        // "Sept", which English writers use beside "Sep".
        if (month == 9) names.push_back(QStringLiteral("sept"));
    }
}

int DateReader::monthOf(QStringView word) const {
    for (std::size_t m = 0; m < months_.size(); ++m)
        for (const QString& name : months_[m])
            if (word.compare(name, Qt::CaseInsensitive) == 0) return int(m) + 1;
    return 0;
}

std::optional<QDate> DateReader::read(QStringView text) const {
    // The parts that carry the date: numbers and month names; weekday names,
    // ordinal endings ("5th") and marks between are passed over.
    Tokens parts;
    int month = 0;
    std::size_t monthAt = 0;
    for (const Token& t : tokensOf(text)) {
        if (t.kind == Token::Mark) {
            // A mark outside these four makes the text no date, so "5/3/2024 8:00" is refused at
            // the colon.
            if (!QStringView(u"/-.,").contains(t.text[0])) return std::nullopt;
            continue;
        }
        if (t.kind == Token::Word) {
            // The first month name is the month; a second one has to pass the word list below or
            // the text is refused.
            if (const int m = monthOf(t.text); m && !month) {
                month = m;
                monthAt = parts.size();
                parts.push_back(t);
                continue;
            }
            if (isOneOf(t.text, {"st",       "nd",     "rd",       "th",     "of",      "mon",
                                 "tue",      "tues",   "wed",      "thu",    "thur",    "thurs",
                                 "fri",      "sat",    "sun",      "monday", "tuesday", "wednesday",
                                 "thursday", "friday", "saturday", "sunday"}))
                continue;
            return std::nullopt;
        }
        parts.push_back(t);
    }
    if (parts.size() != 3) return std::nullopt;
    if (month) {
        // "Mar 5 2024", "5 Mar 2024", "2024 Mar 5"
        Tokens numbers;
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (i != monthAt) numbers.push_back(parts[i]);
        // Four digits in the first number make it the year. Otherwise it is the day and the second
        // number the year: "Mar 5 24" is 5 March 2024.
        if (numbers[0].digits == 4) return dateOf(numbers[0].value, month, int(numbers[1].value));
        // With the month last and no four-digit year in front, as in "24 5 Mar", nothing shows
        // which number is the year.
        if (monthAt == 2) return std::nullopt;
        return dateOf(fullYear(numbers[1]), month, int(numbers[0].value));
    }
    const Token &a = parts[0], &b = parts[1], &c = parts[2];
    if (a.digits == 4) return dateOf(int(a.value), int(b.value), int(c.value));
    // "24-03-05" gives 5 March 2024. A year-first locale gets no second try in another order.
    if (order_ == Order::YearFirst) return dateOf(fullYear(a), int(b.value), int(c.value));
    const int year = fullYear(c);
    const int first = int(a.value), second = int(b.value);
    const bool monthFirst = order_ == Order::MonthFirst;
    // The second order can succeed only where the first number is over 12: if both numbers could
    // be months, the locale's order already gave a date. So "4/5/2024" follows the locale, and
    // "13/2/2024" is 13 February in both orders.
    if (auto d = monthFirst ? dateOf(year, first, second) : dateOf(year, second, first)) return d;
    return monthFirst ? dateOf(year, second, first) : dateOf(year, first, second);
}

std::optional<double> readDownHours(QStringView text, const QLocale& locale) {
    const QChar comma = locale.decimalPoint() == u"," ? QChar(u',') : QChar();
    Tokens tokens = tokensOf(text, u'.');
    if (!comma.isNull()) {
        // "2,5": the locale's decimal mark; "2.5" is read as well.
        Tokens withComma = tokensOf(text, comma);
        bool usesComma = false;
        for (const Token& t : withComma)
            usesComma |= t.kind == Token::Number && t.text.contains(comma);
        // Once a decimal comma is found the dot is a plain mark again, so "1.234,5" is refused at
        // the dot instead of being misread.
        if (usesComma) tokens = withComma;
    }
    if (tokens.empty()) return std::nullopt;
    if (const auto clock = clockParts(tokens, 0, tokens.size(), {u':'})) return clock;
    double hours = 0;
    // A bare number after hours named as such is minutes ("2 h 15").
    bool afterNamedHours = false;
    bool any = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Word && isOneOf(t.text, {"and", "und", "et"})) continue;
        // A comma here just parts two amounts, as in "2 h, 15 min". A minus sign is refused by the
        // next line, so no negative time comes through.
        if (t.kind == Token::Mark && t.text[0] == u',') continue;
        if (t.kind != Token::Number) return std::nullopt;
        double unit = 0;
        bool named = false;
        if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::Word) {
            unit = unitHours(tokens[i + 1].text);
            if (unit == 0) return std::nullopt;
            named = true;
            ++i;
        } else if (!any) {
            unit = 1;
        } else if (afterNamedHours) {
            unit = 1.0 / 60;
        } else {
            return std::nullopt;
        }
        // "1d 4h" adds 1 x 24 and 4 x 1 to 28; "2 h 15" adds 2 and 15/60 to 2.25.
        hours += t.value * unit;
        // Holds for the next amount alone: the 30 of "2 h 15 30" is refused, and so is the 4 of "1
        // day 4".
        afterNamedHours = named && unit == 1;
        any = true;
    }
    // A text of nothing but commas or "and" has no amount, and a run of digits too long for a
    // double ends as infinity.
    if (!any || !std::isfinite(hours)) return std::nullopt;
    return hours;
}

std::optional<double> readClockTime(QStringView text) {
    const Tokens all = tokensOf(text);
    // "a.m." and "p.m." as "am" and "pm".
    Tokens tokens;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Token& t = all[i];
        // Drops a dot right behind a word, so "8 p.m." becomes 8, p, m, while the dot of "8.30"
        // stays for clockParts().
        if (t.kind == Token::Mark && t.text[0] == u'.' && i > 0 && all[i - 1].kind == Token::Word)
            continue;
        tokens.push_back(t);
    }
    int half = 0;  // 1 am, 2 pm
    std::size_t end = tokens.size();
    if (end >= 1 && tokens[end - 1].kind == Token::Word) {
        const QStringView w = tokens[end - 1].text;
        if (isOneOf(w, {"am", "a"})) {
            half = 1;
        } else if (isOneOf(w, {"pm", "p"})) {
            half = 2;
        } else if (isOneOf(w, {"noon"})) {
            if (end == 1) return 12.0;
            // 3 is noon and 4 midnight; they go with 12 alone and are checked apart from am and
            // pm.
            half = 3;
        } else if (isOneOf(w, {"midnight"})) {
            if (end == 1) return 0.0;
            half = 4;
        } else if (end >= 2 && isOneOf(w, {"m"}) && tokens[end - 2].kind == Token::Word &&
                   isOneOf(tokens[end - 2].text, {"a", "p"})) {
            half = isOneOf(tokens[end - 2].text, {"a"}) ? 1 : 2;
            --end;
        } else {
            return std::nullopt;
        }
        --end;
    }
    std::optional<double> hours;
    if (end == 1 && tokens[0].kind == Token::Number) {
        const Token& t = tokens[0];
        // "0830" splits into 8 and 30 and gives 8.5. Followed by am or pm, four digits are
        // refused.
        if (t.digits == 4 && !half) {
            const int hh = int(t.value) / 100, mm = int(t.value) % 100;
            if (mm < 60) hours = hh + mm / 60.0;
        } else if (t.digits <= 2 && (half || t.value <= 24)) {
            hours = t.value;
        }
    } else {
        hours = clockParts(tokens, 0, end, {u':', u'.'});
    }
    // 24 itself passes, so "24:00" is the end of a day, while "24:30" is refused.
    if (!hours || *hours > 24) return std::nullopt;
    if (half == 3 || half == 4) {
        if (*hours != 12) return std::nullopt;
        return half == 3 ? 12.0 : 0.0;
    }
    if (half) {
        if (*hours < 1 || *hours >= 13) return std::nullopt;
        // 12 counts as 0 on a 12-hour clock: "12:30 am" gives 0.5, and "12:30 pm" gives 0.5 + 12 =
        // 12.5.
        if (*hours >= 12) *hours -= 12;
        if (half == 2) *hours += 12;
    }
    return hours;
}

std::optional<double> readTimeSpan(QStringView started, QStringView finished) {
    const auto from = readClockTime(started), to = readClockTime(finished);
    if (!from || !to) return std::nullopt;
    // "22:00" to "6:30" is 6.5 + 24 - 22 = 8.5 hours. Equal times give 0, not a full day.
    return *to >= *from ? *to - *from : *to + 24 - *from;
}

}  // namespace tolvern
