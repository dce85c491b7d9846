// The held document file and its sound save.
#include "documents/documentfile.h"

#include "app/core/quickpak.h"
#include "testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace vandrel;
namespace fe = quickpak::fileerror;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// Lowers the file-size limit for its lifetime: writes past it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = previous_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit previous_{};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace

TEST(DocumentFile, HeldFileKeepsOthersFromWriting)
{
    test::TestDir dir;
    const QString path = dir.file("order.vdb");
    writeBytes(path, "inhoud\r\x1a");

    DocumentFile first;
    QByteArray content;
    int error = -1;
    ASSERT_TRUE(first.open(path, content, error));
    EXPECT_EQ(content, QByteArray("inhoud\r\x1a"));
    EXPECT_TRUE(first.isHeld());

    DocumentFile second;
    EXPECT_FALSE(second.open(path, content, error));
    EXPECT_EQ(error, fe::PermissionDenied);
    EXPECT_FALSE(second.isHeld());
    // Nor can the second one save over it.
    EXPECT_FALSE(second.save(path, "anders", error));
    EXPECT_EQ(readBytes(path), QByteArray("inhoud\r\x1a"));

    first.release();
    EXPECT_TRUE(second.open(path, content, error));

    DocumentFile missing;
    EXPECT_FALSE(missing.open(dir.file("nergens.vdb"), content, error));
    EXPECT_EQ(error, fe::FileNotFound);
}

TEST(DocumentFile, SaveReplacesAndHoldsTheNewFile)
{
    test::TestDir dir;
    const QString path = dir.file("order.vdb");
    writeBytes(path, "oud");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QFile::Permissions permissions = QFile::permissions(path);

    DocumentFile file;
    QByteArray content;
    int error = -1;
    ASSERT_TRUE(file.open(path, content, error));
    ASSERT_TRUE(file.save(path, "nieuw\r\x1a", error));
    EXPECT_EQ(error, fe::None);
    EXPECT_EQ(readBytes(path), QByteArray("nieuw\r\x1a"));
    EXPECT_EQ(QFile::permissions(path), permissions);
    EXPECT_TRUE(file.isHeld());
    DocumentFile other;
    EXPECT_FALSE(other.open(path, content, error)); // held again after the save

    // A new file in a new name; nothing left beside it.
    const QString fresh = dir.file("nieuw.vdb");
    ASSERT_TRUE(file.save(fresh, "x", error));
    EXPECT_EQ(file.path(), fresh);
    EXPECT_EQ(filesIn(dir.path()), QStringList({"nieuw.vdb", "order.vdb"}));

    EXPECT_FALSE(file.save(dir.file("geen/map/order.vdb"), "x", error));
    EXPECT_EQ(error, fe::PathNotFound);
}

TEST(DocumentFile, FailedWriteLeavesThePreviousFileIntact)
{
    test::TestDir dir;
    const QString path = dir.file("order.vdb");
    const QByteArray old = "vorige versie\r\x1a";
    writeBytes(path, old);
    DocumentFile file;
    QByteArray content;
    int error = -1;
    ASSERT_TRUE(file.open(path, content, error));
    {
        FileSizeLimit limit(4096); // the new content breaks off half way
        EXPECT_FALSE(file.save(path, QByteArray(64 * 1024, 'n'), error));
    }
    EXPECT_EQ(error, fe::DiskFull);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), QStringList({"order.vdb"})); // no half-written file beside it
    EXPECT_FALSE(file.isHeld());
}

// A file is replaced only while it holds what was last read or written here. Another copy
// of the program (a quotation is let go after its save) or another computer on a shared
// folder (whose file locks do not reach this one) may have saved it meanwhile; the bytes
// decide, not the size or the time stamp.
TEST(DocumentFile, AFileChangedOrRemovedSinceItWasReadOrWrittenIsNotReplacedUnasked)
{
    using OnDisk = DocumentFile::OnDisk;
    struct Case {
        const char* what;
        std::function<void(const QString&)> meanwhile;
        OnDisk found;
    };
    const Case cases[] = {
        {"another copy saved other bytes of the same length",
         [](const QString& path) {
             DocumentFile other;
             QByteArray content;
             int error = 0;
             ASSERT_TRUE(other.open(path, content, error));
             ASSERT_TRUE(other.save(path, "versie B\r\x1a", error));
         },
         OnDisk::Changed},
        {"another computer saved over it",
         [](const QString& path) { ASSERT_EQ(DocumentFile::replaceFile(path, "een langere versie C\r\x1a"), 0); },
         OnDisk::Changed},
        {"the same bytes saved again", [](const QString& path) { ASSERT_EQ(DocumentFile::replaceFile(path, "versie A\r\x1a"), 0); },
         OnDisk::AsKnown},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, OnDisk::Removed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestDir dir;
        const QString path = dir.file("klant.vdo");
        writeBytes(path, "versie 0\r\x1a");
        DocumentFile mine;
        QByteArray content;
        int error = 0;
        ASSERT_TRUE(mine.open(path, content, error));
        ASSERT_TRUE(mine.save(path, "versie A\r\x1a", error));
        mine.release();
        c.meanwhile(path);
        const QByteArray there = readBytes(path);

        EXPECT_EQ(mine.onDisk(path), c.found);
        EXPECT_EQ(mine.beforeSave(path), c.found);
        const bool saved = mine.save(path, "versie D\r\x1a", error);
        EXPECT_EQ(saved, c.found == OnDisk::AsKnown);
        if (!saved) {
            // Refused as a file in use; nothing written, nothing made.
            EXPECT_EQ(error, fe::PermissionDenied);
            EXPECT_EQ(readBytes(path), there);
            EXPECT_EQ(filesIn(dir.path()), c.found == OnDisk::Removed ? QStringList() : QStringList({"klant.vdo"}));
            // The user chose to replace it.
            mine.acceptOnDisk(path);
            EXPECT_EQ(mine.onDisk(path), OnDisk::AsKnown);
            ASSERT_TRUE(mine.save(path, "versie D\r\x1a", error));
        }
        EXPECT_EQ(readBytes(path), QByteArray("versie D\r\x1a"));
        EXPECT_EQ(mine.onDisk(path), OnDisk::AsKnown); // what it wrote is what it knows
    }
}

// What is known follows the document: to a new name after a save under it, and never to
// a file this object did not read or write.
TEST(DocumentFile, WhatIsKnownFollowsTheDocumentToItsNewName)
{
    using OnDisk = DocumentFile::OnDisk;
    test::TestDir dir;
    const QString order = dir.file("order.vdb");
    const QString copy = dir.file("kopie.vdb");
    writeBytes(order, "eerste\r\x1a");
    writeBytes(copy, "andere order\r\x1a");
    DocumentFile file;
    QByteArray content;
    int error = 0;
    ASSERT_TRUE(file.open(order, content, error));
    EXPECT_EQ(file.onDisk(copy), OnDisk::AsKnown);
    // Held as an order is, and still replaced by another computer on the shared folder.
    ASSERT_EQ(DocumentFile::replaceFile(order, "van elders\r\x1a"), 0);
    EXPECT_EQ(file.onDisk(order), OnDisk::Changed);
    EXPECT_EQ(file.onDisk(dir.file("./order.vdb")), OnDisk::Changed); // the same file by another spelling

    ASSERT_TRUE(file.save(copy, "mijn order\r\x1a", error)); // a file it never read: the save dialog asked
    EXPECT_EQ(file.onDisk(order), OnDisk::AsKnown);           // no longer this document's file
    EXPECT_EQ(file.onDisk(copy), OnDisk::AsKnown);
    ASSERT_EQ(DocumentFile::replaceFile(copy, "weer van elders\r\x1a"), 0);
    EXPECT_EQ(file.onDisk(copy), OnDisk::Changed);
    EXPECT_FALSE(file.save(copy, "nog eens\r\x1a", error));

    // A file that could not be opened leaves nothing known.
    EXPECT_FALSE(file.open(dir.file("nergens.vdb"), content, error));
    EXPECT_EQ(file.onDisk(copy), OnDisk::AsKnown);
}
