// A streamed read on the office server (the exports): the rows come as the server sends
// them, on a connection of the read's own, with the values an ordinary read gives.

#include "catalogdb/database.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/postgres/pgtext.h"
#include "catalogdb/recordset.h"

#include "peakmemory.h"
#include "pgcluster.h"

#include <QRandomGenerator>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

constexpr auto streamed = Recordset::ReadOnly | Recordset::Streamed;
constexpr int connectionLost = 3146;
const QString file = QStringLiteral("/data/STREAM.MDB");

class StreamedRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        VANDREL_REQUIRE_PG(pg);
        cluster = pg;
        database = pg->createDatabase();
        selectEngine(pg->settings(database));
        db = Database::create(file);
        ASSERT_TRUE(db) << PendingError::get().text.toStdString();
    }
    void TearDown() override
    {
        db.reset();
        Database::closeAll();
        selectFileEngine();
    }
    // Rows of about 2 KB each, written on the server directly.
    void makeLargeTable(int rows)
    {
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Groot (Nr LONG, Tekst MEMO)")));
        QString error;
        ASSERT_TRUE(cluster->execute(QStringLiteral("INSERT INTO stream.\"Groot\" (\"Nr\", \"Tekst\") "
                                                    "SELECT g, repeat('x', 2000) || g FROM generate_series(1, %1) g")
                                         .arg(rows),
                                     database, &error))
            << error.toStdString();
    }
    static QList<QVariantList> rowsOf(Recordset& rs)
    {
        QList<QVariantList> out;
        for (; rs.hasCurrent(); rs.moveNext()) {
            QVariantList r;
            for (int i = 0; i < rs.fieldCount(); ++i)
                r << rs.value(i);
            out << r;
        }
        return out;
    }

    test::PgCluster* cluster = nullptr;
    QString database;
    std::unique_ptr<Database> db;
};

} // namespace

// Text that COPY's form escapes (tabs, line breaks, backslashes, a text "\N"), empty and
// null values, bytes and every column type read back as an ordinary read gives them.
TEST_F(StreamedRead, GivesTheValuesOfAnOrdinaryReadAlsoForEscapedText)
{
    TableDef td = db->createTableDef(QStringLiteral("Waarden"));
    td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
    td.appendField(td.createField(QStringLiteral("Tekst"), Field::Memo));
    td.appendField(td.createField(QStringLiteral("Bedrag"), Field::Currency));
    td.appendField(td.createField(QStringLiteral("Vlag"), Field::YesNo));
    td.appendField(td.createField(QStringLiteral("Maat"), Field::Double));
    td.appendField(td.createField(QStringLiteral("Datum"), Field::DateTime));
    td.appendField(td.createField(QStringLiteral("Data"), Field::LongBinary));
    ASSERT_TRUE(db->appendTableDef(td)) << PendingError::get().text.toStdString();
    const QStringList texts = {QStringLiteral("tab\there"), QStringLiteral("regel\r\nnieuw\n"),
                               QStringLiteral("C:\\map\\N"), QStringLiteral("\\N"), QStringLiteral("\\"),
                               QString(""), QString(), QStringLiteral("café € ½\x0b\x08\x0c")};
    auto writer = db->openRecordset(QStringLiteral("Waarden"), Recordset::Table);
    ASSERT_TRUE(writer);
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_TRUE(writer->addNew());
        writer->setValue(QStringLiteral("Nr"), i);
        writer->setValue(QStringLiteral("Tekst"), texts[i].isNull() ? QVariant() : QVariant(texts[i]));
        writer->setValue(QStringLiteral("Bedrag"), i % 2 ? QVariant(-1234.5678) : QVariant());
        writer->setValue(QStringLiteral("Vlag"), i % 3 == 0);
        writer->setValue(QStringLiteral("Maat"), 0.1 * i);
        writer->setValue(QStringLiteral("Datum"), QDateTime(QDate(2026, 1, 1 + i), QTime(12, 30, i)));
        writer->setValue(QStringLiteral("Data"), QByteArray("\x00\t\\\n\xff", 5) + QByteArray::number(i));
        ASSERT_TRUE(writer->update()) << PendingError::get().text.toStdString();
    }
    writer.reset();
    const QString sql = QStringLiteral("SELECT * FROM Waarden ORDER BY Nr");
    auto ordinaryRs = db->openRecordset(sql, Recordset::ForwardOnly, Recordset::ReadOnly);
    ASSERT_TRUE(ordinaryRs);
    const QList<QVariantList> ordinary = rowsOf(*ordinaryRs);
    ASSERT_EQ(ordinary.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(ordinary[i][1].toString(), texts[i]) << i;
    auto rs = db->openRecordset(sql, Recordset::ForwardOnly, streamed);
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    EXPECT_EQ(rs->fieldNames(), ordinaryRs->fieldNames());
    EXPECT_EQ(rowsOf(*rs), ordinary);
    EXPECT_FALSE(PendingError::isSet()) << PendingError::get().text.toStdString();
}

// COPY's rows split in place: escapes undone (also the octal and hex forms the format
// allows), \N alone is null, a row with too few or too many fields is refused.
TEST(StreamedReadRows, SplitIntoFieldsWithEscapesUndone)
{
    const struct {
        QByteArray row;
        int fields;
        bool ok;
        QList<QByteArray> values; // "<null>" for a null
    } cases[] = {
        {"1\ttekst\n", 2, true, {"1", "tekst"}},
        {"\\N\t\\\\N\t\n", 3, true, {"<null>", "\\N", ""}},
        {"a\\tb\\nc\\\\d\\re\n", 1, true, {"a\tb\nc\\d\re"}},
        {"\\101\\x42\\x4a\\7\\q\n", 1, true, {"AB\x4a\x07q"}},
        {"1\t2\n", 3, false, {}},
        {"1\t2\t3\n", 2, false, {}},
    };
    for (const auto& c : cases) {
        QByteArray row = c.row; // splitRow writes into it, as into libpq's buffer (zero after it)
        std::vector<const char*> values;
        std::vector<int> lengths;
        ASSERT_EQ(pgtext::splitCopyRow(row.data(), int(row.size()), c.fields, values, lengths), c.ok)
            << c.row.toStdString();
        if (!c.ok)
            continue;
        QList<QByteArray> got;
        for (int f = 0; f < c.fields; ++f) {
            got << (values[size_t(f)] ? QByteArray(values[size_t(f)], lengths[size_t(f)]) : QByteArray("<null>"));
            if (values[size_t(f)]) {
                EXPECT_EQ(values[size_t(f)][lengths[size_t(f)]], '\0');
            }
        }
        EXPECT_EQ(got, c.values) << c.row.toStdString();
    }
}

// Numbers in the server's text form read to exactly the value the C library reads (the
// amounts take a shortcut): the forms the server writes, the edges of the shortcut, and
// random amounts.
TEST(ServerText, NumbersReadAsTheCLibraryReadsThem)
{
    QList<QByteArray> texts = {"0", "-0", "-0.0000", "12.5000", "0.1", "-1234567.8910", "99999999999999.9900",
                               "922337203685477.5807", "999999999999999", "9999999999999999", "0.000000000000001",
                               "1234567890.12345", "12345678901234567890", "1e15", "-2.5e-3", "12.", ".5",
                               "NaN", "Infinity", "-Infinity", "1.2.3", "-", ""};
    QRandomGenerator random(35);
    for (int i = 0; i < 20000; ++i) {
        const qint64 units = qint64(random.bounded(2000000000)) * qint64(random.bounded(1000000)) - 500000000000000LL;
        const int decimals = random.bounded(8);
        QByteArray text = QByteArray::number(std::abs(units));
        while (text.size() <= decimals)
            text.prepend('0');
        if (decimals > 0)
            text.insert(text.size() - decimals, '.');
        texts << (units < 0 ? "-" + text : text);
    }
    for (const QByteArray& text : std::as_const(texts)) {
        const double expected = std::strtod(text.constData(), nullptr);
        const double read = pgtext::toDouble(text.constData(), int(text.size()));
        EXPECT_TRUE(std::memcmp(&expected, &read, sizeof read) == 0 || (expected != expected && read != read))
            << text.toStdString() << ": " << read << " instead of " << expected;
    }
    EXPECT_EQ(pgtext::toInt64("-9223372036854775808", 20, false), std::numeric_limits<qint64>::min());
    EXPECT_EQ(pgtext::toInt64("t", 1, false), 1);
    EXPECT_EQ(pgtext::toInt64("f", 1, false), 0);
    EXPECT_EQ(pgtext::toInt64("-12.75", 6, true), -12);
}

// The client holds one row at a time, not the whole selection (here some 40 MB), and the
// seat's own connection answers other statements while the rows still come.
TEST_F(StreamedRead, HoldsOneRowAtATimeAndLeavesTheSeatsConnectionFree)
{
    const int rows = 20000;
    makeLargeTable(rows);
    test::PeakMemory memory;
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr, Tekst FROM Groot ORDER BY Nr"), Recordset::ForwardOnly,
                                streamed);
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    ASSERT_TRUE(rs->hasCurrent());
    // A repaint of the list meanwhile reads and writes on the seat's connection.
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE Groot SET Tekst = 'kort' WHERE Nr = 1")))
        << PendingError::get().text.toStdString();
    auto other = db->openRecordset(QStringLiteral("SELECT Tekst FROM Groot WHERE Nr = 1"));
    ASSERT_TRUE(other) << PendingError::get().text.toStdString();
    EXPECT_EQ(other->value(0).toString(), QStringLiteral("kort"));
    qint64 count = 0, expectedNr = 1;
    bool inOrder = true;
    for (; rs->hasCurrent(); rs->moveNext()) {
        inOrder = inOrder && rs->value(0).toLongLong() == expectedNr++;
        ++count;
    }
    EXPECT_FALSE(PendingError::isSet()) << PendingError::get().text.toStdString();
    EXPECT_EQ(count, rows);
    EXPECT_TRUE(inOrder);
    if (memory.available()) {
        EXPECT_LT(memory.growthMb(), 12.0);
    }
}

// Inside a transaction the read stays on the seat's connection: it sees the rows the
// transaction wrote and has not committed.
TEST_F(StreamedRead, InsideATransactionSeesTheTransactionsOwnRows)
{
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Regels (Nr LONG)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (1)")));
    ASSERT_TRUE(db->beginTrans());
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (2)")));
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr FROM Regels ORDER BY Nr"), Recordset::ForwardOnly, streamed);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rowsOf(*rs), (QList<QVariantList>{{1}, {2}}));
    rs.reset();
    ASSERT_TRUE(db->rollback());
}

// A role allowed one connection only: no second connection for the read, which then
// comes on the seat's own, whole.
TEST_F(StreamedRead, WithoutASecondConnectionReadsOnTheSeatsOwn)
{
    const QString role = QStringLiteral("balie1");
    ASSERT_TRUE(cluster->createRole(role, QStringLiteral("geheim"), {database}));
    ASSERT_TRUE(cluster->execute(QStringLiteral("GRANT ALL ON DATABASE \"%1\" TO balie1; "
                                                "GRANT ALL ON SCHEMA stream, jet TO balie1; "
                                                "ALTER ROLE balie1 CONNECTION LIMIT 1")
                                     .arg(database),
                                 database));
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Regels (Nr LONG)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (1)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (2)")));
    ASSERT_TRUE(cluster->execute(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA stream TO balie1"), database));
    db.reset();
    Database::closeAll();
    selectEngine(cluster->settings(database, role));
    auto seat = Database::open(file);
    ASSERT_TRUE(seat) << PendingError::get().text.toStdString();
    auto rs = seat->openRecordset(QStringLiteral("SELECT Nr FROM Regels ORDER BY Nr"), Recordset::ForwardOnly, streamed);
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    EXPECT_EQ(rowsOf(*rs), (QList<QVariantList>{{1}, {2}}));
    EXPECT_FALSE(PendingError::isSet()) << PendingError::get().text.toStdString();
}

// The connection cut halfway: the read ends with the engine error, never as if the rows
// had all been read (an export would be cut short without a word).
TEST_F(StreamedRead, ACutConnectionEndsTheReadWithTheEngineError)
{
    const int rows = 20000;
    makeLargeTable(rows);
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr, Tekst FROM Groot ORDER BY Nr"), Recordset::ForwardOnly,
                                streamed);
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    ASSERT_TRUE(rs->hasCurrent());
    ASSERT_GE(cluster->terminateBackends(database), 1);
    PendingError::clear();
    qint64 count = 1;
    while (rs->moveNext())
        ++count;
    EXPECT_LT(count, rows);
    EXPECT_EQ(PendingError::get().number, connectionLost) << PendingError::get().text.toStdString();
    // The seat goes on: its next action reconnects.
    PendingError::clear();
    auto again = db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Groot"));
    ASSERT_TRUE(again) << PendingError::get().text.toStdString();
    EXPECT_EQ(again->value(0).toInt(), rows);
}

// A server that holds the first row back (here a condition that takes 0.2 s a row; a sort
// or another seat's lock alike): the window's events run meanwhile.
TEST_F(StreamedRead, TheWindowAnswersWhileTheServerHoldsTheRowsBack)
{
    ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE Regels (Nr LONG)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (1)")));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO Regels (Nr) VALUES (2)")));
    QString error;
    ASSERT_TRUE(cluster->execute(QStringLiteral("CREATE FUNCTION stream.traag(n integer) RETURNS integer VOLATILE "
                                                "LANGUAGE sql AS 'SELECT n FROM pg_sleep(0.2)'"),
                                 database, &error))
        << error.toStdString();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    auto rs = db->openRecordset(QStringLiteral("SELECT Nr FROM Regels WHERE traag(Nr) = Nr ORDER BY Nr"),
                                Recordset::ForwardOnly, streamed);
    ASSERT_TRUE(rs) << PendingError::get().text.toStdString();
    EXPECT_EQ(rowsOf(*rs), (QList<QVariantList>{{1}, {2}}));
    // 0.4 s of waiting, events let run about every 40 ms (the timer fires once each time);
    // a wait that let nothing run would leave it at nought.
    EXPECT_GE(ticks, 4);
}
