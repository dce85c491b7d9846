#pragma once

#include <QList>
#include <QString>

namespace vandrel {

// Reader and writer of private-profile ("ini") files with the semantics of the
// platform's own routines:
// - section and key names are compared without regard to case and surrounding blanks;
// - a read returns the value with blanks around it removed and one pair of matching
//   quotes taken off, cut to bufferSize - 1 characters; the default when the file,
//   section or key is missing;
// - a write replaces an existing value in place, adds a new key after the last entry of
//   its section and a new section at the end of the file (after an empty line when the
//   file is not empty), and creates the file when it is missing;
// - every line a write does not touch is kept byte for byte; new lines end in CR LF.
// The file's bytes are Windows-1252. A write replaces the file soundly (soundsave): when it
// fails the old file stays as it was.
class PrivateProfile {
public:
    static constexpr int defaultBufferSize = 512;

    static QString getString(const QString& section, const QString& key,
                             const QString& defaultValue, const QString& fileName,
                             int bufferSize = defaultBufferSize);
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    // False when the file cannot be written (or the one there cannot be read).
    static bool writeString(const QString& section, const QString& key, const QString& value,
                            const QString& fileName);
    // Several keys in one write of the file: all of them or, on failure, none.
    static bool writeStrings(const QList<Entry>& entries, const QString& fileName);
    // Why the last write failed: a file error number (quickpak::ErrorMsg), 0 after success.
    static int lastWriteError();
};

} // namespace vandrel
