#pragma once

// What bench/office reads back: the order lines in its seats' logs, the logs themselves,
// and the check that no order line a seat was told was saved went missing or came twice.
// Kept apart from the driver so the check itself is tested.

#include "documents/orderfile.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

namespace vandrel::officeload {

// The orders of the office: order01.vdb .. order20.vdb.
inline constexpr int orderCount = 20;
QString orderName(int number);
// The lines an order starts with.
QList<OrderFileLine> startLines(int number);
// Writes the orders as they start (reference "start") into dir; false when one fails.
bool writeOrders(const QString& dir);

// Order lines in the logs: "quantity:article:description", joined with ";" (the driver's
// descriptions hold neither character).
QString lineKey(const OrderFileLine& line);
QStringList lineKeys(const QList<OrderFileLine>& lines);
QString linesText(const QList<OrderFileLine>& lines);
QStringList splitLines(const QString& text);
// Lines in one list and not the other, counted with their multiplicity: lost + doubled.
int lineDifference(const QStringList& expected, const QStringList& actual);

double percentile(std::vector<double> values, double p);

// A seat's log: one tab-separated line per event.
//   started <ns>                 a seat process began
//   search <ms> <hits> ok|wrong  the list held exactly the hits (ok) or not
//   opened <order> <base> <ns>   an order opened at the version base
//   save <ms>                    an order save that was reported done
//   intent <order> <token> <ns> <lines>          a save begins
//   saved <order> <token> <base> <ns> <lines>    the save was reported done; base is the
//                                                version the order was opened at
//   mismatch <order> <lines>     stored lines that differ from what the seat entered
//   stamp <ns> <count>           the catalog's change count read at an action
//   updated <ns>                 the seat noticed a new catalog version (another seat's update)
//   error <what> <engine number> <text>
struct SeatLogs {
    std::vector<double> searchMs, saveMs;
    int searches = 0, wrongLists = 0, saves = 0, refusals = 0, rebuilds = 0;
    int errors = 0, connectionErrors = 0, mismatchLines = 0;
    QMap<QString, int> errorKinds; // "what number: text" -> how often, for the report
    // Per seat process: each change count it read, with when.
    QList<QList<QPair<qint64, qint64>>> stamps;
    // Per seat process (the same order): when it noticed another seat's update.
    QList<QList<qint64>> updatesSeen;

    struct Version {
        QString token, base;
        qint64 ns = 0;
        QStringList lines;
        bool confirmed = false; // "saved"; else a save begun and never reported (killed)
    };
    QHash<QString, QList<Version>> versions; // by order file name
    QHash<QString, QList<qint64>> openedAt;   // by order file name: when a seat opened it

    // Per seat process: when it started and stopped (0: not logged, a killed seat), the
    // pauses of its event loop over 50 ms (when each ended, and how long), and when it was
    // told of a lost or unreachable server.
    struct Process {
        qint64 startedNs = 0, stoppedNs = 0;
        QList<QPair<qint64, double>> gaps; // end ns, ms
        QList<qint64> connectionErrorsNs;
    };
    QList<Process> processes;
};

// The seats while the server was stopped from startNs to endNs: the longest pause of any
// seat's event loop that overlaps the stall, and how long the seats alive at its start took
// to report the connection lost (the longest of them; a seat that reported nothing before
// the stall ended counts the whole stall).
struct StallFigures {
    double maxGapS = -1;
    double detectedS = -1;
    QStringList detail;
};
StallFigures stallFigures(const SeatLogs& logs, qint64 startNs, qint64 endNs);

// The engine errors of a lost or unreachable server.
bool isConnectionError(int number);
// connectionErrorsExpected: those errors are counted apart (the run restarts the server).
SeatLogs readSeatLogs(const QStringList& files, bool connectionErrorsExpected);

// Order lines lost or doubled across the order files in ordersDir: each reported save must
// build on the version reported before it, and each file must end as the last reported
// save (or as a save a killed seat had begun after it); plus the logs' mismatches. detail
// gets a Dutch line for each difference.
int linesLostOrDoubled(const SeatLogs& logs, const QString& ordersDir, QStringList& detail);

} // namespace vandrel::officeload
