#pragma once
// The entries of a list file as the Search and Print windows hold them: the
// file's bytes in one buffer, where each line starts, and the order the list
// shows them in. No entry is decoded until it is asked for, so a list of a
// million lines costs little more than its file, and a line of many megabytes
// is never copied.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tolvern {

class ListEntries {
  public:
    ListEntries() = default;
    // The lines of a list file's bytes (as loadListFile splits them), in file order.
    explicit ListEntries(QByteArray bytes);
    // Lines given as text, each stored in the code page.
    static ListEntries fromLines(const QStringList& lines);

    qsizetype size() const { return static_cast<qsizetype>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }

    // The entry shown at a row, as bytes in the code page.
    QByteArrayView bytesAt(qsizetype row) const { return line(rows_[std::size_t(row)]); }
    // Its whole text.
    QString textAt(qsizetype row) const;
    // Its text for the screen: at most `maxChars` characters, an ellipsis
    // after a text that was cut.
    QString shownTextAt(qsizetype row, qsizetype maxChars) const;
    // Every entry's text in the list's order (for tests and small lists).
    QStringList texts() const;

    // Puts the entries into the Search window's order: compareEntries'
    // order, equal entries in file order.
    void sortForSearch();
    // Takes one entry out of the list; the file's bytes stay as they are.
    void removeAt(qsizetype row);
    // The same entries in the same order over bytes of their own: each entry
    // as one line ending in CR LF, in the list's order, as the list file is
    // written again; its sourceBytes() are that file.
    ListEntries inListOrder() const;
    // The bytes the entries were made from.
    const QByteArray& sourceBytes() const { return bytes_; }
    // Whether every line of those bytes is still an entry (none removed).
    bool holdsEveryLine() const { return rows_.size() + 1 == starts_.size(); }

  private:
    // Line n of the file without its line end: CR LF, a lone CR, or none
    // after the last line.
    QByteArrayView line(std::uint32_t n) const {
        const char* p = bytes_.constData();
        const qint64 start = starts_[n];
        qint64 end = starts_[n + 1];
        if (end > start && p[end - 1] == '\r')
            --end;
        else if (end - 1 > start && p[end - 1] == '\n' && p[end - 2] == '\r')
            end -= 2;
        return QByteArrayView(p + start, end - start);
    }

    QByteArray bytes_;
    // Where each line starts, and one more: where a line after the last would.
    std::vector<qint64> starts_;
    // The lines in the list's order.
    std::vector<std::uint32_t> rows_;
};

}  // namespace tolvern
