#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

namespace vandrel::soundsave {

// Writes content as the file at path: into a new file beside it, flushed to the disk,
// then renamed over the old one in one step. A failure (disk full, no access, medium
// gone) leaves the old file as it was and removes the new one. Leftovers of saves that
// died half way (no writer holds them any more) are removed first.
// 0 or a file error number of the quickpak layer (quickpak::ErrorMsg tells it in Dutch).
int replaceFile(const QString& path, const QByteArray& content);

// The same sound save for content written in pieces, too large to hold at once (an
// export of the whole catalog): open, write as often as needed, commit. Until commit the
// old file is untouched; a failed step, cancel() or destruction without commit removes
// the new file. Each step returns 0 or a file error number; after a failure the file
// takes no more writes and error() keeps the number.
class StreamedFile {
public:
    explicit StreamedFile(QString path);
    ~StreamedFile();
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    int open();
    int write(const QByteArray& bytes);
    int commit();
    void cancel();
    int error() const { return error_; }

private:
    int fail(int errorNumber);
    QString path_;
    int error_ = 0;
#ifdef Q_OS_WIN
    QSaveFile* file_ = nullptr;
#else
    QByteArray tempName_;
    int fd_ = -1;
    qint64 written_ = 0, handedToDisk_ = 0;
#endif
};

// The sound save's own steps, for files another writer made (an unpacked archive, a
// file a transfer program received) before they are renamed into place: syncFile puts
// the file's content on the disk, syncFolder the folder's entries (the renames into and
// out of it). Each returns 0 or a file error number. On Windows a folder needs no sync
// (its entries are journalled with the rename) and syncFolder returns 0.
int syncFile(const QString& path);
int syncFolder(const QString& directory);

// "Fout tijdens opslaan <path>: <reason>", the message every failed save shows.
QString failureMessage(const QString& path, int errorNumber);

// Tests only: while one lives, every write of replaceFile stops with "disk full" after
// the given number of bytes, as a real full disk does.
class ScopedDiskFull {
public:
    explicit ScopedDiskFull(qint64 bytesThatFit = 0);
    ~ScopedDiskFull();
    ScopedDiskFull(const ScopedDiskFull&) = delete;
    ScopedDiskFull& operator=(const ScopedDiskFull&) = delete;
};

} // namespace vandrel::soundsave
