#pragma once
// Windows-1252, the 8-bit code page of every data and list file. A table of
// our own keeps it fast and independent of the ICU build. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) decode to the C1
// controls of the same value, so foreign bytes survive a round trip.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tolvern::cp1252 {

QString decode(const char* bytes, qsizetype n);
inline QString decode(const QByteArray& bytes) {
    return decode(bytes.constData(), bytes.size());
}
// Characters the code page cannot hold become '?'.
QByteArray encode(const QString& text);
// The same into out, which has room for text.size() bytes; returns how many
// were written (a surrogate pair is one '?').
qsizetype encodeInto(QStringView text, char* out);

}  // namespace tolvern::cp1252
