#include "documents/documentcode.h"
#include "documents/documentfile.h"
#include "documents/officelock.h"
#include "hostlink/catalogupdatehold.h"

#include "app/core/quickpak.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/connection.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "pgcluster.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vandrel;
using namespace vandrel::test;

// The TwoSeats fixture.
#include "twoseats.h"

TEST(OfficeLockKey, OrderFileByItsNameAloneOtherKindsWhole)
{
    using K = OfficeLock::Kind;
    // The seats reach a shared folder under different drive letters and mount points.
    EXPECT_EQ(OfficeLock::keyFor(K::OrderFile, "K:\\Orders\\Jansen.vdb"),
              OfficeLock::keyFor(K::OrderFile, "/mnt/kantoor/orders/JANSEN.VDB"));
    EXPECT_NE(OfficeLock::keyFor(K::OrderFile, "/a/Jansen.vdb"), OfficeLock::keyFor(K::OrderFile, "/a/Pietersen.vdb"));
    EXPECT_NE(OfficeLock::keyFor(K::DocumentCode, "12"), OfficeLock::keyFor(K::DocumentCode, "21"));
    EXPECT_NE(OfficeLock::keyFor(K::DocumentCode, "0"), 0); // 0 means "nothing held"
}

TEST(OfficeLockKey, LocalFilesHoldNothing)
{
    TestDir dir;
    BuildOrdersDatabase(dir.path());
    auto first = Database::open(dir.file("VD-ORDR4.MDB"));
    auto second = Database::open(dir.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(first && second);
    OfficeLock a, b;
    EXPECT_EQ(a.tryTake(first.get(), OfficeLock::Kind::OrderFile, "x.vdb"), OfficeLock::Outcome::Taken);
    EXPECT_EQ(b.tryTake(second.get(), OfficeLock::Kind::OrderFile, "x.vdb"), OfficeLock::Outcome::Taken);
}

TEST_F(TwoSeats, SecondSeatRefusedUntilTheFirstLetsGo)
{
    OfficeLock a, b, c;
    ASSERT_EQ(a.tryTake(first_.get(), OfficeLock::Kind::OrderFile, "/mnt/k/Jansen.vdb"), OfficeLock::Outcome::Taken);
    EXPECT_EQ(b.tryTake(second_.get(), OfficeLock::Kind::OrderFile, "K:\\JANSEN.vdb"), OfficeLock::Outcome::HeldElsewhere);
    // Another window of the first seat is refused too (the server would grant its own session).
    EXPECT_EQ(c.tryTake(first_.get(), OfficeLock::Kind::OrderFile, "Jansen.vdb"), OfficeLock::Outcome::HeldElsewhere);
    EXPECT_EQ(b.tryTake(second_.get(), OfficeLock::Kind::OrderFile, "Pietersen.vdb"), OfficeLock::Outcome::Taken);
    a.release();
    EXPECT_EQ(c.tryTake(second_.get(), OfficeLock::Kind::OrderFile, "Jansen.vdb"), OfficeLock::Outcome::Taken);
}

TEST_F(TwoSeats, DeadConnectionLetsGoAndItsLateReleaseTakesNothingFromOthers)
{
    OfficeLock a, b, c;
    ASSERT_EQ(a.tryTake(first_.get(), OfficeLock::Kind::OrderFile, "Jansen.vdb"), OfficeLock::Outcome::Taken);
    killHolder();
    EXPECT_EQ(b.tryTake(second_.get(), OfficeLock::Kind::OrderFile, "Jansen.vdb"), OfficeLock::Outcome::Taken);
    // The first seat notices the lost connection at its next action, comes back as a new
    // session and then closes its window: that must not let go of the second seat's hold.
    first_->openRecordset(QStringLiteral("SELECT Count(*) FROM BestelRegels"));
    PendingError::clear();
    a.release();
    auto seat3 = Database::open(dir_.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(seat3);
    EXPECT_EQ(c.tryTake(seat3.get(), OfficeLock::Kind::OrderFile, "Jansen.vdb"), OfficeLock::Outcome::HeldElsewhere);
}

TEST_F(TwoSeats, OneTakeIsUndoneByOneUnlock)
{
    // The take runs once on the server: a single unlock in the same session frees it. (The
    // server warns when a's own release then finds nothing to unlock.)
    OfficeLock a, b;
    ASSERT_EQ(a.tryTake(first_.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
    EngineError error;
    const auto unlocked = first_->connection()->selectServerRow(
        QByteArray("SELECT pg_advisory_unlock(3, ") + QByteArray::number(OfficeLock::keyFor(OfficeLock::Kind::CatalogUpdate, "catalogus")) + ")",
        error);
    ASSERT_TRUE(unlocked) << error.text.toStdString();
    EXPECT_EQ(unlocked->value(0), QByteArray("t"));
    EXPECT_EQ(b.tryTake(second_.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
}

TEST_F(TwoSeats, AHoldLostWithTheConnectionIsTakenAgainUnlessAnotherSeatTookIt)
{
    struct Case {
        const char* what;
        bool otherSeatTakesMeanwhile;
        OfficeLock::Outcome confirmed;
    };
    for (const Case& c : {Case{"nobody took it", false, OfficeLock::Outcome::Taken},
                          Case{"the second seat took it", true, OfficeLock::Outcome::HeldElsewhere}}) {
        SCOPED_TRACE(c.what);
        OfficeLock a, b;
        ASSERT_EQ(a.tryTake(first_.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
        EXPECT_EQ(a.confirm(), OfficeLock::Outcome::Taken); // the same session: nothing to do
        killHolder();
        if (c.otherSeatTakesMeanwhile) {
            ASSERT_EQ(b.tryTake(second_.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::Taken);
        }
        // The first seat's next action finds the connection gone; the one after reconnects.
        first_->openRecordset(QStringLiteral("SELECT Count(*) FROM BestelRegels"));
        PendingError::clear();
        EXPECT_EQ(a.confirm(), c.confirmed);
        EXPECT_EQ(a.isHeld(), c.confirmed == OfficeLock::Outcome::Taken);
        OfficeLock third;
        auto seat3 = Database::open(dir_.file("VD-ORDR4.MDB"));
        ASSERT_TRUE(seat3);
        EXPECT_EQ(third.tryTake(seat3.get(), OfficeLock::Kind::CatalogUpdate, "catalogus"), OfficeLock::Outcome::HeldElsewhere);
    }
}

TEST_F(TwoSeats, OrderFileOpenedInTheSecondSeatIsInUse)
{
    // Two folders: the same shared file as two seats name it. The local file locks do not
    // meet, so only the office's hold can refuse.
    ASSERT_TRUE(writeFile(dir_.file("a/Jansen.vdb"), "x\r\n"));
    ASSERT_TRUE(writeFile(dir_.file("b/Jansen.vdb"), "x\r\n"));
    DocumentFile seat1, seat2;
    seat1.setOfficeDatabase(first_.get());
    seat2.setOfficeDatabase(second_.get());
    QByteArray content;
    int error = 0;
    ASSERT_TRUE(seat1.open(dir_.file("a/Jansen.vdb"), content, error));
    EXPECT_FALSE(seat2.open(dir_.file("b/Jansen.vdb"), content, error));
    EXPECT_EQ(quickpak::ErrorMsg(error), QStringLiteral("Toegang geweigerd, het bestand is in gebruik"));
    EXPECT_FALSE(seat2.save(dir_.file("b/Jansen.vdb"), "y\r\n", error));
    EXPECT_EQ(readFile(dir_.file("b/Jansen.vdb")), QByteArray("x\r\n"));
    // Saving in the first seat keeps its hold: the second is still refused afterwards.
    ASSERT_TRUE(seat1.save(dir_.file("a/Jansen.vdb"), "z\r\n", error));
    EXPECT_FALSE(seat2.open(dir_.file("b/Jansen.vdb"), content, error));
    seat1.release();
    EXPECT_TRUE(seat2.open(dir_.file("b/Jansen.vdb"), content, error));
}

TEST_F(TwoSeats, SameDrawnCodeGoesToOneSeatOnly)
{
    // Both seats draw the same numbers; neither has written a row yet.
    const auto sameDraws = [] {
        return [n = 0]() mutable { return (n++ % 2 == 0) ? 0.25 : 0.75; };
    };
    OfficeLock holdA, holdB;
    const auto a = drawDocumentCode(first_.get(), holdA, sameDraws());
    const auto b = drawDocumentCode(second_.get(), holdB, sameDraws());
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    // Let go, the code is free again.
    holdA.release();
    OfficeLock holdC;
    EXPECT_EQ(drawDocumentCode(second_.get(), holdC, sameDraws()), a);
}

TEST_F(TwoSeats, AFileImportIsRefusedWhileAnotherSeatOrCopyUpdates)
{
    CatalogUpdateHold first, second;
    ASSERT_TRUE(first.take(first_.get(), dir_.path()));
    // Another seat: the office hold refuses, whatever folder it reads.
    EXPECT_FALSE(second.take(second_.get(), dir_.file("elders/")));
    EXPECT_EQ(second.message(), CatalogUpdateHold::anotherSeatMessage);
    first.release();
    // Another copy reading the same folder: the folder's lock file refuses, and the office
    // hold taken before it is given back.
    UpdateLock otherCopy;
    ASSERT_EQ(otherCopy.tryLock(dir_.path()), UpdateLock::Result::Taken);
    EXPECT_FALSE(second.take(second_.get(), dir_.path()));
    EXPECT_EQ(second.message(), UpdateLock::busyMessage(dir_.path()));
    EXPECT_TRUE(first.take(first_.get(), QString())) << "the office hold was let go";
}
