#include "app/core/soundsave.h"

#include "app/core/quickpak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QList>

#include <algorithm>
#include <utility>
#include <atomic>

#ifdef Q_OS_WIN
#include <QSaveFile>
#include <io.h>
#include <windows.h>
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

StreamedFile::StreamedFile(QString path) : path_(std::move(path)) {}

StreamedFile::~StreamedFile() { cancel(); }

int StreamedFile::fail(int errorNumber)
{
    cancel();
    error_ = errorNumber;
    return errorNumber;
}

#ifdef Q_OS_WIN

int StreamedFile::open()
{
    cancel();
    error_ = fe::None;
    file_ = new QSaveFile(quickpak::localPath(path_));
    // Unbuffered: a buffered write that fails only when the file is closed is not seen
    // by commit(), which would then rename a cut file over the old one.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(fe::PathFileAccessError);
    return fe::None;
}

int StreamedFile::write(const QByteArray& bytes)
{
    if (!file_)
        return error_ ? error_ : fe::DeviceIoError;
    const qint64 room = injectedRoom.load();
    const QByteArray fits = room >= 0 ? bytes.left(room) : bytes;
    if (room >= 0)
        injectedRoom = room - fits.size();
    if (file_->write(fits) != fits.size() || fits.size() != bytes.size())
        return fail(fe::DiskFull);
    return fe::None;
}

int StreamedFile::commit()
{
    if (!file_)
        return error_ ? error_ : fe::DeviceIoError;
    const bool ok = file_->commit();
    delete file_;
    file_ = nullptr;
    return ok ? fe::None : fail(fe::DeviceIoError);
}

void StreamedFile::cancel()
{
    if (file_)
        file_->cancelWriting();
    delete file_;
    file_ = nullptr;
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

int StreamedFile::open()
{
    cancel();
    error_ = fe::None;
    written_ = handedToDisk_ = 0;
    const QString target = quickpak::localPath(path_);
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        return fail(fe::BadFileName);
    removeLeftovers(info);
    const QByteArray pattern = QFile::encodeName(info.absolutePath()) + '/' + tempPrefix(info) +
                               QByteArray(uniqueLength, 'X');
    // Locked before anyone may take it for a leftover; made again in the rare case a
    // cleaner removed it between its creation and the lock.
    for (int attempt = 0; attempt < 3 && fd_ < 0; ++attempt) {
        tempName_ = pattern;
        fd_ = ::mkstemp(tempName_.data());
        if (fd_ < 0) {
            const int err = errno;
            tempName_.clear();
            return fail(fileError(err));
        }
        struct stat mine {}, named {};
        if (::flock(fd_, LOCK_EX) != 0 || ::fstat(fd_, &mine) != 0 || ::stat(tempName_.constData(), &named) != 0 ||
            mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        tempName_.clear();
        return fail(fe::DeviceIoError);
    }
    // The new file gets the old one's permissions, or the usual ones for a new file.
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        ::fchmod(fd_, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    return fe::None;
}

int StreamedFile::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return error_ ? error_ : fe::DeviceIoError;
    if (!writeAll(fd_, bytes.constData(), bytes.size()))
        return fail(fileError(errno));
    written_ += bytes.size();
#ifdef Q_OS_LINUX
    // Start writing out what is there now, so the flush at the end has little left to
    // wait for (a long wait there would freeze the window of a large export).
    if (written_ - handedToDisk_ >= (8 << 20)) {
        ::sync_file_range(fd_, handedToDisk_, written_ - handedToDisk_, SYNC_FILE_RANGE_WRITE);
        handedToDisk_ = written_;
    }
#endif
    return fe::None;
}

int StreamedFile::commit()
{
    if (fd_ < 0)
        return error_ ? error_ : fe::DeviceIoError;
    const QString target = quickpak::localPath(path_);
    if (::fsync(fd_) != 0)
        return fail(fileError(errno));
    if (::rename(tempName_.constData(), QFile::encodeName(target).constData()) != 0)
        return fail(fileError(errno));
    tempName_.clear();
    // Closed only after the rename: until then the lock tells cleaners it is in use.
    // The content is on the disk already (fsync), so a failing close changes nothing.
    ::close(fd_);
    fd_ = -1;
    // The rename itself must reach the disk too.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return fe::None;
}

void StreamedFile::cancel()
{
    if (!tempName_.isEmpty())
        ::unlink(tempName_.constData());
    tempName_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

#endif

#ifdef Q_OS_WIN

int syncFile(const QString& path)
{
    QFile file(quickpak::localPath(path));
    if (!file.open(QIODevice::ReadWrite))
        return fe::PathFileAccessError;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return FlushFileBuffers(handle) ? fe::None : fe::DeviceIoError;
}

int syncFolder(const QString&)
{
    return fe::None;
}

#else

namespace {

int syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return fileError(errno);
    const int result = ::fsync(fd) == 0 ? fe::None : fileError(errno);
    ::close(fd);
    return result;
}

} // namespace

int syncFile(const QString& path)
{
    return syncPath(quickpak::localPath(path), O_RDONLY);
}

int syncFolder(const QString& directory)
{
    return syncPath(quickpak::localPath(directory), O_RDONLY | O_DIRECTORY);
}

#endif

int replaceFile(const QString& path, const QByteArray& content)
{
    StreamedFile file(path);
    if (const int error = file.open())
        return error;
    if (const int error = file.write(content))
        return error;
    return file.commit();
}

} // namespace vandrel::soundsave
