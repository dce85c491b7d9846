#include "documents/documentfile.h"

#include "app/core/quickpak.h"
#include "app/core/soundsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vandrel {

namespace fe = quickpak::fileerror;

DocumentFile::~DocumentFile()
{
    release();
}

void DocumentFile::release()
{
    if (handle_)
        quickpak::FClose(handle_);
    handle_ = 0;
    path_.clear();
    officeLock_.release();
}

bool DocumentFile::holdForOffice(const QString& path, int& errorNumber)
{
    switch (officeLock_.tryTake(officeDb_, OfficeLock::Kind::OrderFile, path)) {
    case OfficeLock::Outcome::Taken: return true;
    case OfficeLock::Outcome::HeldElsewhere: errorNumber = fe::PermissionDenied; return false;
    case OfficeLock::Outcome::Failed: errorNumber = fe::DeviceIoError; return false;
    }
    return false;
}

bool DocumentFile::open(const QString& path, QByteArray& content, int& errorNumber)
{
    release();
    content.clear();
    if (!holdForOffice(path, errorNumber))
        return false;
    int handle = 0;
    quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, handle);
    if (quickpak::DOSError() || handle == 0) {
        errorNumber = quickpak::WhichError();
        if (errorNumber == fe::None)
            errorNumber = fe::DeviceIoError;
        officeLock_.release();
        return false;
    }
    const qint64 length = quickpak::FLof(handle);
    quickpak::FSeek(handle, 0);
    QByteArray bytes(qsizetype(std::max<qint64>(0, length)), '\0');
    if (!bytes.isEmpty())
        quickpak::FGet(handle, bytes);
    if (quickpak::DOSError() && quickpak::WhichError() != fe::InputPastEnd) {
        errorNumber = quickpak::WhichError();
        quickpak::FClose(handle);
        officeLock_.release();
        return false;
    }
    quickpak::FSeek(handle, 0);
    handle_ = handle;
    path_ = path;
    content = bytes;
    errorNumber = fe::None;
    return true;
}

bool DocumentFile::save(const QString& path, const QByteArray& content, int& errorNumber)
{
    // Our own hold goes first, as the window lets go of its file before saving. Then the
    // target is held by this save: a file another window holds cannot be replaced, and
    // nobody takes it while the new content is written. The office's hold on the same
    // file is kept through the save, so no other seat slips in between.
    OfficeLock kept;
    if (path_ == path)
        kept = std::move(officeLock_);
    release();
    if (kept.isHeld())
        officeLock_ = std::move(kept);
    else if (!holdForOffice(path, errorNumber))
        return false;
    int guard = 0;
    if (quickpak::Exist(path)) {
        quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, guard);
        if (quickpak::DOSError() || guard == 0) {
            errorNumber = quickpak::WhichError() ? quickpak::WhichError() : fe::PermissionDenied;
            officeLock_.release();
            return false;
        }
    }
    errorNumber = replaceFile(path, content);
    if (guard)
        quickpak::FClose(guard);
    if (errorNumber != fe::None) {
        officeLock_.release();
        return false;
    }
    int handle = 0;
    quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, handle);
    if (handle) {
        handle_ = handle;
        path_ = path;
    } else {
        officeLock_.release();
    }
    // Not holding it again is no failure of the save: the content is on the disk.
    return true;
}

int DocumentFile::replaceFile(const QString& path, const QByteArray& content)
{
    return soundsave::replaceFile(path, content);
}

} // namespace vandrel
