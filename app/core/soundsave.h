#pragma once

#include <QByteArray>
#include <QString>

namespace vandrel::soundsave {

// Writes content as the file at path: into a new file beside it, flushed to the disk,
// then renamed over the old one in one step. A failure (disk full, no access, medium
// gone) leaves the old file as it was and removes the new one. Leftovers of saves that
// died half way (no writer holds them any more) are removed first.
// 0 or a file error number of the quickpak layer (quickpak::ErrorMsg tells it in Dutch).
int replaceFile(const QString& path, const QByteArray& content);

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
