#pragma once
// A data file as a copy that only reads sees it while another copy writes it:
// never a half-written record. A record the writer's redo journal holds is
// read from the journal (the file may be half overwritten under it); while
// an import's undo note stands, its records do not count yet and the bytes
// it wrote over read as they were. Nothing beside the file is applied,
// moved or removed. A missing file reads as empty.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "store/batch_append.h"
#include "store/file_system.h"
#include "store/redo_journal.h"

namespace tolvern {

class FollowedFile : public File {
  public:
    FollowedFile(FileSystem& fs, const QString& path);

    qint64 readAt(qint64 offset, char* buffer, qint64 n) override;
    void writeAt(qint64, const char*, qint64) override { refuse(); }
    void append(const char*, qint64) override { refuse(); }
    qint64 size() override;
    void sync() override {}
    bool writable() const override { return false; }
    FileErrorKind notWritableKind() const override { return FileErrorKind::ReadOnly; }

  private:
    [[noreturn]] void refuse() const;
    struct Overlay {
        FileStamp journal, note;
        std::vector<JournalEntry> entries;
        std::optional<BatchAppend::Before> before;
    };
    // Reads the journal and the note again where either changed.
    void refreshOverlay();
    template <class Read>
    auto steady(Read&& read);

    FileSystem& fs_;
    QString path_, journalPath_, notePath_;
    std::unique_ptr<File> file_;  // none while the file does not exist
    Overlay overlay_;
};

}  // namespace tolvern
