#include "engine/text_rules.h"

#include <cmath>
#include <cstring>

#include "store/cp1252.h"

namespace tolvern {

QString trimSpaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return text.mid(begin, end - begin);
}

bool storedKeyEquals(const QString& stored, const QString& typedUpper) {
    return trimSpaces(stored).toUpper() == typedUpper;
}

bool storedKeyEquals(const char* member, qsizetype width, const QString& typedUpper) {
    const void* zero = std::memchr(member, 0, static_cast<size_t>(width));
    qsizetype end = zero ? static_cast<const char*>(zero) - member : width;
    qsizetype begin = 0;
    while (begin < end && member[begin] == ' ') ++begin;
    while (end > begin && member[end - 1] == ' ') --end;
    const char* key = member + begin;
    const qsizetype n = end - begin;
    // Plain ASCII: upper case keeps the length and changes only a to z.
    // Anything else takes the rule's own road through the decoded text.
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(key[i]) >= 0x80)
            return storedKeyEquals(cp1252::decode(key, n), typedUpper);
    if (n != typedUpper.size()) return false;
    const QChar* typed = typedUpper.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = key[i];
        const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (typed[i].unicode() != static_cast<char16_t>(upper)) return false;
    }
    return true;
}

QStringList piecesOf40(const QString& text) {
    QStringList pieces;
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

}  // namespace tolvern
