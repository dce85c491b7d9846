// Two seats with the same order or quotation: a save never replaces what the other seat
// saved meanwhile without asking, and an order's hold lost with the server is taken again
// before the save (or the save is refused when another seat took it).
#include "app/core/quickpak.h"
#include "browser/articleclipboard.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/engineerror.h"
#include "documents/documentaction.h"
#include "documents/documentfile.h"
#include "documents/frmbestel.h"
#include "documents/frmofferte.h"
#include "documents/officelock.h"
#include "documents/orderfile.h"
#include "documents/orderlinesmodel.h"
#include "documents/quotationfile.h"

#include "bothengines.h"
#include "scriptedui.h"
#include "testdir.h"
#include "twoseats.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vandrel;
using namespace vandrel::test;

namespace {

const QString inUse = QStringLiteral("Toegang geweigerd, het bestand is in gebruik");

OrderFileLine line(int quantity, int article, const QString& description)
{
    return OrderFileLine{quantity, article, description, Currency::fromCents(quantity * 100), Currency::fromCents(quantity * 80)};
}

QByteArray orderBytes(const QString& reference, const QList<OrderFileLine>& lines)
{
    OrderFileContent order;
    order.reference = reference;
    order.lines = lines;
    return writeOrderFile(order);
}

QList<OrderFileLine> linesIn(const QString& path)
{
    return readOrderFile(readFile(path)).order.lines;
}

// Pastes one line into an order window, as "&Plakken" of its list menu does.
void pasteLine(FrmBestel* w, int article, const QString& description)
{
    articleClipboard().replace({{1, article, description, Currency::fromCents(100), Currency::fromCents(80), 1}});
    w->mnuT_Click(5);
}

// Types a text line at the end of a quotation, as the user does.
void typeLine(FrmOfferte* w, const QString& text)
{
    w->list()->setCurrentRow(w->list()->count() - 1);
    if (!w->list()->currentItem()->text().isEmpty())
        QTest::keyClick(w->list(), Qt::Key_Down);
    QTest::keyClick(w->list(), text.at(0).toLatin1());
    QTest::keyClicks(w->findChild<QLineEdit*>(QStringLiteral("txtEdit")), text.mid(1));
    w->list()->setFocus();
}

// Another computer saving the order on the shared folder: its hold for the office and the
// file it leaves are all this computer sees of it (its file locks do not reach here).
void anotherComputerSaves(Database* seat, const QString& path, const QByteArray& bytes)
{
    OfficeLock hold;
    ASSERT_EQ(hold.tryTake(seat, OfficeLock::Kind::OrderFile, path), OfficeLock::Outcome::Taken);
    ASSERT_EQ(DocumentFile::replaceFile(path, bytes), 0);
}

QString changedQuestion(const QString& path)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(" is intussen door een andere werkplek gewijzigd.");
}

} // namespace

// Two seats on the shared orders database, on the local files and on the server.
class TwoSeatsOnBothEngines : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildOrdersDatabase(dir_.path());
        seatA_ = Database::open(dir_.file("VD-ORDR4.MDB"));
        seatB_ = Database::open(dir_.file("VD-ORDR4.MDB"));
        ASSERT_TRUE(seatA_ && seatB_);
    }
    void TearDown() override
    {
        for (QWidget* w : windows_)
            delete w;
        seatA_.reset();
        seatB_.reset();
        OnBothEngines::TearDown();
    }
    template <typename W>
    W* keep(W* window)
    {
        windows_ << window;
        return window;
    }
    // On the server: ends the seat's session (the server restarted, the network gone), so
    // its holds go with it. On local files there is no session.
    void cutOff(Database& seat)
    {
        if (!onServer())
            return;
        const auto pid = seat.openRecordset(QStringLiteral("SELECT pg_backend_pid() AS Backend"), Recordset::ForwardOnly,
                                            Recordset::ReadOnly);
        ASSERT_TRUE(pid && pid->hasCurrent());
        ASSERT_EQ(cluster()->queryValue(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid->value(0).toLongLong()),
                                        serverDatabase()),
                  QStringLiteral("t"));
    }

    TestDir dir_;
    ScriptedUi ui_;
    std::unique_ptr<Database> seatA_;
    std::unique_ptr<Database> seatB_;
    QList<QWidget*> windows_;
};

VANDREL_ON_BOTH_ENGINES(TwoSeatsOnBothEngines);

// Seat A saved a quotation, seat B opened and saved it, seat A saves again: asked, and
// Annuleren writes nothing and keeps A's lines; while B has it open, A is refused.
TEST_P(TwoSeatsOnBothEngines, QuotationSavedByTheOtherSeatIsNotOverwrittenUnasked)
{
    const QString path = dir_.file("Klant.vdo");
    auto* a = keep(new FrmOfferte(seatA_.get(), nullptr, nullptr));
    DocumentAction::send(a, QStringLiteral("NEW"));
    typeLine(a, QStringLiteral("Regel van A"));
    ui_.expectFile(path);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(a->documentPath(), path);

    auto* b = keep(new FrmOfferte(seatB_.get(), nullptr, nullptr));
    ui_.expectFile(path);
    DocumentAction::send(b, QStringLiteral("OPEN"));
    ASSERT_EQ(b->lines(), a->lines());
    // Shown in B: A's save is refused as for a file in use.
    typeLine(a, QStringLiteral("Tweede regel van A"));
    ui_.expectMessage(MsgAnswer::Ok);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(ui_.messages()[0].text, QStringLiteral("Fout tijdens opslaan ") + path + QStringLiteral(": ") + inUse);
    EXPECT_EQ(ui_.messages()[0].title, "SaveOfferte");

    typeLine(b, QStringLiteral("Regel van B"));
    DocumentAction::send(b, QStringLiteral("SAVE")); // B saved what it read: nothing to ask
    const QByteArray savedByB = readFile(path);
    ASSERT_TRUE(quotationfile::decode(savedByB).lines.contains(QStringLiteral("Regel van B")));

    const QStringList shownByA = a->lines();
    ui_.clearRecorded();
    ui_.expectButton(2);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(ui_.messages().size(), 1);
    EXPECT_EQ(ui_.messages()[0].text, changedQuestion(path));
    EXPECT_EQ(readFile(path), savedByB);
    EXPECT_EQ(a->lines(), shownByA);
    EXPECT_TRUE(a->changed());

    ui_.expectButton(0);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    EXPECT_EQ(quotationfile::decode(readFile(path)).lines, shownByA);
    EXPECT_EQ(ui_.messages().size(), 2);
    EXPECT_EQ(ui_.pendingAnswers(), 0);
}

// Seat A has an order open; another computer saves it (on the server only once A's hold
// went with its session); A's save is asked about, and A holds the order again after it.
TEST_P(TwoSeatsOnBothEngines, OrderSavedByAnotherComputerIsNotOverwrittenUnasked)
{
    const QString path = dir_.file("Jansen.vdb");
    ASSERT_TRUE(writeFile(path, orderBytes("Jansen", {line(1, 1000001, "kabel")})));
    auto* a = keep(new FrmBestel(DocumentDatabases{seatA_.get(), nullptr}));
    ui_.expectFile(path);
    DocumentAction::send(a, QStringLiteral("OPEN"));
    ASSERT_EQ(a->linesModel()->lineCount(), 1);
    if (onServer()) {
        OfficeLock refused;
        EXPECT_EQ(refused.tryTake(seatB_.get(), OfficeLock::Kind::OrderFile, path), OfficeLock::Outcome::HeldElsewhere);
    }
    cutOff(*seatA_);
    anotherComputerSaves(seatB_.get(), path, orderBytes("Jansen", {line(1, 1000001, "kabel"), line(4, 1000004, "van B")}));
    const QByteArray savedByB = readFile(path);
    PendingError::clear();

    pasteLine(a, 1000005, "van A");
    const QList<OrderFileLine> shownByA = a->content().lines;
    ASSERT_EQ(shownByA.size(), 2);
    ui_.expectButton(2);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(ui_.messages().size(), 1) << ui_.messageTexts().join("|").toStdString();
    EXPECT_EQ(ui_.messages()[0].text, changedQuestion(path));
    EXPECT_EQ(ui_.messages()[0].title, "Bestelling [" + path + "]");
    EXPECT_EQ(readFile(path), savedByB);
    EXPECT_EQ(a->content().lines, shownByA);
    EXPECT_TRUE(a->changed());

    ui_.expectButton(0);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    EXPECT_EQ(linesIn(path), shownByA);
    EXPECT_EQ(ui_.messages().size(), 2);
    OfficeLock other;
    EXPECT_EQ(other.tryTake(seatB_.get(), OfficeLock::Kind::OrderFile, path),
              onServer() ? OfficeLock::Outcome::HeldElsewhere : OfficeLock::Outcome::Taken);
}

// The order window's own hold after a lost connection: taken again before the save, so a
// third session is refused afterwards (before, only the next open took it again).
TEST_F(TwoSeats, OrderHoldLostWithTheServerIsTakenAgainBeforeTheSave)
{
    ScriptedUi ui;
    const QString path = dir_.file("Jansen.vdb");
    const int key = OfficeLock::keyFor(OfficeLock::Kind::OrderFile, path);
    const auto thirdSessionTakes = [&] {
        return cluster_->queryValue(QStringLiteral("SELECT pg_try_advisory_lock(1, %1)").arg(key), database_);
    };
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "server restarted" : "session ended");
        ASSERT_TRUE(writeFile(path, orderBytes("Jansen", {line(1, 1000001, "kabel")})));
        auto* a = new FrmBestel(DocumentDatabases{first_.get(), nullptr});
        ui.expectFile(path);
        DocumentAction::send(a, QStringLiteral("OPEN"));
        ASSERT_EQ(a->linesModel()->lineCount(), 1);
        EXPECT_EQ(thirdSessionTakes(), "f");
        if (restart)
            ASSERT_TRUE(cluster_->restart());
        else
            killSession(*first_);
        EXPECT_EQ(thirdSessionTakes(), "t"); // the hold went with the session (the third let go again)

        pasteLine(a, 1000002, "buis");
        DocumentAction::send(a, QStringLiteral("SAVE"));
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messageTexts().join("|").toStdString();
        EXPECT_EQ(linesIn(path), a->content().lines);
        EXPECT_EQ(linesIn(path).size(), 2);
        EXPECT_EQ(thirdSessionTakes(), "f");
        delete a;
    }
}

// Another seat took the order while this one was cut off: the save is refused as for a
// file in use, nothing is written and the lines stay; once the other lets go it saves.
TEST_F(TwoSeats, OrderTakenByAnotherSeatMeanwhileRefusesTheSaveAndKeepsTheLines)
{
    ScriptedUi ui;
    const QString path = dir_.file("Jansen.vdb");
    ASSERT_TRUE(writeFile(path, orderBytes("Jansen", {line(1, 1000001, "kabel")})));
    const QByteArray before = readFile(path);
    auto* a = new FrmBestel(DocumentDatabases{first_.get(), nullptr});
    ui.expectFile(path);
    DocumentAction::send(a, QStringLiteral("OPEN"));
    killSession(*first_);
    OfficeLock other;
    ASSERT_EQ(other.tryTake(second_.get(), OfficeLock::Kind::OrderFile, path), OfficeLock::Outcome::Taken);
    PendingError::clear();

    pasteLine(a, 1000002, "buis");
    const QList<OrderFileLine> shown = a->content().lines;
    ui.expectMessage(MsgAnswer::Ok);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QStringLiteral("Fout tijdens opslaan ") + path + QStringLiteral(": ") + inUse);
    EXPECT_EQ(ui.messages()[0].title, "SaveOrder");
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(a->content().lines, shown);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(a->changed());

    other.release();
    DocumentAction::send(a, QStringLiteral("SAVE"));
    EXPECT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(linesIn(path), shown);
    EXPECT_EQ(other.tryTake(second_.get(), OfficeLock::Kind::OrderFile, path), OfficeLock::Outcome::HeldElsewhere);
    delete a;
}
