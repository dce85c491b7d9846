/*
 * Tests the office check's two readings of a run. The first counts order lines lost or doubled by
 * comparing one seat's log of saves against the first order file as it ends. The second tallies
 * searches, wrong lists, errors and stamps from seat logs. Each chain case writes a fresh orders
 * folder and replaces the first order file with a reference token and lines parsed from a
 * semicolon list. It then writes the seat log, one entry per line, and counts.
 */
#include "officecheck.h"

#include "documents/orderfile.h"
#include "testdir.h"

#include <gtest/gtest.h>

using namespace vandrel;
using namespace vandrel::officeload;
using namespace vandrel::test;

namespace {

// The line keys of the first order's starting lines, joined by ';' like every line list below;
// withA adds quantity 5 of article 42, withB quantity 1 of article 43.
const QString start = lineKeys(startLines(1)).join(QLatin1Char(';'));
const QString withA = start + QStringLiteral(";5:42:regel a");
const QString withAB = withA + QStringLiteral(";1:43:regel b");
const QString withB = start + QStringLiteral(";1:43:regel b");

// A log entry for a save the seat reported: the token it left, the token it was built on, the
// number ns and the lines it wrote, tab-separated.
QString saved(const QString& token, const QString& base, int ns, const QString& lines)
{
    return QStringList{QStringLiteral("saved"), orderName(1), token, base, QString::number(ns), lines}.join(QLatin1Char('\t'));
}
// Like saved but with no base token, for a save a killed seat began without reporting.
QString intent(const QString& token, int ns, const QString& lines)
{
    return QStringList{QStringLiteral("intent"), orderName(1), token, QString::number(ns), lines}.join(QLatin1Char('\t'));
}

// Each key must hold three colon-separated fields, quantity, article number and description, or
// at() fails.
QList<OrderFileLine> parseLines(const QString& text)
{
    QList<OrderFileLine> lines;
    for (const QString& key : splitLines(text)) {
        const QStringList f = key.split(QLatin1Char(':'));
        OrderFileLine l;
        l.quantity = f.at(0).toInt();
        l.articleNumber = f.at(1).toInt();
        l.description = f.at(2);
        lines << l;
    }
    return lines;
}

// fileToken is the reference the order file holds at the end; lostOrDoubled is the count the check
// must give.
struct ChainCase {
    const char* name;
    QStringList log;    // one seat's log
    QString fileToken;  // order01 as it ends
    QString fileLines;
    int lostOrDoubled;
};

// The check behind the figure lines_lost_or_doubled: a lost or doubled line must count,
// and what a killed seat may leave behind must not.
TEST(OfficeCheck, CountsOrderLinesLostOrDoubled)
{
    // For example, t2 built on start rather than t1 drops t1's line a, so that case counts 1; an
    // intent whose lines are in the file counts 0.
    const QList<ChainCase> cases{
        {"each save on the one before", {saved("t1", "start", 10, withA), saved("t2", "t1", 20, withAB)}, "t2", withAB, 0},
        {"a save opened before the last one", {saved("t1", "start", 10, withA), saved("t2", "start", 20, withB)}, "t2", withB, 1},
        {"the file behind the last save reported", {saved("t1", "start", 10, withA)}, "start", start, 1},
        {"a line doubled in the file", {saved("t1", "start", 10, withA)}, "t1", withA + QStringLiteral(";5:42:regel a"), 1},
        {"a killed seat's save that landed", {saved("t1", "start", 10, withA), intent("k", 20, withAB)}, "k", withAB, 0},
        {"a killed seat's save that did not land", {saved("t1", "start", 10, withA), intent("k", 20, withAB)}, "t1", withA, 0},
        {"a save built on a killed one that landed",
         {saved("t1", "start", 10, withA), intent("k", 20, withAB), saved("t3", "k", 30, withAB)}, "t3", withAB, 0},
        {"a killed save older than the last reported one",
         {intent("k", 5, withAB), saved("t1", "start", 10, withA)}, "k", withAB, 1},
        {"stored lines the seat did not enter",
         {saved("t1", "start", 10, withA), QStringLiteral("mismatch\t%1\t2").arg(orderName(1))}, "t1", withA, 2},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const QString orders = dir.path() + QStringLiteral("orders/");
        ASSERT_TRUE(writeOrders(orders));
        OrderFileContent end;
        end.reference = c.fileToken;
        end.lines = parseLines(c.fileLines);
        ASSERT_TRUE(writeFile(orders + orderName(1), writeOrderFile(end)));
        ASSERT_TRUE(writeFile(dir.file(QStringLiteral("seat1.log")), c.log.join(QLatin1Char('\n')).toUtf8() + '\n'));
        QStringList detail;
        // false marks a run without server restarts; detail collects the check's explanation,
        // printed only when the count differs.
        const int counted = linesLostOrDoubled(readSeatLogs({dir.file(QStringLiteral("seat1.log"))}, false), orders, detail);
        EXPECT_EQ(counted, c.lostOrDoubled) << detail.join(QLatin1Char('\n')).toStdString();
    }
}

// Errors of a lost server count apart only in a run that restarts it; every other error,
// and a search list that is not exactly the hits, counts as an error.
TEST(OfficeCheck, ReadsErrorsAndSearchesFromTheLogs)
{
    TestDir dir;
    const QString log = dir.file(QStringLiteral("seat1.log"));
    // Two started entries make two processes, each with one stamp, 7 then 8.
    ASSERT_TRUE(writeFile(log, "started\t1\nstamp\t2\t7\n"
                               "search\t3.5\t12\tok\t12\nsearch\t4.5\t500\twrong\t694\n"
                               "error\tsearch\t3146\tverbroken\nerror\tsave\t70\tin gebruik\n"
                               "started\t9\nstamp\t10\t8\n"));
    for (const bool restartRun : {false, true}) {
        SCOPED_TRACE(restartRun);
        const SeatLogs logs = readSeatLogs({log}, restartRun);
        EXPECT_EQ(logs.searches, 2);
        EXPECT_EQ(logs.wrongLists, 1);
        EXPECT_EQ(logs.errors, restartRun ? 1 : 2);
        EXPECT_EQ(logs.connectionErrors, restartRun ? 1 : 0);
        // A seat started again is a process of its own for the update's visibility.
        ASSERT_EQ(logs.stamps.size(), 2);
        // The second process's first stamp carries the 8 from its stamp entry.
        EXPECT_EQ(logs.stamps.at(1).value(0).second, 8);
    }
}

} // namespace
