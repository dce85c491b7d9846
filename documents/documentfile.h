#pragma once

#include "documents/officelock.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vandrel {

// The file a document window shows, held open for reading and writing while the window
// shows it, with write access denied to others (a second window cannot open it).
//
// Saving is sound: the new content goes to a file beside the old one, is flushed to the
// disk and then replaces the old file in one step, after which the window holds the new
// file. A save that fails, or a program that dies half way, leaves the previous file as
// it was; a write error (disk full, medium gone) is reported, never called success.
//
// With the orders database on the office server the file is also held for the office
// (OfficeLock, by its file name): a seat that opens or saves a file another seat holds is
// refused as for a file in use here. A hold lost with the connection is taken again before
// a save; a save whose hold another seat took meanwhile is refused the same way.
//
// What the file held when it was last read or written here is kept (its size and a hash
// of its bytes, also after the file is let go): a save never replaces a file another seat
// or copy of the program changed or removed since, unless told to (acceptOnDisk).
class DocumentFile {
public:
    // The file at a path against the one last read or written there by this object.
    enum class OnDisk {
        AsKnown, // the same bytes (or a path this object never read or wrote)
        Changed, // other bytes: another seat or copy saved it since
        Removed, // gone since
    };

    DocumentFile() = default;
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // Opens and holds the file and reads it whole. False with errorNumber (a file error
    // number of the quickpak layer) when it cannot be opened or read; nothing is held then.
    bool open(const QString& path, QByteArray& content, int& errorNumber);
    // Writes content as the file at path (replacing it) and holds the new file. False with
    // errorNumber when it fails; the old file is then untouched and nothing is held. A file
    // changed or removed since it was read or written here (see onDisk) is not replaced:
    // false with PermissionDenied, as for a file another holds.
    bool save(const QString& path, const QByteArray& content, int& errorNumber);
    // Before a save to path: whether the user must be asked first. A hold on path for the
    // office is made sure of first (taken again after a reconnect); when another seat took
    // it meanwhile the answer is AsKnown, and the save itself refuses.
    OnDisk beforeSave(const QString& path);
    // What is at path now against what was last read or written there.
    OnDisk onDisk(const QString& path) const;
    // The user chose to replace what is at path now: the next save there goes ahead
    // (unless it changes again before that).
    void acceptOnDisk(const QString& path);
    // Lets go of the held file (what it held is still known).
    void release();
    // The database whose server holds the file for the office (nullptr or local files:
    // only this computer's file locks). Must outlive this object.
    void setOfficeDatabase(Database* db) { officeDb_ = db; }

    bool isHeld() const { return handle_ != 0; }
    // The file held (empty when none).
    const QString& path() const { return path_; }

    // The write step of save on its own: the file beside, flushed, then renamed over path.
    // A held handle of the caller's own on the old file stays valid (it keeps the old
    // content). 0 or a file error number.
    static int replaceFile(const QString& path, const QByteArray& content);

private:
    // The bytes a path held when last read or written here.
    struct Known {
        QString path; // empty: nothing known
        bool exists = false;
        qint64 size = 0;
        QByteArray hash;
    };
    static Known knownFrom(const QString& path, const QByteArray& content);
    // What is at path now; std::nullopt when it cannot be read.
    static std::optional<Known> readKnown(const QString& path);
    static bool sameFile(const QString& a, const QString& b);

    // The office's hold on path: kept (and taken again after a reconnect) when this object
    // holds it already, else taken. False with errorNumber when refused.
    bool holdForOffice(const QString& path, int& errorNumber);
    // Lets go of the file's handle alone (the office's hold stays).
    void closeHandle();

    int handle_ = 0;
    QString path_;
    Database* officeDb_ = nullptr;
    OfficeLock officeLock_;
    QString officePath_; // the file officeLock_ holds
    Known known_;
};

} // namespace vandrel
