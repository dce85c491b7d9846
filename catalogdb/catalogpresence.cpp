#include "catalogdb/catalogpresence.h"

#include "app/core/quickpak.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vandrel {

namespace {

QString normalised(const QString& directory) { return QDir::cleanPath(QFileInfo(quickpak::localPath(directory)).absoluteFilePath()); }

} // namespace

CatalogPresence::~CatalogPresence() { closeFile(); }

CatalogPresence& CatalogPresence::program()
{
    static CatalogPresence presence;
    return presence;
}

bool CatalogPresence::holds(const QString& directory) const
{
    return announced_ && directory_ == normalised(directory);
}

void CatalogPresence::closeFile()
{
#ifdef _WIN32
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
#else
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
#endif
    announced_ = claimed_ = false;
    directory_.clear();
}

void CatalogPresence::withdraw() { closeFile(); }

bool CatalogPresence::openFile(const QString& directory)
{
    const QString path = directory + QLatin1Char('/') + CatalogPresence::lockFileName;
#ifdef _WIN32
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    directory_ = directory;
    return true;
#else
    const QByteArray name = QFile::encodeName(path);
    // Read and write for everyone the folder's users allow: other users of a shared folder
    // take their locks on the same file.
    int f = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (f < 0)
        f = ::open(name.constData(), O_RDONLY | O_CLOEXEC); // shared locks only
    if (f < 0)
        return false;
    fd_ = f;
    directory_ = directory;
    return true;
#endif
}

bool CatalogPresence::lock(bool exclusive)
{
#ifdef _WIN32
    // No conversion between the kinds: the old lock goes first. A failed exclusive lock
    // takes the shared one back.
    HANDLE h = static_cast<HANDLE>(handle_);
    OVERLAPPED ov{};
    UnlockFileEx(h, 0, 1, 0, &ov);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &ov))
        return true;
    if (exclusive && announced_) {
        OVERLAPPED again{};
        LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &again);
    }
    return false;
#else
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
#ifdef F_OFD_SETLK
    // Locks of the open file, not of the process: two presences in one process (the
    // tests' second copy) see each other, and closing another descriptor of the same
    // file drops nothing. A failed conversion keeps the lock held before.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return ::fcntl(fd_, F_SETLK, &fl) == 0;
#endif
}

bool CatalogPresence::announce(const QString& directory)
{
    const QString dir = normalised(directory);
    if (announced_ && directory_ == dir)
        return true;
    closeFile();
    if (!openFile(dir))
        return false;
    if (!lock(false)) {
        closeFile();
        return false;
    }
    announced_ = true;
    return true;
}

CatalogPresence::Claim CatalogPresence::claimAlone(const QString& directory)
{
    const QString dir = normalised(directory);
    if (!(announced_ && directory_ == dir)) {
        closeFile();
        if (!openFile(dir))
            return Claim::Unknown;
    }
    if (lock(true)) {
        claimed_ = true;
        return Claim::Alone;
    }
#ifndef _WIN32
    const bool unknown = errno == EBADF; // opened read-only: cannot ask
#else
    const bool unknown = false;
#endif
    if (!announced_)
        closeFile();
    return unknown ? Claim::Unknown : Claim::OthersPresent;
}

void CatalogPresence::endClaim()
{
    if (!claimed_)
        return;
    claimed_ = false;
    if (announced_)
        lock(false);
    else
        closeFile();
}

} // namespace vandrel
