#pragma once

#include <QString>

namespace vandrel {

// One catalog update at a time per program folder: the download, unpacking, swap and
// import of an update hold the exclusive lock on "VDCDINFO.LCK" in the download folder
// for as long as they run. A second copy of the program that finds it held changes
// nothing in that folder.
//
// The lock is the file system's, as the catalog's own lock file: open-file-description
// locks on Linux (two copies in one process see each other too), LockFileEx on Windows.
// A copy that crashes or is killed holds nothing any more. The file is never deleted
// (another copy may be opening it) and holds no data.
class UpdateLock {
public:
    static inline const QString fileName = QStringLiteral("VDCDINFO.LCK");

    UpdateLock() = default;
    ~UpdateLock();
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

    enum class Result { Taken, HeldByAnother, Unavailable };
    // Takes the lock of directory at once, or says why not (Unavailable: no lock file can
    // be made there).
    Result tryLock(const QString& directory);
    void unlock();
    bool held() const { return held_; }

    // What the second copy is told.
    static QString busyMessage(const QString& directory);

private:
    bool held_ = false;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

} // namespace vandrel
