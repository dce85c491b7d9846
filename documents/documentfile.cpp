#include "documents/documentfile.h"

#include "app/core/quickpak.h"
#include "app/core/soundsave.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vandrel {

namespace fe = quickpak::fileerror;

DocumentFile::~DocumentFile()
{
    release();
}

void DocumentFile::closeHandle()
{
    if (handle_)
        quickpak::FClose(handle_);
    handle_ = 0;
    path_.clear();
}

void DocumentFile::release()
{
    closeHandle();
    officeLock_.release();
    officePath_.clear();
}

bool DocumentFile::sameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto clean = [](const QString& p) { return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(p)).absoluteFilePath()); };
#ifdef Q_OS_WIN
    return clean(a).compare(clean(b), Qt::CaseInsensitive) == 0;
#else
    return clean(a) == clean(b);
#endif
}

DocumentFile::Known DocumentFile::knownFrom(const QString& path, const QByteArray& content)
{
    return Known{path, true, content.size(), QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}

std::optional<DocumentFile::Known> DocumentFile::readKnown(const QString& path)
{
    if (!QFileInfo::exists(path))
        return Known{path, false, 0, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
        size += n;
    }
    return Known{path, true, size, hash.result()};
}

DocumentFile::OnDisk DocumentFile::onDisk(const QString& path) const
{
    if (!sameFile(path, known_.path))
        return OnDisk::AsKnown; // never read or written here: the save dialog asked about it
    const QFileInfo info(path);
    if (!info.exists())
        return known_.exists ? OnDisk::Removed : OnDisk::AsKnown;
    if (!known_.exists || info.size() != known_.size)
        return OnDisk::Changed;
    // Only the bytes count: the same bytes saved again (or a new time stamp) lose nothing.
    const std::optional<Known> now = readKnown(path);
    if (!now)
        return OnDisk::AsKnown; // unreadable: the save's own open says what is wrong
    return now->exists && now->size == known_.size && now->hash == known_.hash ? OnDisk::AsKnown : OnDisk::Changed;
}

void DocumentFile::acceptOnDisk(const QString& path)
{
    if (!sameFile(path, known_.path))
        return;
    if (const std::optional<Known> now = readKnown(path))
        known_ = Known{known_.path, now->exists, now->size, now->hash};
}

DocumentFile::OnDisk DocumentFile::beforeSave(const QString& path)
{
    // A hold lost with the connection is taken again now. Should another seat have taken
    // it meanwhile, there is nothing to ask: the save is refused as for a file in use.
    if (officeLock_.isHeld() && sameFile(officePath_, path) && officeLock_.confirm() != OfficeLock::Outcome::Taken)
        return OnDisk::AsKnown;
    return onDisk(path);
}

bool DocumentFile::holdForOffice(const QString& path, int& errorNumber)
{
    // Kept through a save of the file this object holds, so no other seat slips in
    // between; after a reconnect the server has let go with the old session, so it is
    // taken again, unless another seat took it meanwhile.
    const bool kept = officeLock_.isHeld() && sameFile(officePath_, path);
    const OfficeLock::Outcome outcome =
        kept ? officeLock_.confirm() : officeLock_.tryTake(officeDb_, OfficeLock::Kind::OrderFile, path);
    switch (outcome) {
    case OfficeLock::Outcome::Taken: officePath_ = path; return true;
    case OfficeLock::Outcome::HeldElsewhere: errorNumber = fe::PermissionDenied; break;
    case OfficeLock::Outcome::Failed: errorNumber = fe::DeviceIoError; break;
    }
    officeLock_.release();
    officePath_.clear();
    return false;
}

bool DocumentFile::open(const QString& path, QByteArray& content, int& errorNumber)
{
    release();
    known_ = Known{};
    content.clear();
    if (!holdForOffice(path, errorNumber))
        return false;
    int handle = 0;
    quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, handle);
    if (quickpak::DOSError() || handle == 0) {
        errorNumber = quickpak::WhichError();
        if (errorNumber == fe::None)
            errorNumber = fe::DeviceIoError;
        release();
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
        release();
        return false;
    }
    quickpak::FSeek(handle, 0);
    handle_ = handle;
    path_ = path;
    content = bytes;
    known_ = knownFrom(path, bytes);
    errorNumber = fe::None;
    return true;
}

bool DocumentFile::save(const QString& path, const QByteArray& content, int& errorNumber)
{
    // Our own hold goes first, as the window lets go of its file before saving; the
    // office's hold on the same file stays. Then the target is held by this save: a file
    // another window holds cannot be replaced, and nobody here takes it while it is
    // compared and the new content is written.
    closeHandle();
    if (!holdForOffice(path, errorNumber))
        return false;
    int guard = 0;
    if (quickpak::Exist(path)) {
        quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, guard);
        if (quickpak::DOSError() || guard == 0) {
            errorNumber = quickpak::WhichError() ? quickpak::WhichError() : fe::PermissionDenied;
            release();
            return false;
        }
    }
    if (onDisk(path) != OnDisk::AsKnown) {
        // Another seat or copy saved or removed it since the window read it.
        if (guard)
            quickpak::FClose(guard);
        errorNumber = fe::PermissionDenied;
        release();
        return false;
    }
    errorNumber = replaceFile(path, content);
    if (guard)
        quickpak::FClose(guard);
    if (errorNumber != fe::None) {
        release();
        return false;
    }
    known_ = knownFrom(path, content);
    int handle = 0;
    quickpak::FOpenAll(path, quickpak::AccessReadWrite, quickpak::ShareDenyWrite, handle);
    if (handle) {
        handle_ = handle;
        path_ = path;
    } else {
        officeLock_.release();
        officePath_.clear();
    }
    // Not holding it again is no failure of the save: the content is on the disk.
    return true;
}

int DocumentFile::replaceFile(const QString& path, const QByteArray& content)
{
    return soundsave::replaceFile(path, content);
}

} // namespace vandrel
