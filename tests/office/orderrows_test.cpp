// The working rows of open orders (BestelRegels) when a seat dies or loses the server.
#include "documents/documentaction.h"
#include "documents/documentcode.h"
#include "documents/documentfile.h"
#include "documents/frmbestel.h"
#include "documents/officelock.h"
#include "documents/orderfile.h"
#include "documents/orderlinesmodel.h"
#include "documents/orderlinestore.h"

#include "catalogdb/engineerror.h"
#include "exchange/officevalues.h"
#include "scriptedui.h"
#include "twoseats.h"

#include <gtest/gtest.h>

using namespace vandrel;
using namespace vandrel::test;

namespace {

OrderFileLine line(int quantity, int article, const QString& description)
{
    return OrderFileLine{quantity, article, description, Currency::fromCents(quantity * 100), std::nullopt};
}

int rowCount(PgCluster& cluster, const QString& database, const QString& where = QStringLiteral("true"))
{
    return cluster.queryValue(QStringLiteral("SELECT count(*) FROM vd_ordr4.\"BestelRegels\" WHERE ") + where, database).toInt();
}

// A trigger function that ends its own server session: the connection lost mid-statement.
bool createCutOff(PgCluster& cluster, const QString& database)
{
    return cluster.execute(QStringLiteral("CREATE FUNCTION public.cut_off() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                          "BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NULL; END $$"),
                           database);
}

// An order window without the window: its code, its held file and its rows.
struct Window {
    OfficeLock code;
    std::optional<int> drawn;
    DocumentFile file;
    std::unique_ptr<OrderLineStore> store;

    bool open(Database* orders, const QString& path)
    {
        drawn = drawDocumentCode(orders, code);
        if (!drawn)
            return false;
        store = std::make_unique<OrderLineStore>(orders, *drawn);
        file.setOfficeDatabase(orders);
        QByteArray bytes;
        int error = 0;
        if (!file.open(path, bytes, error))
            return false;
        const OrderFileReadResult read = readOrderFile(bytes);
        return read.ok && store->insertLoaded(read.order.lines);
    }
    bool save(const QString& path)
    {
        OrderFileContent order;
        order.reference = QStringLiteral("Jansen");
        order.lines = store->lines();
        int error = 0;
        return file.save(path, writeOrderFile(order), error);
    }
};

} // namespace

TEST_F(TwoSeats, DeadSeatsRowsGoBeforeTheNextSeatLoadsTheOrderLiveWindowsKeepTheirs)
{
    const QString path = dir_.file("Jansen.vdb");
    OrderFileContent start;
    start.reference = QStringLiteral("Jansen");
    start.lines = {line(1, 1000001, "kabel"), line(2, 1000002, "buis"), line(3, 1000003, "doos")};
    ASSERT_TRUE(writeFile(path, writeOrderFile(start)));
    ASSERT_TRUE(writeFile(dir_.file("Pietersen.vdb"), writeOrderFile(start)));

    // Live windows: one in the second seat, one in a third.
    auto third = Database::open(dir_.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(third);
    Window second, thirds;
    ASSERT_TRUE(second.open(second_.get(), dir_.file("Pietersen.vdb")));
    ASSERT_TRUE(thirds.drawn = drawDocumentCode(third.get(), thirds.code));
    ASSERT_TRUE(OrderLineStore(third.get(), *thirds.drawn).add(line(4, 1000004, "nieuw")));

    // The first seat saves the order with a line added, adds another without saving, and
    // has a second window open with a line of its own; then its connection is cut off.
    Window dying, otherWindow;
    ASSERT_TRUE(dying.open(first_.get(), path));
    ASSERT_TRUE(dying.store->add(line(5, 1000005, "opgeslagen")));
    ASSERT_TRUE(dying.save(path));
    ASSERT_TRUE(dying.store->add(line(6, 1000006, "niet opgeslagen")));
    ASSERT_TRUE(otherWindow.drawn = drawDocumentCode(first_.get(), otherWindow.code));
    ASSERT_TRUE(OrderLineStore(first_.get(), *otherWindow.drawn).add(line(7, 1000007, "ander venster")));
    killSession(*first_);
    // Its process is gone too: the file's own lock with it (this test is one process).
    dying.file.release();
    PendingError::clear();

    // The second seat opens that order: exactly the lines of the last save.
    Window next;
    ASSERT_TRUE(next.open(second_.get(), path)) << PendingError::get().text.toStdString();
    const std::optional<QList<OrderFileLine>> loaded = next.store->readLines();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (QList<OrderFileLine>{line(1, 1000001, "kabel"), line(2, 1000002, "buis"), line(3, 1000003, "doos"),
                                             line(5, 1000005, "opgeslagen")}));
    for (const int dead : {*dying.drawn, *otherWindow.drawn})
        EXPECT_EQ(rowCount(*cluster_, database_, QStringLiteral("\"OrderCode\" = %1").arg(dead)), 0) << dead;
    // The live windows' rows stay, this seat's own as well as the third seat's.
    EXPECT_EQ(rowCount(*cluster_, database_, QStringLiteral("\"OrderCode\" = %1").arg(*second.drawn)), 3);
    EXPECT_EQ(rowCount(*cluster_, database_, QStringLiteral("\"OrderCode\" = %1").arg(*thirds.drawn)), 1);
    EXPECT_EQ(rowCount(*cluster_, database_), 8);

    // The first seat comes back (a new session) and starts again: nothing of the others goes.
    PendingError::clear();
    first_->openRecordset(QStringLiteral("SELECT Count(*) FROM BestelRegels"));
    PendingError::clear();
    Window restarted;
    ASSERT_TRUE(restarted.drawn = drawDocumentCode(first_.get(), restarted.code));
    EXPECT_EQ(rowCount(*cluster_, database_), 8);
}

TEST(LeftoverRows, LocalFilesKeepEveryCodesRows)
{
    // On one computer another copy of the program on the same files may use any code, and
    // holds mean nothing there: a draw removes nothing.
    TestDir dir;
    BuildOrdersDatabase(dir.path());
    auto copy1 = Database::open(dir.file("VD-ORDR4.MDB"));
    auto copy2 = Database::open(dir.file("VD-ORDR4.MDB"));
    ASSERT_TRUE(copy1 && copy2);
    ASSERT_TRUE(OrderLineStore(copy1.get(), 42).insertLoaded({line(1, 1000001, "a"), line(2, 1000002, "b")}));
    OfficeLock hold;
    const auto code = drawDocumentCode(copy2.get(), hold);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 42);
    EXPECT_EQ(OrderLineStore(copy2.get(), 42).rows().size(), 2);
}

TEST_F(TwoSeats, ConnectionLostWhileLoadingLinesLeavesNoDeadTransaction)
{
    // The server session ends at a row of the load, or at its commit (a deferred trigger).
    ASSERT_TRUE(createCutOff(*cluster_, database_));
    struct Case {
        const char* where;
        const char* trigger;
    };
    const Case cases[] = {
        {"at a row", "CREATE TRIGGER cut AFTER INSERT ON vd_ordr4.\"BestelRegels\" FOR EACH ROW "
                     "WHEN (NEW.\"Omschrijving\" = 'verbreek') EXECUTE FUNCTION public.cut_off()"},
        {"at the commit", "CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON vd_ordr4.\"BestelRegels\" "
                          "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                          "WHEN (NEW.\"Omschrijving\" = 'verbreek') EXECUTE FUNCTION public.cut_off()"},
    };
    const QList<OrderFileLine> good{line(1, 1000001, "kabel"), line(2, 1000002, "buis")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(cluster_->execute(QString::fromUtf8(c.trigger), database_));
        OfficeLock hold;
        const auto code = drawDocumentCode(first_.get(), hold);
        ASSERT_TRUE(code);
        OrderLineStore store(first_.get(), *code);
        PendingError::clear();
        EXPECT_FALSE(store.insertLoaded({good[0], line(3, 1000003, "verbreek"), good[1]}));
        EXPECT_EQ(PendingError::get().number, 3146) << PendingError::get().text.toStdString();
        EXPECT_FALSE(first_->inTransaction());
        ASSERT_TRUE(cluster_->execute(QStringLiteral("DROP TRIGGER cut ON vd_ordr4.\"BestelRegels\""), database_));

        // The next action reconnects and works; nothing of the cut-off load landed.
        PendingError::clear();
        OfficeLock again;
        const auto next = drawDocumentCode(first_.get(), again);
        ASSERT_TRUE(next) << PendingError::get().text.toStdString();
        OrderLineStore retry(first_.get(), *next);
        EXPECT_TRUE(retry.insertLoaded(good)) << PendingError::get().text.toStdString();
        EXPECT_EQ(retry.readLines(), std::optional(good));
        EXPECT_EQ(rowCount(*cluster_, database_), 2);
        EXPECT_TRUE(retry.deleteAll());
    }
}

TEST_F(TwoSeats, SeatCutOffButAliveSavesWhatItShowsAndKeepsItsRows)
{
    const QList<OrderFileLine> shown{line(1, 1000001, "kabel"), line(2, 1000002, "buis"), line(3, 1000003, "nieuw")};
    for (const bool otherSeatDrawsMeanwhile : {false, true}) {
        SCOPED_TRACE(otherSeatDrawsMeanwhile ? "rows removed as a dead window's" : "rows still there");
        OfficeLock hold;
        const auto code = drawDocumentCode(first_.get(), hold);
        ASSERT_TRUE(code);
        OrderLineStore store(first_.get(), *code);
        ASSERT_TRUE(store.insertLoaded(shown.first(2)));
        ASSERT_TRUE(store.add(shown[2]));
        killSession(*first_);
        OfficeLock other;
        if (otherSeatDrawsMeanwhile) {
            ASSERT_TRUE(drawDocumentCode(second_.get(), other));
            ASSERT_EQ(rowCount(*cluster_, database_, QStringLiteral("\"OrderCode\" = %1").arg(*code)), 0);
        }

        // The save (the engine reconnects): the grid's lines, the rows put back under the code.
        PendingError::clear();
        EXPECT_EQ(store.keepLines(shown, hold), std::optional(shown)) << PendingError::get().text.toStdString();
        EXPECT_EQ(store.readLines(), std::optional(shown));
        // Held again: another seat's next draw leaves the rows alone.
        other.release();
        ASSERT_TRUE(drawDocumentCode(second_.get(), other));
        EXPECT_EQ(rowCount(*cluster_, database_, QStringLiteral("\"OrderCode\" = %1").arg(*code)), 3);
        EXPECT_TRUE(store.deleteAll());
    }
}

TEST_F(TwoSeats, OfficeValueWhoseCommitIsCutOffLeavesNoDeadTransaction)
{
    OfficeValues values(first_.get());
    ASSERT_TRUE(values.write(QStringLiteral("LastProducts"), QStringLiteral("20261101")));
    ASSERT_TRUE(createCutOff(*cluster_, database_));
    ASSERT_TRUE(cluster_->execute(QStringLiteral("CREATE CONSTRAINT TRIGGER cut AFTER INSERT ON vd_ordr4.\"KantoorWaarden\" "
                                                 "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.cut_off()"),
                                  database_));
    PendingError::clear();
    EXPECT_FALSE(values.write(QStringLiteral("LastProducts"), QStringLiteral("20261201")));
    EXPECT_EQ(PendingError::get().number, 3146) << PendingError::get().text.toStdString();
    EXPECT_FALSE(first_->inTransaction());
    ASSERT_TRUE(cluster_->execute(QStringLiteral("DROP TRIGGER cut ON vd_ordr4.\"KantoorWaarden\""), database_));
    PendingError::clear();
    EXPECT_EQ(values.read(QStringLiteral("LastProducts")), QString("20261101"));
    EXPECT_TRUE(values.write(QStringLiteral("LastProducts"), QStringLiteral("20261201"))) << PendingError::get().text.toStdString();
    EXPECT_EQ(values.read(QStringLiteral("LastProducts")), QString("20261201"));
}

TEST_F(TwoSeats, OrderWindowCutOffSavesEveryLineItShowsAfterAnotherSeatClearedItsRows)
{
    ScriptedUi ui;
    const QString path = dir_.file("Jansen.vdb");
    OrderFileContent order;
    order.reference = QStringLiteral("Jansen");
    order.lines = {line(1, 1000001, "kabel"), line(2, 1000002, "buis"), line(3, 1000003, "doos")};
    ASSERT_TRUE(writeFile(path, writeOrderFile(order)));
    auto* window = new FrmBestel(DocumentDatabases{first_.get(), nullptr});
    ui.expectFile(path);
    DocumentAction::send(window, QStringLiteral("OPEN"));
    ASSERT_EQ(window->linesModel()->lineCount(), 3);

    killSession(*first_);
    OfficeLock other;
    ASSERT_TRUE(drawDocumentCode(second_.get(), other)); // takes the window's rows for a dead one's
    DocumentAction::send(window, QStringLiteral("SAVE"));
    EXPECT_TRUE(ui.messages().isEmpty());
    const OrderFileReadResult saved = readOrderFile(readFile(path));
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.order.lines, order.lines);
    // Held again, the rows back: the other seat's next draw leaves them alone.
    other.release();
    ASSERT_TRUE(drawDocumentCode(second_.get(), other));
    EXPECT_EQ(window->content().lines, order.lines);
    delete window;
}
