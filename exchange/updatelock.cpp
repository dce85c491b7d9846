/*
 * Takes and releases the exclusive file-system lock on the lock file in a folder. tryLock opens
 * the file, creating it if needed, tries a non-blocking lock (byte 0 on Windows, offset 0 to the
 * end elsewhere) and keeps the open handle; unlock gives the lock up by closing that handle. Each
 * tryLock first drops whatever the object already holds, so one object holds at most one folder,
 * and the destructor unlocks as well.
 */
#include "exchange/updatelock.h"

#include "app/core/helpers.h"
#include "app/core/quickpak.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vandrel {

UpdateLock::~UpdateLock() { unlock(); }

QString UpdateLock::busyMessage(const QString& directory)
{
    return QStringLiteral("Een ander exemplaar van het programma werkt de catalogus in \"%1\" al bij. Er is niets "
                          "gewijzigd; wacht tot die update klaar is en probeer het daarna opnieuw.")
        .arg(QDir::toNativeSeparators(directory));
}

UpdateLock::Result UpdateLock::tryLock(const QString& directory)
{
    // Dropping an earlier lock first means a failed attempt leaves the object holding nothing at
    // all, not the previous folder.
    unlock();
    // The lock file's path is the folder with a trailing separator, followed by fileName.
    const QString path = quickpak::localPath(AddBackslash(QDir::toNativeSeparators(directory))) + fileName;
#ifdef _WIN32
    // OPEN_ALWAYS creates the file when it is absent. The wide share flags let every copy open the
    // same file, so a copy finds out about a rival at LockFileEx, not at the open.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Result::Unavailable;
    OVERLAPPED ov{};
    // LOCKFILE_FAIL_IMMEDIATELY returns at once instead of waiting, and any failure here is
    // reported as HeldByAnother.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        CloseHandle(h);
        return Result::HeldByAnother;
    }
    handle_ = h;
#else
    // O_CLOEXEC keeps processes started later from inheriting the descriptor, and with it the
    // lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return Result::Unavailable;
    // Zeroed l_start and l_len cover the file from offset 0 to its end, whatever its size.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int result = -1;
#ifdef F_OFD_SETLK
    result = ::fcntl(fd, F_OFD_SETLK, &fl);
    // EINVAL means the kernel does not know F_OFD_SETLK, so the classic process lock is tried
    // instead.
    if (result != 0 && errno == EINVAL)
#endif
        result = ::fcntl(fd, F_SETLK, &fl);
    if (result != 0) {
        const int err = errno;
        ::close(fd);
        // EACCES and EAGAIN are how fcntl reports a conflicting lock; any other errno counts as
        // Unavailable.
        return err == EACCES || err == EAGAIN ? Result::HeldByAnother : Result::Unavailable;
    }
    fd_ = fd;
#endif
    held_ = true;
    return Result::Taken;
}

void UpdateLock::unlock()
{
#ifdef _WIN32
    if (handle_) {
        OVERLAPPED ov{};
        UnlockFileEx(static_cast<HANDLE>(handle_), 0, 1, 0, &ov);
        CloseHandle(static_cast<HANDLE>(handle_));
        handle_ = nullptr;
    }
#else
    if (fd_ >= 0)
        ::close(fd_); // closing drops the lock
    fd_ = -1;
#endif
    held_ = false;
}

} // namespace vandrel
