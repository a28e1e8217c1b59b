/*
 * Turns typed text into numbers, and numbers, dates and keys into text, keeping no state between
 * calls. toWholeNumber16 builds on parseLocaleNumber. naturalCompare and naturalSortKey are two
 * forms of one ordering, so a change to digit runs or case folding in one must be made in the
 * other.
 */
#include "engine/text_rules.h"

#include <algorithm>
#include <cmath>

namespace tolvern {

QString trimSpaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.mid(begin, end - begin);
}

QStringList piecesOf40(const QString& text) {
    QStringList pieces;
    // 85 characters give count 2 and pieces of 40, 40 and 5; 80 also give 2, and the mid at 80
    // adds the empty last piece.
    const qsizetype count = text.size() / 40;
    for (qsizetype i = 0; i <= count; ++i) pieces.append(text.mid(40 * i, 40));
    return pieces;
}

std::optional<double> parseLocaleNumber(const QLocale& locale, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    double v = locale.toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QString generalNumber(const QLocale& locale, double value) {
    if (value == 0) return QStringLiteral("0");  // also turns -0 into 0
    QString s = QString::number(value, 'g', 15);
    // QString::number speaks the C locale: swap in the user's separator.
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".")) s.replace(u'.', point);
    return s;
}

std::optional<int> toWholeNumber16(const QLocale& locale, const QString& text) {
    const auto v = parseLocaleNumber(locale, text);
    if (!v) return std::nullopt;
    const double r = std::nearbyint(*v);
    // Tested after rounding and still as a double, so the cast cannot overflow: 32767.4 passes as
    // 32767, while 32767.5 rounds to 32768 and is refused.
    if (r < -32768 || r > 32767) return std::nullopt;
    return static_cast<int>(r);
}

QString dateStamp(const QLocale& locale, const QDate& date) {
    return u' ' + locale.toString(date, QStringLiteral("MMM d yyyy"));
}

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

int naturalCompare(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const qsizetype i0 = i, j0 = j;
            while (i < a.size() && isAsciiDigit(a[i])) ++i;
            while (j < b.size() && isAsciiDigit(b[j])) ++j;
            QStringView x = a.mid(i0, i - i0), y = b.mid(j0, j - j0);
            while (x.size() > 1 && x[0] == u'0') x = x.mid(1);
            while (y.size() > 1 && y[0] == u'0') y = y.mid(1);
            // With leading zeros gone, the longer run is the larger number, so 10 follows 9
            // without a conversion that a long run could overflow. Equal runs go on to the next
            // character, so "P-07" and "P-7" compare equal.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y)) return c;
            continue;
        }
        const char16_t x = a[i].toCaseFolded().unicode(), y = b[j].toCaseFolded().unicode();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i, restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

std::u16string naturalSortKey(QStringView text) {
    std::u16string key;
    key.reserve(std::size_t(text.size()) + 2);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiDigit(text[i])) {
            key.push_back(text[i].toCaseFolded().unicode());
            ++i;
            continue;
        }
        qsizetype start = i;
        while (i < text.size() && isAsciiDigit(text[i])) ++i;
        while (i - start > 1 && text[start] == u'0') ++start;
        // "P-9" becomes p, -, '0', 1, '9' and "P-10" becomes p, -, '0', 2, '1', '0': the length
        // unit decides before any digit is compared.
        key.push_back(u'0');
        // A run longer than a code unit can count is cut there: no field
        // holds one.
        key.push_back(char16_t(std::min<qsizetype>(i - start, 0xFFFF)));
        for (qsizetype k = start; k < i; ++k) key.push_back(text[k].unicode());
    }
    return key;
}

}  // namespace tolvern
