#include "app/core/soundsave.h"

#include "app/core/quickpak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QList>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vandrel::soundsave {

namespace fe = quickpak::fileerror;

namespace {

// Bytes a write may still put on the "disk" under ScopedDiskFull; -1 without one.
std::atomic<qint64> injectedRoom{-1};

} // namespace

ScopedDiskFull::ScopedDiskFull(qint64 bytesThatFit)
{
    injectedRoom = std::max<qint64>(bytesThatFit, 0);
}

ScopedDiskFull::~ScopedDiskFull()
{
    injectedRoom = -1;
}

QString failureMessage(const QString& path, int errorNumber)
{
    return QStringLiteral("Fout tijdens opslaan ") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
           quickpak::ErrorMsg(errorNumber);
}

#ifdef Q_OS_WIN

int replaceFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(quickpak::localPath(path));
    // Unbuffered: a buffered write that fails only when the file is closed is not seen
    // by commit(), which would then rename a cut file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fe::PathFileAccessError;
    const qint64 room = injectedRoom.load();
    const QByteArray fits = room >= 0 ? content.left(room) : content;
    if (file.write(fits) != fits.size() || fits.size() != content.size()) {
        file.cancelWriting();
        return fe::DiskFull;
    }
    return file.commit() ? fe::None : fe::DeviceIoError;
}

#else

namespace {

int fileError(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return fe::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return fe::PathFileAccessError;
    case ENOENT:
    case ENOTDIR:
        return fe::PathNotFound;
    case ENAMETOOLONG:
        return fe::BadFileName;
    case EMFILE:
    case ENFILE:
        return fe::TooManyFiles;
    case ENXIO:
    case ENODEV:
        return fe::DeviceUnavailable;
    default:
        return fe::DeviceIoError;
    }
}

constexpr int uniqueLength = 6; // the XXXXXX of mkstemp

QByteArray tempPrefix(const QFileInfo& target)
{
    return QFile::encodeName(QLatin1Char('.') + target.fileName() + QLatin1Char('.'));
}

// A new file beside the old one is ".<name>.XXXXXX", locked for as long as its save
// runs. One that nobody holds locked is what a save that died left behind.
void removeLeftovers(const QFileInfo& target)
{
    const QByteArray dirName = QFile::encodeName(target.absolutePath());
    const QByteArray prefix = tempPrefix(target);
    DIR* dir = ::opendir(dirName.constData());
    if (!dir)
        return;
    QList<QByteArray> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + uniqueLength && name.startsWith(prefix))
            found << dirName + '/' + name;
    }
    ::closedir(dir);
    for (const QByteArray& path : found) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Writes all of data, stopping early under ScopedDiskFull as a full disk would.
bool writeAll(int fd, const char* data, qsizetype left)
{
    while (left > 0) {
        qsizetype chunk = left;
        const qint64 room = injectedRoom.load();
        if (room >= 0) {
            if (room == 0) {
                errno = ENOSPC;
                return false;
            }
            chunk = std::min<qsizetype>(chunk, room);
            injectedRoom = room - chunk;
        }
        const ssize_t n = ::write(fd, data, size_t(chunk));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

int replaceFile(const QString& path, const QByteArray& content)
{
    const QString target = quickpak::localPath(path);
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        return fe::BadFileName;
    removeLeftovers(info);
    const QByteArray finalName = QFile::encodeName(target);
    const QByteArray pattern = QFile::encodeName(info.absolutePath()) + '/' + tempPrefix(info) +
                               QByteArray(uniqueLength, 'X');
    QByteArray tempName;
    int fd = -1;
    // Locked before anyone may take it for a leftover; made again in the rare case a
    // cleaner removed it between its creation and the lock.
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        tempName = pattern;
        fd = ::mkstemp(tempName.data());
        if (fd < 0)
            return fileError(errno);
        struct stat mine {}, named {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 || ::stat(tempName.constData(), &named) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return fe::DeviceIoError;
    const auto fail = [&](int err) {
        ::unlink(tempName.constData());
        ::close(fd);
        return fileError(err);
    };
    // The new file gets the old one's permissions, or the usual ones for a new file.
    struct stat old {};
    if (::stat(finalName.constData(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (!writeAll(fd, content.constData(), content.size()))
        return fail(errno);
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::rename(tempName.constData(), finalName.constData()) != 0)
        return fail(errno);
    // Closed only after the rename: until then the lock tells cleaners it is in use.
    // The content is on the disk already (fsync), so a failing close changes nothing.
    ::close(fd);
    // The rename itself must reach the disk too.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return fe::None;
}

#endif

} // namespace vandrel::soundsave
