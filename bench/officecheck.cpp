/*
 * Builds the office bench's starting order files and checks the seats' logs against them
 * afterwards. writeOrders lays down every order with three start lines. readSeatLogs folds all
 * seat logs into one SeatLogs, split per process at each "started", and keeps saves that were
 * begun but never reported done. linesLostOrDoubled then walks each order's versions in time order
 * against the file left at the end, and stallFigures reads the processes' loop pauses and
 * connection errors over a server stall. The keys from lineKey are what the logs and the files are
 * compared by.
 */
#include "officecheck.h"

#include "app/core/soundsave.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vandrel::officeload {

// The number is padded to two digits, so 7 gives "order07.vdb" and 20 gives "order20.vdb".
QString orderName(int number) { return QStringLiteral("order%1.vdb").arg(number, 2, 10, QLatin1Char('0')); }

QList<OrderFileLine> startLines(int number)
{
    QList<OrderFileLine> lines;
    for (int l = 1; l <= 3; ++l) {
        OrderFileLine line;
        line.quantity = l;
        line.articleNumber = 1000000 + number * 10 + l;
        line.description = QStringLiteral("beginregel %1 van order %2").arg(l).arg(number);
        lines << line;
    }
    return lines;
}

// The orders of the office: a few lines each to start from.
bool writeOrders(const QString& dir)
{
    QDir().mkpath(dir);
    for (int i = 1; i <= orderCount; ++i) {
        OrderFileContent order;
        // linesLostOrDoubled takes the token "start" as the version that comes before any save.
        order.reference = QStringLiteral("start");
        order.deliveryDate = QStringLiteral("z.s.m.");
        order.address = QStringLiteral("Installatiebedrijf %1\r\nKerkstraat %1\r\n1234 AB Vandrel").arg(i);
        order.lines = startLines(i);
        // The loop stops at the first order that cannot be written, and the orders before it stay
        // on disk.
        if (soundsave::replaceFile(dir + orderName(i), writeOrderFile(order)) != 0)
            return false;
    }
    return true;
}

QString lineKey(const OrderFileLine& l)
{
    return QStringLiteral("%1:%2:%3").arg(l.quantity).arg(l.articleNumber).arg(l.description);
}
QString linesText(const QList<OrderFileLine>& lines) { return lineKeys(lines).join(QLatin1Char(';')); }
// This is a multiset difference: each expected key counts +1 and each actual key −1, and the
// absolute values are summed. For example, expected {a,a,b} against actual {a,c} leaves a:1, b:1,
// c:−1, which gives 3.
int lineDifference(const QStringList& expected, const QStringList& actual)
{
    QHash<QString, int> count;
    for (const auto& k : expected)
        ++count[k];
    for (const auto& k : actual)
        --count[k];
    int diff = 0;
    for (int v : std::as_const(count))
        diff += std::abs(v);
    return diff;
}
// An empty text gives no keys rather than split's single empty string, so an order saved with no
// lines compares as empty.
QStringList splitLines(const QString& text) { return text.isEmpty() ? QStringList() : text.split(QLatin1Char(';')); }

QStringList lineKeys(const QList<OrderFileLine>& lines)
{
    QStringList keys;
    for (const auto& l : lines)
        keys << lineKey(l);
    return keys;
}


double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    // This picks the nearest rank by rounding. With 5 values and p=0.9, 0.9*4+0.5=4.1 gives index
    // 4, and the min keeps p above 1 inside the vector.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}


bool isConnectionError(int number) { return number == 3146 || number == 3151; }

SeatLogs readSeatLogs(const QStringList& files, bool connectionErrorsExpected)
{
    SeatLogs r;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QList<QPair<qint64, qint64>> stamps;
        QList<qint64> seen;
        QHash<QString, SeatLogs::Version> intents;
        while (!f.atEnd()) {
            // v.value returns an empty string for a missing field, so a short line reads as zeros
            // and empty texts instead of failing.
            const QStringList v = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
            const QString& kind = v.value(0);
            if (kind == u"started") {
                // Stamps and noticed updates are gathered per process. They are pushed when a new
                // start follows stamps, and again at the end of the file.
                if (!stamps.isEmpty()) {
                    r.stamps << stamps; // a seat started again: a new process
                    r.updatesSeen << seen;
                    stamps.clear();
                    seen.clear();
                }
                // stoppedNs stays 0 until a "stopped" line comes, so a killed process keeps 0.
                r.processes << SeatLogs::Process{v.value(1).toLongLong(), 0, {}, {}};
            } else if (kind == u"stopped") {
                if (!r.processes.isEmpty())
                    r.processes.last().stoppedNs = v.value(1).toLongLong();
            } else if (kind == u"gap") {
                if (!r.processes.isEmpty())
                    r.processes.last().gaps << qMakePair(v.value(1).toLongLong(), v.value(2).toDouble());
            } else if (kind == u"search") {
                ++r.searches;
                r.searchMs.push_back(v.value(1).toDouble());
                if (v.value(3) != u"ok")
                    ++r.wrongLists;
            } else if (kind == u"save") {
                ++r.saves;
                r.saveMs.push_back(v.value(1).toDouble());
            } else if (kind == u"opened") {
                r.openedAt[v.value(1)] << v.value(3).toLongLong();
            } else if (kind == u"refused") {
                ++r.refusals;
            } else if (kind == u"rebuild") {
                ++r.rebuilds;
            } else if (kind == u"updated") {
                seen << v.value(1).toLongLong();
            } else if (kind == u"stamp") {
                stamps << qMakePair(v.value(1).toLongLong(), v.value(2).toLongLong());
            } else if (kind == u"mismatch") {
                r.mismatchLines += v.value(2).toInt();
            } else if (kind == u"error") {
                const int number = v.value(2).toInt();
                // A connection error is timestamped on the current process whether or not such
                // errors are expected. Only the counting below depends on
                // connectionErrorsExpected.
                if (isConnectionError(number) && !r.processes.isEmpty())
                    r.processes.last().connectionErrorsNs << v.value(4).toLongLong();
                if (connectionErrorsExpected && isConnectionError(number))
                    ++r.connectionErrors;
                else
                    ++r.errors, ++r.errorKinds[v.value(1) + QLatin1Char(' ') + v.value(2) + QStringLiteral(": ") + v.value(3).left(120)];
            } else if (kind == u"intent") {
                // A pending save is kept by its token, with an empty base and confirmed false.
                intents.insert(v.value(2), {v.value(2), QString(), v.value(3).toLongLong(), splitLines(v.value(4)), false});
                // operator[] registers the order with an empty list even before anything is
                // appended to it.
                r.versions[v.value(1)]; // known order
            } else if (kind == u"saved") {
                // A "saved" line clears the intent with the same token, so whatever is left in
                // intents at the end of the file was begun and never reported done.
                intents.remove(v.value(2));
                r.versions[v.value(1)] << SeatLogs::Version{v.value(2), v.value(3), v.value(4).toLongLong(), splitLines(v.value(5)), true};
            }
        }
        r.stamps << stamps;
        r.updatesSeen << seen;
        // Saves begun and never reported done (a killed seat): the file may hold either.
        f.seek(0);
        while (!f.atEnd()) {
            const QStringList v = QString::fromUtf8(f.readLine()).chopped(1).split(QLatin1Char('\t'));
            if (v.value(0) == u"intent" && intents.contains(v.value(2)))
                r.versions[v.value(1)] << intents.value(v.value(2));
        }
    }
    return r;
}

// Lines lost or doubled across the order files: each save must build on the version saved
// before it, and the file at the end must be the last save reported done (or a save a
// killed seat had begun after it).
int linesLostOrDoubled(const SeatLogs& logs, const QString& ordersDir, QStringList& detail)
{
    int total = 0;
    for (int i = 1; i <= orderCount; ++i) {
        const QString name = orderName(i);
        QList<SeatLogs::Version> all = logs.versions.value(name);
        // The versions of all seats are put in one timeline by their ns.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.ns < b.ns; });
        QHash<QString, QStringList> linesOf;
        for (const auto& v : all)
            linesOf.insert(v.token, v.lines);
        const QStringList start = lineKeys(startLines(i));
        // Mapping "start" to the start lines lets a save built on the untouched order find its
        // base lines.
        linesOf.insert(QStringLiteral("start"), start);
        SeatLogs::Version last{QStringLiteral("start"), QString(), 0, start, true};
        for (const auto& v : std::as_const(all)) {
            if (!v.confirmed)
                continue;
            // A confirmed save whose base is not the previous confirmed save built on a stale
            // version. This is only excused when the base is an unreported save begun after that
            // one.
            if (v.base != last.token) {
                // Built on a save a killed seat had begun (it landed) after the last one reported: fine.
                const bool landedKill = std::any_of(all.begin(), all.end(), [&](const auto& u) {
                    return !u.confirmed && u.token == v.base && u.ns > last.ns;
                });
                if (landedKill)
                    detail << QStringLiteral("%1: de opslag %2 van een gedode plaats stond in het bestand; %3 bouwde erop voort").arg(name, v.base, v.token);
                else {
                    // The count is at least 1, so a wrong base holding the same lines still
                    // counts. Last {a,b} against base {a} gives 1.
                    const int d = std::max(1, lineDifference(last.lines, linesOf.value(v.base)));
                    total += d;
                    detail << QStringLiteral("%1: %2 bouwde op %3 in plaats van %4 (%5 regels)").arg(name, v.token, v.base, last.token).arg(d);
                }
            }
            last = v;
        }
        QFile f(ordersDir + name);
        OrderFileReadResult read;
        if (f.open(QIODevice::ReadOnly))
            read = readOrderFile(f.readAll());
        // A file that is missing or unreadable counts every line of the last confirmed version as
        // lost.
        if (!read.ok) {
            total += int(last.lines.size());
            detail << QStringLiteral("%1: onleesbaar aan het eind").arg(name);
            continue;
        }
        QStringList fileLines;
        for (const auto& l : read.order.lines)
            fileLines << lineKey(l);
        QStringList expected = last.lines;
        // The file's reference names the token of the save that wrote it last.
        if (read.order.reference != last.token) {
            const auto killed = std::find_if(all.begin(), all.end(), [&](const auto& u) {
                return !u.confirmed && u.token == read.order.reference && u.ns > last.ns;
            });
            if (killed != all.end()) {
                expected = killed->lines;
                detail << QStringLiteral("%1: eindigt op de opslag %2 van een gedode plaats").arg(name, killed->token);
            } else {
                // A file ending on any other version counts its difference from the last confirmed
                // save and skips the comparison below.
                const int d = std::max(1, lineDifference(last.lines, fileLines));
                total += d;
                detail << QStringLiteral("%1: eindigt op %2, laatste gemelde opslag %3 (%4 regels)").arg(name, read.order.reference, last.token).arg(d);
                continue;
            }
        }
        const int d = lineDifference(expected, fileLines);
        if (d)
            detail << QStringLiteral("%1: %2 regels anders dan opgeslagen").arg(name).arg(d);
        total += d;
    }
    // Mismatches the seats themselves logged are added on top of the file checks.
    return total + logs.mismatchLines;
}

StallFigures stallFigures(const SeatLogs& logs, qint64 startNs, qint64 endNs)
{
    StallFigures f;
    // A non-positive start or an empty span means there was no stall; maxGapS and detectedS then
    // stay −1.
    if (startNs <= 0 || endNs <= startNs) {
        f.detail << QStringLiteral("de server is niet stilgezet");
        return f;
    }
    f.maxGapS = 0;
    f.detectedS = 0;
    int seat = 0;
    for (const SeatLogs::Process& p : logs.processes) {
        // Seats are numbered by process, so a restarted seat gets a new number.
        ++seat;
        for (const auto& [gapEnd, ms] : p.gaps) {
            // The pause's start is its end minus its length: an end of 5e9 ns with 200 ms gives
            // 4.8e9. It counts when it overlaps the stall at all.
            const qint64 gapStart = gapEnd - qint64(ms * 1e6);
            if (gapEnd >= startNs && gapStart <= endNs)
                f.maxGapS = std::max(f.maxGapS, ms / 1000);
        }
        // A seat is alive at the start if it started before the stall and had not stopped by then.
        // stoppedNs 0 counts as still running.
        const bool aliveAtStart = p.startedNs && p.startedNs < startNs && (!p.stoppedNs || p.stoppedNs > startNs);
        if (!aliveAtStart)
            continue;
        // The whole stall is the default; the first connection error inside the stall, in log
        // order, replaces it.
        double detected = double(endNs - startNs) / 1e9;
        for (const qint64 ns : p.connectionErrorsNs)
            if (ns >= startNs && ns <= endNs) {
                detected = double(ns - startNs) / 1e9;
                break;
            }
        f.detectedS = std::max(f.detectedS, detected);
        f.detail << QStringLiteral("stilstand: plaats %1 meldde de verbinding verbroken na %2 s").arg(seat).arg(detected, 0, 'f', 1);
    }
    return f;
}

} // namespace vandrel::officeload
