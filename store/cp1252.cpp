#include "store/cp1252.h"

namespace tolvern::cp1252 {
namespace {

// Unicode of the bytes 0x80 to 0x9F; the undefined ones map to themselves.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char encodeOne(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

QString decode(const char* bytes, qsizetype n) {
    // Byte for byte as Latin-1 first, in plain loops the compiler turns into
    // wide instructions; then the bytes 0x80 to 0x9F, where there are any.
    QString out(n, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes);
    unsigned high = 0;
    for (qsizetype i = 0; i < n; ++i) {
        dst[i] = src[i];
        high |= unsigned(src[i] - 0x80u < 0x20u);
    }
    if (high) {
        for (qsizetype i = 0; i < n; ++i)
            if (src[i] - 0x80u < 0x20u) dst[i] = kHigh[src[i] - 0x80];
    }
    return out;
}

qsizetype encodeInto(QStringView text, char* out) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A surrogate pair is one character the code page cannot hold.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
            ++i;
        out[n++] = encodeOne(c);
    }
    return n;
}

QByteArray encode(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encodeInto(text, out.data()));
    return out;
}

}  // namespace tolvern::cp1252
