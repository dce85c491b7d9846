// The office under load: several seats on one private PostgreSQL cluster search the
// catalog, open, edit and save orders at random while another seat imports a catalog
// update half way through; the same seat work on one computer with SQLite is the peer.
//
// One executable plays every part. Without --seat or --import it is the conductor: it
// starts the cluster (a folder under /tmp, a Unix socket there, no TCP port), makes the
// catalog once (kept between runs as a template database), copies it for the run, starts
// the seats and the updater as processes of their own (so one can be killed with kill -9),
// and reads their logs at the end. Seats write one log line per event; an order save is
// written to the log only once DocumentFile::save reported it done, so the log is exactly
// what the seat was told was saved.
//
// Rules of this driver (where the work of a seat leaves a choice):
// - a seat searches the way the main window does (local scan file, seeks in Products,
//   the hits into ScanTemp, the list read back from ScanTemp) and checks that the list
//   holds exactly the articles it found;
// - an order is opened and saved the way the order window does (DocumentFile with the
//   office's hold, the code drawn with drawDocumentCode, the lines in BestelRegels through
//   OrderLineStore, the file written from the stored lines); an order another seat has
//   open is refused ("in gebruik") and is no error;
// - at each action a seat reads the catalog's change count (logged, for the reads of a
//   catalog changed in part) and looks at the catalog's version as the main window does
//   (CatalogChangeWatch, at most every 2 s): that is when it sees the update, and then it
//   rebuilds its local scan file as the main window does; it also rebuilds it at its
//   start when it is not current;
// - the update's commit is the moment the conductor, polling the server every 20 ms
//   while the import runs, first reads its new version (the import goes on after its
//   commit with its own scan file);
// - a seat killed mid-save (--kill-seat) is started again after 2 s, as its user would;
// - an engine error that says the connection was lost counts as an error unless the run
//   restarts the server (--restart-server), where it is expected: the seat gives up the
//   order it had open and goes on, the engine layer reconnects at its next action.

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/recordset.h"
#include "catalogdb/scanfile.h"
#include "documents/documentcode.h"
#include "documents/documentfile.h"
#include "documents/officelock.h"
#include "documents/orderfile.h"
#include "documents/orderlinestore.h"
#include "exchange/catalogchangewatch.h"
#include "exchange/catalogimport.h"
#include "exchange/updatelock.h"
#include "officecheck.h"
#include "tools/demodata/catalogworld.h"
#include "tools/demodata/demodata.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace vandrel;
using namespace vandrel::officeload;
namespace qp = vandrel::quickpak;

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC: the same clock in every process

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }
double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void note(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

const QString templateDatabase = QStringLiteral("vandrel_office_template");
const QString runDatabase = QStringLiteral("vandrel_office_run");
constexpr int updateArticles = 5000;
const QDate deliveryDate(2024, 1, 31);

// ---------------------------------------------------------------------------------------
// The private cluster
// ---------------------------------------------------------------------------------------

class Cluster {
public:
    explicit Cluster(QString folder) : folder_(std::move(folder)) {}

    bool start(QString* problem)
    {
        const QString bin = binDirectory();
        if (bin.isEmpty()) {
            *problem = QStringLiteral("PostgreSQL 15 of nieuwer ontbreekt (geen initdb/pg_ctl onder /usr/lib/postgresql)");
            return false;
        }
        bin_ = bin;
        QDir().mkpath(folder_);
        if (asRoot())
            run({QStringLiteral("chown"), QStringLiteral("postgres:"), folder_}, false);
        if (!QFileInfo::exists(data() + QStringLiteral("/PG_VERSION"))) {
            // The cluster is made beside its place and renamed into it when whole: a run
            // killed during initdb leaves only the folder beside, which the next run makes
            // anew. A data folder without PG_VERSION was never a whole cluster.
            const QString fresh = data() + QStringLiteral(".nieuw");
            QDir(fresh).removeRecursively();
            if (!run({bin_ + QStringLiteral("/initdb"), QStringLiteral("-D"), fresh, QStringLiteral("-U"), QStringLiteral("postgres"),
                      QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--locale=C.UTF-8")})) {
                *problem = QStringLiteral("initdb mislukt: ") + lastOutput_;
                return false;
            }
            const QString conf = QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\nport = 5432\n"
                                                "max_connections = 60\n")
                                     .arg(folder_);
            if (!run({QStringLiteral("sh"), QStringLiteral("-c"),
                      QStringLiteral("printf '%s' \"$1\" >> \"$2\" && sync \"$2\""), QStringLiteral("sh"), conf,
                      fresh + QStringLiteral("/postgresql.conf")})) {
                *problem = QStringLiteral("postgresql.conf niet te schrijven: ") + lastOutput_;
                return false;
            }
            QDir(data()).removeRecursively();
            if (!QDir().rename(fresh, data())) {
                *problem = QStringLiteral("de map %1 is niet te hernoemen naar %2").arg(fresh, data());
                return false;
            }
        }
        if (isRunning())
            return true;
        if (!run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-l"), folder_ + QStringLiteral("/server.log"),
                  QStringLiteral("-w"), QStringLiteral("start")})) {
            *problem = QStringLiteral("de server start niet: ") + lastOutput_;
            return false;
        }
        return true;
    }
    bool stop()
    {
        return run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                    QStringLiteral("-w"), QStringLiteral("stop")});
    }
    // Fast shutdown ends every session; the seats' next statements fail until it is back.
    bool restart()
    {
        return run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                    QStringLiteral("-l"), folder_ + QStringLiteral("/server.log"), QStringLiteral("-w"), QStringLiteral("restart")});
    }
    // Stops (SIGSTOP) or lets go on (SIGCONT) the postmaster and every backend: a server
    // behind a dead switch, as its seats see it (connections open, nothing answers).
    bool signalAll(int signal)
    {
        QFile pidFile(data() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        if (postmaster <= 0)
            return false;
        ::kill(postmaster, signal);
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && pid_t(rest[1].toInt()) == postmaster)
                ::kill(pid_t(entry.toInt()), signal);
        }
        return true;
    }
    bool isRunning()
    {
        return run({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("status")}, true, false);
    }
    QString conninfo(const QString& database) const
    {
        return QStringLiteral("host=%1 port=5432 user=postgres dbname=%2 sslmode=disable").arg(folder_, database);
    }
    // One statement as the superuser in database "postgres" (or db); false with the text.
    bool admin(const QString& sql, QString* error = nullptr, const QString& db = QStringLiteral("postgres"))
    {
        PGconn* c = PQconnectdb(conninfo(db).toUtf8().constData());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (ok && PQresultStatus(r) == PGRES_TUPLES_OK)
                ok = PQntuples(r) > 0;
            PQclear(r);
        }
        if (!ok && error)
            *error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return ok;
    }

private:
    static bool asRoot() { return getuid() == 0; }
    QString data() const { return folder_ + QStringLiteral("/data"); }
    static QString binDirectory()
    {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QList<int> found;
        for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name.toInt() >= 15 && QFileInfo(versions.filePath(name) + QStringLiteral("/bin/pg_ctl")).isExecutable())
                found << name.toInt();
        std::sort(found.begin(), found.end());
        return found.isEmpty() ? QString() : versions.filePath(QString::number(found.last())) + QStringLiteral("/bin");
    }
    bool run(QStringList command, bool asOwner = true, bool keepOutput = true)
    {
        if (asOwner && asRoot())
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(QDir::tempPath());
        p.start(command.first(), command.mid(1));
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            lastOutput_ = QStringLiteral("geen antwoord van ") + command.join(QLatin1Char(' '));
            return false;
        }
        if (keepOutput)
            lastOutput_ = QString::fromLocal8Bit(p.readAll()).trimmed().right(2000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString folder_;
    QString bin_;
    QString lastOutput_;
};

// ---------------------------------------------------------------------------------------
// What the program's windows would ask: every message is noted (none is expected)
// ---------------------------------------------------------------------------------------

struct LoggingUi final : Ui {
    std::function<void(const QString&)> onMessage;
    MsgAnswer message(const Message& m) override
    {
        if (onMessage)
            onMessage(m.text);
        return m.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> openFileName(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> saveFileName(const FileDialogRequest&) override { return std::nullopt; }
};

struct QuietWindow final : ImportWindow, ProgressMeter {
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override { pumpEvents(); }
    void close() override {}
};

// ---------------------------------------------------------------------------------------
// A seat
// ---------------------------------------------------------------------------------------

class Seat {
public:
    Seat(int number, QString runDir)
        : number_(number), runDir_(std::move(runDir)), localDir_(runDir_ + QStringLiteral("/seat%1/").arg(number)),
          log_(runDir_ + QStringLiteral("/seat%1.log").arg(number)),
          random_(quint32(number * 7919 + QRandomGenerator::global()->generate()))
    {
    }

    int run()
    {
        if (!log_.open(QIODevice::WriteOnly | QIODevice::Append))
            return 1;
        ui_.onMessage = [this](const QString& text) { write({QStringLiteral("error"), QStringLiteral("message"), QStringLiteral("0"), text}); };
        Ui::install(&ui_);
        catalog_ = Database::open(localDir_ + catalogDatabaseName);
        orders_ = Database::open(localDir_ + ordersDatabaseName);
        if (!catalog_ || !orders_ || !catalog_->isOpen() || !orders_->isOpen()) {
            engineError(QStringLiteral("open"));
            return 1;
        }
        write({QStringLiteral("started"), QString::number(nowNs())});
        // The seat's event loop: every pause over 50 ms is logged (the stall run's figure).
        QTimer gapTimer;
        qint64 lastTurnNs = nowNs();
        QObject::connect(&gapTimer, &QTimer::timeout, [&] {
            const qint64 now = nowNs();
            if (now - lastTurnNs > 50'000'000)
                write({QStringLiteral("gap"), QString::number(now), QString::number(double(now - lastTurnNs) / 1e6, 'f', 1)});
            lastTurnNs = now;
        });
        gapTimer.start(10);
        ensureScanFile();
        catalogWatch_.watch(catalog_.get());
        // Bounded without the conductor too: a seat whose conductor is gone stops.
        const pid_t conductor = getppid();
        while (!QFileInfo::exists(runDir_ + QStringLiteral("/stop")) && getppid() == conductor) {
            checkChangeCount();
            if (catalogWatch_.changed()) {
                write({QStringLiteral("updated"), QString::number(nowNs())});
                ensureScanFile();
            }
            PendingError::clear();
            if (random_.bounded(100) < 45)
                search();
            else
                orderSession();
            // As the main window's event loop between two actions of its user.
            QCoreApplication::processEvents();
        }
        write({QStringLiteral("stopped"), QString::number(nowNs())});
        return 0;
    }

private:
    void write(const QStringList& fields)
    {
        QString line = fields.join(QLatin1Char('\t'));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        log_.write(line.toUtf8() + '\n');
        log_.flush();
        // The user reads the message before going on (and a seat whose server is gone does
        // not spin through thousands of failing actions a second).
        if (fields.value(0) == u"error")
            waitUntil([] { return false; }, 250);
    }
    // The pending engine error as a log line; false so callers can return it.
    bool engineError(const QString& what)
    {
        const EngineError e = PendingError::get();
        PendingError::clear();
        write({QStringLiteral("error"), what, QString::number(e.number), e.text, QString::number(nowNs())});
        return false;
    }

    void checkChangeCount()
    {
        const auto stamp = catalog_->changeStamp();
        PendingError::clear();
        if (stamp && *stamp != lastStamp_) {
            lastStamp_ = *stamp;
            write({QStringLiteral("stamp"), QString::number(nowNs()), QString::number(*stamp)});
        }
    }

    void ensureScanFile()
    {
        const QString scan = localDir_ + scanFileName;
        if (scanFileCurrent(*catalog_, scan)) {
            PendingError::clear();
            if (searchTexts_.isEmpty())
                loadSearchTexts();
            return;
        }
        const auto t0 = Clock::now();
        const int error = RebuildScanFile(*catalog_, scan, &meter_);
        if (error != 0)
            engineError(QStringLiteral("scanfile"));
        else
            write({QStringLiteral("rebuild"), QString::number(msSince(t0), 'f', 1)});
        PendingError::clear();
        loadSearchTexts();
    }

    // Search texts as a user types them: one or two words of a random entry of the scan file.
    void loadSearchTexts()
    {
        searchTexts_.clear();
        QFile f(localDir_ + scanFileName);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray head = f.read(4 << 20);
        const QList<QByteArray> entries = head.split('@');
        for (int i = 0; i < 400 && !entries.isEmpty(); ++i) {
            const QByteArray& e = entries.at(random_.bounded(int(entries.size())));
            const int bar = e.indexOf('|');
            if (bar < 0)
                continue;
            QList<QByteArray> words;
            for (const QByteArray& w : e.mid(bar + 1).split(' '))
                if (w.size() >= 4 && w.size() <= 20)
                    words << w;
            if (words.isEmpty())
                continue;
            QString text = cp1252::toUnicode(words.at(random_.bounded(int(words.size()))));
            if (words.size() > 1 && random_.bounded(2))
                text += QLatin1Char(' ') + cp1252::toUnicode(words.at(random_.bounded(int(words.size()))));
            searchTexts_ << text;
        }
    }

    // The main window's description search, without the window: scan file, seeks, ScanTemp.
    void search()
    {
        if (searchTexts_.isEmpty())
            return;
        const QString text = searchTexts_.at(random_.bounded(int(searchTexts_.size())));
        const auto t0 = Clock::now();
        PendingError::clear();
        auto products = catalog_->openRecordset(QStringLiteral("Products"), Recordset::Table);
        if (!products || !products->setIndex(QStringLiteral("PrimaryKey"))) {
            engineError(QStringLiteral("search"));
            return;
        }
        int handle = 0;
        qp::FOpenAll(localDir_ + scanFileName, qp::AccessRead, qp::ShareCompatibility, handle);
        if (handle == 0) {
            write({QStringLiteral("error"), QStringLiteral("search"), QStringLiteral("0"), QStringLiteral("zoekbestand niet te openen")});
            return;
        }
        bool ok = catalog_->execute(QStringLiteral("DELETE * FROM ScanTemp"));
        catalog_->beginTrans();
        QSet<qint32> found;
        QString pending;
        qint32 state = -1;
        while (ok && ScanFind(handle, *products, state, text)) {
            const qint32 article = products->value(QStringLiteral("ArtikelNr")).toInt();
            if (!found.contains(article)) {
                if (found.size() >= 500)
                    break;
                found.insert(article);
                pending += QLatin1Char(',') + QString::number(article);
            }
            state = 0;
        }
        qp::FClose(handle);
        if (PendingError::isSet())
            ok = false;
        if (ok && !pending.isEmpty())
            ok = catalog_->execute(QStringLiteral("INSERT INTO ScanTemp SELECT ArtikelNr, Beschrijving, ArtNummerLev, EANNummer, "
                                                  "BrutoPrijs, Per, NettoPrijs, KortingGroep FROM Products WHERE ArtikelNr IN (") +
                                   pending.mid(1) + QLatin1Char(')'));
        if (ok)
            ok = catalog_->commitTrans();
        if (!ok && catalog_->inTransaction())
            catalog_->rollback(); // a commit refused (connection lost) leaves the transaction to end
        products.reset();
        // The list the grid shows.
        QSet<qint32> listed;
        int rows = 0;
        if (ok) {
            auto list = catalog_->openRecordset(QStringLiteral("SELECT ArtikelNr, Beschrijving, BrutoPrijs FROM ScanTemp"),
                                                Recordset::Dynaset, Recordset::ReadOnly);
            ok = bool(list);
            for (; list && list->hasCurrent(); list->moveNext(), ++rows)
                listed.insert(list->value(0).toInt());
        }
        if (!ok || PendingError::isSet()) {
            engineError(QStringLiteral("search"));
            return;
        }
        const double ms = msSince(t0);
        for (const qint32 a : std::as_const(found))
            if (articles_.size() < 2000)
                articles_ << a;
        const bool right = listed == found && rows == found.size();
        write({QStringLiteral("search"), QString::number(ms, 'f', 2), QString::number(found.size()),
               right ? QStringLiteral("ok") : QStringLiteral("wrong"), QString::number(rows)});
    }

    // One order: opened, edited and saved once or twice, closed.
    void orderSession()
    {
        const QString name = orderName(random_.bounded(orderCount) + 1);
        const QString path = runDir_ + QStringLiteral("/orders/") + name;
        OfficeLock codeHold;
        PendingError::clear();
        const std::optional<int> code = drawDocumentCode(orders_.get(), codeHold);
        if (!code) {
            engineError(QStringLiteral("code"));
            return;
        }
        OrderLineStore store(orders_.get(), *code);
        DocumentFile file;
        file.setOfficeDatabase(orders_.get());
        QByteArray bytes;
        int fileError = 0;
        if (!file.open(path, bytes, fileError)) {
            if (fileError == qp::fileerror::PermissionDenied)
                write({QStringLiteral("refused"), name});
            else if (PendingError::isSet())
                engineError(QStringLiteral("open"));
            else
                write({QStringLiteral("error"), QStringLiteral("open"), QString::number(fileError), qp::ErrorMsg(fileError)});
            return;
        }
        const OrderFileReadResult read = readOrderFile(bytes);
        if (!read.ok) {
            write({QStringLiteral("error"), QStringLiteral("read"), QStringLiteral("0"), name + QStringLiteral(": ") + read.problem});
            return;
        }
        QString base = read.order.reference;
        write({QStringLiteral("opened"), name, base, QString::number(nowNs())});
        const auto abandon = [&](const QString& what) {
            engineError(what);
            // The window closed without saving: its rows go, as far as the server takes it.
            store.deleteAll();
            PendingError::clear();
        };
        if (!store.insertLoaded(read.order.lines) || PendingError::isSet())
            return abandon(QStringLiteral("load"));
        // What the user sees in the grid: the rows with their identities.
        QList<OrderLineStore::Row> model = store.rows();
        if (PendingError::isSet())
            return abandon(QStringLiteral("load"));
        if (linesOf(model) != read.order.lines)
            write({QStringLiteral("mismatch"), name, QString::number(lineDifference(lineKeys(read.order.lines), lineKeys(linesOf(model))))});

        const int rounds = 1 + random_.bounded(2);
        for (int round = 0; round < rounds; ++round) {
            const int edits = 1 + random_.bounded(4);
            for (int e = 0; e < edits; ++e) {
                if (!edit(store, model))
                    return abandon(QStringLiteral("edit"));
            }
            checkChangeCount();
            // The save as the window does it: the stored lines into the file.
            const QString token = QStringLiteral("s%1p%2-%3").arg(number_).arg(qint64(getpid())).arg(++saves_);
            OrderFileContent content;
            content.reference = token;
            content.deliveryDate = read.order.deliveryDate;
            content.address = read.order.address;
            content.pickUp = read.order.pickUp;
            write({QStringLiteral("intent"), name, token, QString::number(nowNs()), linesText(linesOf(model))});
            std::printf("saving\n");
            std::fflush(stdout);
            const auto t0 = Clock::now();
            content.lines = store.lines();
            if (PendingError::isSet())
                return abandon(QStringLiteral("save"));
            int saveError = 0;
            const bool saved = file.save(path, writeOrderFile(content), saveError);
            const double ms = msSince(t0);
            if (!saved) {
                write({QStringLiteral("error"), QStringLiteral("save"), QString::number(saveError), qp::ErrorMsg(saveError)});
                store.deleteAll();
                return;
            }
            write({QStringLiteral("saved"), name, token, base, QString::number(nowNs()), linesText(content.lines)});
            write({QStringLiteral("save"), QString::number(ms, 'f', 2)});
            const int diff = lineDifference(lineKeys(linesOf(model)), lineKeys(content.lines));
            if (diff)
                write({QStringLiteral("mismatch"), name, QString::number(diff)});
            base = token;
        }
        // Closed: the window's rows go and its holds are let go.
        if (!store.deleteAll())
            engineError(QStringLiteral("close"));
    }

    static QList<OrderFileLine> linesOf(const QList<OrderLineStore::Row>& rows)
    {
        QList<OrderFileLine> lines;
        for (const auto& r : rows)
            lines << r.line;
        return lines;
    }

    // One change in the grid: a line added, a quantity changed or a line removed.
    bool edit(OrderLineStore& store, QList<OrderLineStore::Row>& model)
    {
        const int kind = model.size() < 3 ? 0 : model.size() > 30 ? 2 : int(random_.bounded(3));
        if (kind == 0) {
            OrderFileLine line;
            line.quantity = 1 + random_.bounded(20);
            line.articleNumber = articles_.isEmpty() ? 1000001 : articles_.at(random_.bounded(int(articles_.size())));
            line.description = QStringLiteral("regel s%1p%2 nr %3").arg(number_).arg(qint64(getpid())).arg(++lines_);
            line.gross = Currency::fromCents(qint64(random_.bounded(100000)));
            if (!store.add(line))
                return false;
            // The grid reads the new row back for its identity.
            const auto rows = store.rows();
            if (PendingError::isSet() || rows.isEmpty())
                return false;
            OrderLineStore::Row row = rows.last();
            row.line = line;
            model << row;
            return true;
        }
        const int i = random_.bounded(int(model.size()));
        if (kind == 1) {
            OrderFileLine line = model[i].line;
            line.quantity = 1 + random_.bounded(50);
            if (!store.update(model[i].id, line))
                return false;
            model[i].line = line;
            return true;
        }
        if (!store.remove(model[i].id))
            return false;
        model.removeAt(i);
        return true;
    }

    int number_;
    QString runDir_;
    QString localDir_;
    QFile log_;
    QRandomGenerator random_;
    LoggingUi ui_;
    QuietWindow meter_;
    std::unique_ptr<Database> catalog_;
    std::unique_ptr<Database> orders_;
    qint64 lastStamp_ = -1;
    CatalogChangeWatch catalogWatch_;
    QStringList searchTexts_;
    QList<qint32> articles_;
    int saves_ = 0;
    int lines_ = 0;
};

} // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The updater: the update import of the main window, without the window
// ---------------------------------------------------------------------------------------

int runUpdater(const QString& runDir)
{
    QFile log(runDir + QStringLiteral("/updater.log"));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return 1;
    const auto write = [&](const QStringList& fields) {
        QString line = fields.join(QLatin1Char('\t'));
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        log.write(line.toUtf8() + '\n');
        log.flush();
    };
    LoggingUi ui;
    ui.onMessage = [&](const QString& text) { write({QStringLiteral("message"), text}); };
    Ui::install(&ui);
    const QString dir = runDir + QStringLiteral("/updater/");
    programState().programDirectory = programState().productFile = programState().indexFile = dir;
    auto catalog = Database::open(dir + catalogDatabaseName);
    if (!catalog || !catalog->isOpen()) {
        write({QStringLiteral("message"), PendingError::get().text});
        return 1;
    }
    QuietWindow window;
    CatalogImport import(*catalog, window);
    import.setProductFileDirectory(dir);
    import.setSettingsFile(dir + QStringLiteral("VANDREL4.INI"));
    const qint64 begin = nowNs();
    write({QStringLiteral("begin"), QString::number(begin), QString::number(catalog->changeStamp().value_or(-1))});
    const bool ok = import.run(runDir + QStringLiteral("/update/"), true);
    const qint64 end = nowNs();
    write({QStringLiteral("commit"), QString::number(end), QString::number(catalog->changeStamp().value_or(-1)),
           QString::number(import.counts().articles), QString::number(import.counts().errors), ok ? QStringLiteral("ok") : QStringLiteral("failed")});
    return ok ? 0 : 1;
}

// The named files of from in to (those from lacks are left out); the round's folders are
// the driver's own, made anew at each run from the kept catalog, so a copy that fails
// ends the run with its message and takes nothing from the catalog.
bool copyInto(const QString& from, const QString& to, const QStringList& names)
{
    QDir().mkpath(to);
    for (const QString& name : names) {
        QFile::remove(to + name);
        if (QFileInfo::exists(from + name) && !QFile::copy(from + name, to + name))
            return false;
    }
    return true;
}

// The update: every (articles / 5,000)th article with a changed description, dated the day
// after the delivery; the pair files in full, as the host's update delivers them.
bool writeUpdate(const QString& from, const QString& dir, int articles)
{
    QDir().mkpath(dir);
    demodata::Options options;
    options.articles = articles;
    options.date = deliveryDate;
    const demodata::CatalogWorld world(options);
    const int step = std::max(1, articles / updateArticles);
    int seen = 0, written = 0;
    QByteArray bytes;
    world.forEachArticle([&](const demodata::ArticleRecord& a) {
        if (a.withdrawn || written >= updateArticles || seen++ % step != 0)
            return;
        QString line;
        for (int i = 0; i < int(a.fields.size()); ++i) {
            line += i == 24 ? a.fields[size_t(i)] + QStringLiteral(" herzien") : a.fields[size_t(i)];
            line += QLatin1Char('|');
        }
        bytes += cp1252::fromUnicode(line) + "\r\n";
        ++written;
    });
    bytes += "9999999" + deliveryDate.addDays(1).toString(QStringLiteral("yyyyMMdd")).toLatin1() + "|\r\n";
    // Written whole or not at all (a full disk fails the write, not the open).
    if (soundsave::replaceFile(dir + QStringLiteral("VDCDINFO"), bytes) != 0)
        return false;
    return copyInto(from, dir, {QStringLiteral("ADDIINFO.TXT"), QStringLiteral("ALTEINFO.TXT"), QStringLiteral("GRPINFO.TXT")}) &&
           written == std::min(updateArticles, articles);
}

// ---------------------------------------------------------------------------------------
// The catalog, made once and kept: a template database on the cluster and SQLite files
// ---------------------------------------------------------------------------------------

// The program's first start in dir: the delivery, the empty databases, the import.
bool firstStart(const QString& dir, int articles)
{
    note(QStringLiteral("eerste start in %1: %2 artikelen...").arg(dir).arg(articles));
    QDir(dir).removeRecursively();
    demodata::Options options;
    options.articles = articles;
    options.date = deliveryDate;
    QString error;
    if (!demodata::writeDelivery(dir, options, &error)) {
        note(QStringLiteral("demodata: ") + error);
        return false;
    }
    LoggingUi ui;
    QStringList messages;
    ui.onMessage = [&](const QString& text) {
        if (!text.startsWith(QLatin1String("De aanmaak van artikelinformatie is gereed")))
            messages << text;
    };
    Ui::install(&ui);
    BuildCatalogDatabase(dir, 0);
    BuildOrdersDatabase(dir);
    programState().programDirectory = programState().productFile = programState().indexFile = programState().digitalFile =
        programState().helpFile = dir;
    if (OpenCatalogDatabases(dir) != OpenOutcome::Opened) {
        note(QStringLiteral("eerste start: de catalogus gaat niet open: ") + messages.join(QLatin1Char(';')));
        Ui::install(nullptr);
        return false;
    }
    QuietWindow window;
    ImportActions actions;
    actions.closeDatabase = [] { databaseHandles().closeAll(); };
    {
        CatalogImport import(*databaseHandles().catalog, window, actions);
        import.setProductFileDirectory(dir);
        import.setSettingsFile(dir + QStringLiteral("VANDREL4.INI"));
        import.run(dir, false);
    }
    databaseHandles().closeAll();
    Ui::install(nullptr);
    if (!messages.isEmpty())
        note(QStringLiteral("eerste start: ") + messages.join(QLatin1Char(';')));
    return messages.isEmpty() && scanFileComplete(dir + scanFileName);
}

bool prepareCatalog(Cluster& cluster, const QString& cache, int articles)
{
    const QString marker = cache + QStringLiteral("/catalog-%1.ready").arg(articles);
    if (QFileInfo::exists(marker) &&
        cluster.admin(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(templateDatabase)) &&
        scanFileComplete(cache + QStringLiteral("/pg/") + scanFileName) &&
        QFileInfo::exists(cache + QStringLiteral("/sqlite/") + catalogDatabaseName))
        return true;
    QFile::remove(marker);
    QString error;
    if (!cluster.admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(templateDatabase), &error) ||
        !cluster.admin(QStringLiteral("CREATE DATABASE %1").arg(templateDatabase), &error)) {
        note(QStringLiteral("sjabloondatabase: ") + error);
        return false;
    }
    selectServerEngine(cluster.conninfo(templateDatabase));
    const bool server = firstStart(cache + QStringLiteral("/pg/"), articles);
    selectFileEngine();
    if (!server || !firstStart(cache + QStringLiteral("/sqlite/"), articles))
        return false;
    return soundsave::replaceFile(marker, QByteArray::number(articles)) == 0;
}


// ---------------------------------------------------------------------------------------
// The conductor
// ---------------------------------------------------------------------------------------

struct Options {
    int seconds = 60;
    int seats = 5;
    int articles = 50000;
    bool tsv = false;
    bool killSeat = false;
    bool restartServer = false;
    bool stallServer = false; // the server's processes stopped for stallSeconds
    int stallSeconds = 30;
    bool peer = true;
    QString cache;
};

struct Row {
    QString name, figure, peer, goal;
};

QString number(double v, int decimals) { return v < 0 ? QString() : QString::number(v, 'f', decimals); }

class Conductor {
public:
    explicit Conductor(Options o) : o_(std::move(o)), cluster_(o_.cache + QStringLiteral("/cluster")), runDir_(o_.cache + QStringLiteral("/run")) {}
    ~Conductor() { PQfinish(watcher_); }
    Conductor(const Conductor&) = delete;
    Conductor& operator=(const Conductor&) = delete;

    int run()
    {
        // The driver removes and makes anew folders in its cache (the cluster, the catalogs,
        // the round): only in a folder that is its own, new or marked as such, never in a
        // folder of the user's given by mistake with --cache.
        const QString mark = o_.cache + QStringLiteral("/vandrel-office.cache");
        const QDir cacheDir(o_.cache);
        // (A cache of an earlier driver is known by its catalog's "ready" note.)
        if (cacheDir.exists() && !QFileInfo::exists(mark)
            && cacheDir.entryList({QStringLiteral("catalog-*.ready")}, QDir::Files).isEmpty()
            && !cacheDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
            note(QStringLiteral("bench/office: %1 is geen map van deze meting (het kenmerk vandrel-office.cache "
                                "ontbreekt en de map is niet leeg); er is niets gewijzigd. Kies een lege of nieuwe "
                                "map met --cache.").arg(o_.cache));
            return 1;
        }
        if (!QDir().mkpath(o_.cache)
            || (!QFileInfo::exists(mark) && soundsave::replaceFile(mark, "bench/office\n") != 0)) {
            note(QStringLiteral("bench/office: in %1 kan niet worden geschreven").arg(o_.cache));
            return 1;
        }
        // One run per cache at a time: a second one would remove the first's round folder
        // and drop its database under its seats. The same folder lock as the catalog
        // update's, let go by the system when a run dies.
        UpdateLock cacheLock;
        const UpdateLock::Result locked = cacheLock.tryLock(o_.cache);
        if (locked != UpdateLock::Result::Taken) {
            note(locked == UpdateLock::Result::HeldByAnother
                     ? QStringLiteral("bench/office: een andere meting gebruikt %1 al; wacht tot die klaar is of kies "
                                      "een andere map met --cache").arg(o_.cache)
                     : QStringLiteral("bench/office: in %1 kan geen slotbestand worden gemaakt").arg(o_.cache));
            return 1;
        }
        QString problem;
        note(QStringLiteral("databaseserver starten in %1/cluster...").arg(o_.cache));
        if (!cluster_.start(&problem)) {
            note(QStringLiteral("bench/office: ") + problem);
            return 1;
        }
        const int rc = runWithServer();
        PQfinish(watcher_);
        watcher_ = nullptr;
        cluster_.admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(runDatabase));
        cluster_.stop();
        return rc;
    }

private:
    int runWithServer()
    {
        if (!prepareCatalog(cluster_, o_.cache, o_.articles)) {
            note(QStringLiteral("bench/office: de catalogus is niet te maken"));
            return 1;
        }
        QDir(runDir_).removeRecursively();
        QString error;
        if (!cluster_.admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(runDatabase), &error) ||
            !cluster_.admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(runDatabase, templateDatabase), &error)) {
            note(QStringLiteral("bench/office: ") + error);
            return 1;
        }
        const QString pg = o_.cache + QStringLiteral("/pg/"), sqlite = o_.cache + QStringLiteral("/sqlite/");
        const QStringList scan{scanFileName, scanFileName + QStringLiteral(".stamp")};
        bool ready = writeOrders(runDir_ + QStringLiteral("/orders/")) &&
                     writeUpdate(pg, runDir_ + QStringLiteral("/update/"), o_.articles) &&
                     copyInto(pg, runDir_ + QStringLiteral("/updater/"), scan);
        for (int s = 1; s <= o_.seats; ++s)
            ready = ready && copyInto(pg, runDir_ + QStringLiteral("/seat%1/").arg(s), scan);
        const QString peerDir = runDir_ + QStringLiteral("/peer");
        ready = ready && writeOrders(peerDir + QStringLiteral("/orders/")) &&
                copyInto(sqlite, peerDir + QStringLiteral("/seat1/"), scan + QStringList{catalogDatabaseName, ordersDatabaseName});
        if (!ready) {
            note(QStringLiteral("bench/office: de map van de ronde is niet te vullen"));
            return 1;
        }
        serverRun();
        if (o_.peer)
            peerRun(peerDir);
        return report();
    }

    QProcess* startPart(const QStringList& arguments)
    {
        auto* p = new QProcess;
        // The engine's notices (the server's WARNINGs) go to the part's own file.
        p->setStandardErrorFile(runDir_ + (arguments.value(0) == u"--seat" ? QStringLiteral("/seat%1.err").arg(arguments.value(1)) : QStringLiteral("/updater.err")),
                                QIODevice::Append);
        p->start(QCoreApplication::applicationFilePath(), arguments);
        p->waitForStarted();
        return p;
    }
    QProcess* startSeat(int number, const QString& runDir, bool server)
    {
        QStringList args{QStringLiteral("--seat"), QString::number(number), QStringLiteral("--run"), runDir};
        if (server)
            args << QStringLiteral("--conninfo") << cluster_.conninfo(runDatabase);
        return startPart(args);
    }

    void serverRun()
    {
        note(QStringLiteral("%1 plaatsen, %2 s%3%4...").arg(o_.seats).arg(o_.seconds)
                 .arg(o_.killSeat ? QStringLiteral(", een plaats gedood midden in een opslag") : QString())
                 .arg(o_.restartServer ? QStringLiteral(", de server herstart")
                      : o_.stallServer ? QStringLiteral(", de server %1 s stilgezet").arg(o_.stallSeconds)
                                       : QString()));
        std::vector<QProcess*> seats;
        for (int s = 1; s <= o_.seats; ++s)
            seats.push_back(startSeat(s, runDir_, true));
        const auto t0 = Clock::now();
        const auto at = [&](double fraction) { return t0 + std::chrono::milliseconds(qint64(o_.seconds * 1000 * fraction)); };
        QProcess* updater = nullptr;
        bool restarted = false, armed = false;
        std::optional<Clock::time_point> updaterDoneAt;
        Clock::time_point restartVictimAt{};
        Clock::time_point stallEndsAt{};
        bool victimPending = false;
        QProcess* victim = seats.front();
        QString versionBefore;
        Clock::time_point nextCommitLook{};
        const auto hardEnd = t0 + std::chrono::seconds(o_.seconds * 4 + 300);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto now = Clock::now();
            // Seats print "saving" as a save begins; only the victim's is acted on.
            for (QProcess* p : seats) {
                const QByteArray out = p->readAllStandardOutput();
                if (armed && p == victim && out.contains("saving")) {
                    ::kill(pid_t(p->processId()), SIGKILL);
                    killedAtNs_ = nowNs();
                    armed = false;
                    restartVictimAt = now + std::chrono::seconds(2);
                    victimPending = true;
                    note(QStringLiteral("plaats 1 gedood (kill -9) midden in een opslag"));
                }
            }
            if (o_.killSeat && !killedAtNs_ && !armed && now >= at(0.4))
                armed = true;
            if (victimPending && now >= restartVictimAt) {
                victimPending = false;
                victim->waitForFinished(2000);
                seats.push_back(startSeat(1, runDir_, true));
                victim = nullptr;
                note(QStringLiteral("plaats 1 opnieuw gestart"));
            }
            if (o_.restartServer && !restarted && now >= at(0.3)) {
                restarted = true;
                note(QStringLiteral("server herstarten..."));
                const auto r0 = Clock::now();
                serverRestarted_ = cluster_.restart();
                serverDownS_ = msSince(r0) / 1000;
                note(QStringLiteral("server herstart: %1 (%2 s)").arg(serverRestarted_ ? QStringLiteral("gelukt") : QStringLiteral("mislukt")).arg(serverDownS_, 0, 'f', 1));
            }
            if (o_.stallServer && !stallStartNs_ && now >= at(0.3)) {
                stallStartNs_ = cluster_.signalAll(SIGSTOP) ? nowNs() : -1;
                stallEndsAt = now + std::chrono::seconds(o_.stallSeconds);
                note(QStringLiteral("server stilgezet (SIGSTOP)"));
            }
            if (stallStartNs_ > 0 && !stallEndNs_ && now >= stallEndsAt) {
                cluster_.signalAll(SIGCONT);
                stallEndNs_ = nowNs();
                note(QStringLiteral("server gaat weer verder (SIGCONT)"));
            }
            // The update comes after a stall, not into it.
            const bool stallOver = !o_.stallServer || (stallEndNs_ && now >= stallEndsAt + std::chrono::seconds(3));
            if (!updater && now >= at(0.5) && stallOver) {
                note(QStringLiteral("update van %1 artikelen inlezen...").arg(updateArticles));
                versionBefore = catalogVersion();
                updater = startPart({QStringLiteral("--import"), QStringLiteral("--run"), runDir_, QStringLiteral("--conninfo"), cluster_.conninfo(runDatabase)});
            }
            if (updater && !commitNs_ && now >= nextCommitLook) {
                nextCommitLook = now + std::chrono::milliseconds(20);
                lookForCommit(versionBefore);
            }
            if (updater && !updaterDoneAt && updater->state() == QProcess::NotRunning) {
                updaterDoneAt = now;
                note(QStringLiteral("update ingelezen"));
            }
            // Every seat gets a few seconds after the update to notice it.
            const bool done = now >= at(1.0) && updaterDoneAt && now >= *updaterDoneAt + std::chrono::seconds(3) && !victimPending;
            if (done || now >= hardEnd)
                break;
            QThread::msleep(1);
        }
        soundsave::replaceFile(runDir_ + QStringLiteral("/stop"), QByteArray());
        for (QProcess* p : seats) {
            if (p->state() != QProcess::NotRunning && !p->waitForFinished(60000)) {
                ++hungSeats_;
                p->kill();
                p->waitForFinished();
            }
        }
        if (updater && updater->state() != QProcess::NotRunning) {
            updaterUnfinished_ = true;
            updater->kill();
            updater->waitForFinished();
        }
        runSeconds_ = msSince(t0) / 1000;
        const QString left = adminValue(QStringLiteral("SELECT count(*) FROM vd_ordr4.\"BestelRegels\""));
        leftRows_ = left.isEmpty() ? -1 : left.toInt();
        qDeleteAll(seats);
        delete updater;
    }

    void peerRun(const QString& peerDir)
    {
        const int seconds = std::max(3, o_.seconds / 4);
        note(QStringLiteral("dezelfde plaats op een computer met SQLite, %1 s...").arg(seconds));
        QProcess* p = startSeat(1, peerDir, false);
        p->waitForFinished(seconds * 1000);
        soundsave::replaceFile(peerDir + QStringLiteral("/stop"), QByteArray());
        if (!p->waitForFinished(60000)) {
            p->kill();
            p->waitForFinished();
        }
        delete p;
    }

    // The office's catalog version, read as the seats read it (empty: none or not read).
    QString catalogVersion()
    {
        if (!watcher_ || PQstatus(watcher_) != CONNECTION_OK) {
            PQfinish(watcher_);
            watcher_ = PQconnectdb(cluster_.conninfo(runDatabase).toUtf8().constData());
        }
        PGresult* r = PQexec(watcher_, "SELECT \"Waarde\" FROM vd_clnt4.\"KantoorWaarden\" WHERE \"Naam\" = 'CatalogusVersie'");
        const QString value = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return value;
    }
    // The import's commit: the first moment its new version can be read.
    void lookForCommit(const QString& before)
    {
        const QString now = catalogVersion();
        if (!now.isEmpty() && now != before)
            commitNs_ = nowNs();
    }

    QString adminValue(const QString& sql)
    {
        PGconn* c = PQconnectdb(cluster_.conninfo(runDatabase).toUtf8().constData());
        QString value;
        if (PQstatus(c) == CONNECTION_OK) {
            PGresult* r = PQexec(c, sql.toUtf8().constData());
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0)
                value = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(c);
        return value;
    }

    // The figures; 0 when errors and lost or doubled lines are both 0, else 3.
    int report()
    {
        QStringList seatFiles;
        for (int s = 1; s <= o_.seats; ++s)
            seatFiles << runDir_ + QStringLiteral("/seat%1.log").arg(s);
        const SeatLogs logs = readSeatLogs(seatFiles, o_.restartServer || o_.stallServer);
        const SeatLogs peer = readSeatLogs({runDir_ + QStringLiteral("/peer/seat1.log")}, false);
        QStringList detail;
        const int lost = linesLostOrDoubled(logs, runDir_ + QStringLiteral("/orders/"), detail);

        // The update: when it was done, and when each seat first read the count it left.
        qint64 commitNs = 0, finalStamp = -1, beginStamp = -1;
        int updated = 0, importErrors = 0, importMessages = 0;
        double importS = -1;
        QFile u(runDir_ + QStringLiteral("/updater.log"));
        if (u.open(QIODevice::ReadOnly)) {
            qint64 beginNs = 0;
            while (!u.atEnd()) {
                const QStringList v = QString::fromUtf8(u.readLine()).chopped(1).split(QLatin1Char('\t'));
                if (v.value(0) == u"begin")
                    beginNs = v.value(1).toLongLong(), beginStamp = v.value(2).toLongLong();
                else if (v.value(0) == u"message")
                    ++importMessages, detail << QStringLiteral("update: ") + v.value(1);
                else if (v.value(0) == u"commit") {
                    commitNs = v.value(1).toLongLong();
                    finalStamp = v.value(2).toLongLong();
                    updated = v.value(3).toInt();
                    importErrors = v.value(4).toInt();
                    importS = double(commitNs - beginNs) / 1e9;
                }
            }
        }
        // From the import's commit until every seat alive then noticed the new version.
        double visible = -1;
        if (commitNs_ && finalStamp >= 0) {
            visible = 0;
            for (qsizetype i = 0; i < logs.stamps.size(); ++i) {
                const auto& seat = logs.stamps[i];
                if (seat.isEmpty() || seat.first().first > commitNs_)
                    continue; // a seat started after the update saw it from its start
                const QList<qint64> seen = logs.updatesSeen.value(i);
                const auto first = std::find_if(seen.begin(), seen.end(), [&](qint64 ns) { return ns >= commitNs_; });
                if (first == seen.end()) {
                    // A seat killed before the update does not count; one alive at the end must have seen it.
                    if (seat.last().first > commitNs_ + 3'000'000'000LL) {
                        visible = -1;
                        detail << QStringLiteral("een plaats zag de update niet");
                        break;
                    }
                    continue;
                }
                visible = std::max(visible, double(*first - commitNs_) / 1e9);
            }
        }
        // Actions that read a count between the one before the update and the one after it.
        // Where the import is one server transaction this only says the sequence moved while
        // it was open (a sequence is outside transactions): the seat still read the old
        // catalog, whole. Imported in batches, it worked on a catalog changed in part.
        int partial = 0;
        for (const auto& seat : logs.stamps)
            for (const auto& s : seat)
                partial += beginStamp >= 0 && s.second > beginStamp && s.second < finalStamp;
        const int errors = logs.errors + logs.wrongLists + hungSeats_ + importMessages + (updaterUnfinished_ ? 1 : 0) +
                           (o_.restartServer && !serverRestarted_ ? 1 : 0) + (o_.stallServer && stallStartNs_ <= 0 ? 1 : 0);

        QList<Row> rows{
            {QStringLiteral("errors"), QString::number(errors), QString::number(peer.errors + peer.wrongLists), QStringLiteral("0")},
            {QStringLiteral("lines_lost_or_doubled"), QString::number(lost), QString(), QStringLiteral("0")},
            {QStringLiteral("update_visible_s"), number(visible, 3), QString(), QStringLiteral("-")},
            {QStringLiteral("update_partial_reads"), finalStamp < 0 ? QString() : QString::number(partial), QString(), QStringLiteral("-")},
            {QStringLiteral("search_p50_ms"), number(percentile(logs.searchMs, 0.5), 1), number(percentile(peer.searchMs, 0.5), 1), QStringLiteral("-")},
            {QStringLiteral("search_p95_ms"), number(percentile(logs.searchMs, 0.95), 1), number(percentile(peer.searchMs, 0.95), 1), QStringLiteral("-")},
            {QStringLiteral("save_p50_ms"), number(percentile(logs.saveMs, 0.5), 1), number(percentile(peer.saveMs, 0.5), 1), QStringLiteral("-")},
            {QStringLiteral("save_p95_ms"), number(percentile(logs.saveMs, 0.95), 1), number(percentile(peer.saveMs, 0.95), 1), QStringLiteral("-")},
            {QStringLiteral("search_lists_wrong"), QString::number(logs.wrongLists), QString::number(peer.wrongLists), QStringLiteral("0")},
            {QStringLiteral("engine_errors"), QString::number(logs.errors), QString::number(peer.errors), QStringLiteral("0")},
            {QStringLiteral("connection_errors_expected"), QString::number(logs.connectionErrors), QString(), QStringLiteral("-")},
            {QStringLiteral("searches"), QString::number(logs.searches), QString::number(peer.searches), QStringLiteral("-")},
            {QStringLiteral("saves"), QString::number(logs.saves), QString::number(peer.saves), QStringLiteral("-")},
            {QStringLiteral("orders_refused_in_use"), QString::number(logs.refusals), QString(), QStringLiteral("-")},
            {QStringLiteral("scan_file_rebuilds"), QString::number(logs.rebuilds), QString(), QStringLiteral("-")},
            {QStringLiteral("update_articles"), QString::number(updated), QString(), QString::number(updateArticles)},
            {QStringLiteral("update_import_s"), number(importS, 1), QString(), QStringLiteral("-")},
            {QStringLiteral("order_rows_left"), QString::number(leftRows_), QString(), QStringLiteral("-")},
            {QStringLiteral("run_s"), number(runSeconds_, 1), QString(), QStringLiteral("-")},
        };
        if (o_.stallServer) {
            const StallFigures stall = stallFigures(logs, stallStartNs_, stallEndNs_);
            rows << Row{QStringLiteral("stall_max_gap_s"), number(stall.maxGapS, 3), QString(), QStringLiteral("0.25")}
                 << Row{QStringLiteral("stall_detected_s"), number(stall.detectedS, 1), QString(), QStringLiteral("20")};
            detail << stall.detail;
        }
        if (importErrors)
            detail << QStringLiteral("update: %1 artikelen met een fout").arg(importErrors);
        for (auto it = logs.errorKinds.begin(); it != logs.errorKinds.end(); ++it)
            detail << QStringLiteral("%1x %2").arg(it.value()).arg(it.key());
        for (auto it = peer.errorKinds.begin(); it != peer.errorKinds.end(); ++it)
            detail << QStringLiteral("SQLite: %1x %2").arg(it.value()).arg(it.key());
        if (o_.killSeat && !killedAtNs_)
            detail << QStringLiteral("plaats 1 is niet gedood: geen opslag na 40 % van de tijd");
        if (killedAtNs_)
            detail << killReport(logs);
        if (hungSeats_)
            detail << QStringLiteral("%1 plaatsen stopten niet binnen 60 s").arg(hungSeats_);
        if (updaterUnfinished_)
            detail << QStringLiteral("de update was niet klaar aan het eind");

        if (o_.tsv) {
            for (const Row& r : rows)
                std::printf("%s\t%s\t%s\t%s\n", qPrintable(r.name), qPrintable(r.figure), qPrintable(r.peer), qPrintable(r.goal));
            for (const QString& d : std::as_const(detail))
                std::printf("# %s\n", qPrintable(d));
        } else {
            std::printf("%-28s %12s %12s  %s\n", "meting", "server", "SQLite", "doel");
            for (const Row& r : rows)
                std::printf("%-28s %12s %12s  %s\n", qPrintable(r.name), qPrintable(r.figure.isEmpty() ? QStringLiteral("-") : r.figure),
                            qPrintable(r.peer.isEmpty() ? QStringLiteral("-") : r.peer), qPrintable(r.goal));
            for (const QString& d : std::as_const(detail))
                std::printf("  %s\n", qPrintable(d));
        }
        std::fflush(stdout);
        return errors == 0 && lost == 0 ? 0 : 3;
    }

    // The save the kill cut off: how far it had come, whether it landed, and when another
    // seat could open that order again (the server let go of the dead seat's hold).
    QString killReport(const SeatLogs& logs) const
    {
        QString order;
        SeatLogs::Version cut;
        for (auto it = logs.versions.begin(); it != logs.versions.end(); ++it)
            for (const auto& v : it.value())
                if (!v.confirmed && v.ns <= *killedAtNs_ && v.ns > cut.ns)
                    cut = v, order = it.key();
        if (order.isEmpty())
            return QStringLiteral("plaats 1 gedood, maar geen begonnen opslag gevonden");
        bool landed = false;
        for (const auto& v : logs.versions.value(order))
            landed = landed || (v.confirmed && v.base == cut.token);
        QFile f(runDir_ + QStringLiteral("/orders/") + order);
        if (f.open(QIODevice::ReadOnly))
            landed = landed || readOrderFile(f.readAll()).order.reference == cut.token;
        qint64 reopened = 0;
        for (const qint64 ns : logs.openedAt.value(order))
            if (ns > *killedAtNs_ && (!reopened || ns < reopened))
                reopened = ns;
        return QStringLiteral("plaats 1 gedood (kill -9) %1 ms na het begin van de opslag %2 van %3; die opslag staat %4 in het "
                              "bestand; %5; de plaats is na 2 s opnieuw gestart")
            .arg(double(*killedAtNs_ - cut.ns) / 1e6, 0, 'f', 2)
            .arg(cut.token, order, landed ? QStringLiteral("wel") : QStringLiteral("niet"),
                 reopened ? QStringLiteral("de order ging %1 s na de kill weer open bij een plaats").arg(double(reopened - *killedAtNs_) / 1e9, 0, 'f', 2)
                          : QStringLiteral("de order ging daarna niet meer open"));
    }

    Options o_;
    Cluster cluster_;
    QString runDir_;
    std::optional<qint64> killedAtNs_;
    PGconn* watcher_ = nullptr; // the conductor's look at the catalog version
    qint64 commitNs_ = 0;
    bool serverRestarted_ = false;
    double serverDownS_ = 0;
    qint64 stallStartNs_ = 0, stallEndNs_ = 0; // -1: the server could not be stopped
    int hungSeats_ = 0;
    bool updaterUnfinished_ = false;
    double runSeconds_ = 0;
    int leftRows_ = -1;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    Options o;
    o.cache = QDir::tempPath() + QStringLiteral("/vandrel-office-%1").arg(getuid());
    int seat = 0;
    bool import = false;
    QString runDir, conninfo;
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        const QString& a = args[i];
        if (a == u"--tsv")
            o.tsv = true;
        else if (a == u"--kill-seat")
            o.killSeat = true;
        else if (a == u"--restart-server")
            o.restartServer = true;
        else if (a == u"--stall-server")
            o.stallServer = true;
        else if (a == u"--no-peer")
            o.peer = false;
        else if (a == u"--seconds" && hasValue)
            o.seconds = std::max(1, args[++i].toInt());
        else if (a == u"--seats" && hasValue)
            o.seats = std::max(1, args[++i].toInt());
        else if (a == u"--articles" && hasValue)
            o.articles = std::max(updateArticles, args[++i].toInt());
        else if (a == u"--cache" && hasValue)
            o.cache = args[++i];
        // The parts the conductor starts.
        else if (a == u"--seat" && hasValue)
            seat = args[++i].toInt();
        else if (a == u"--import")
            import = true;
        else if (a == u"--run" && hasValue)
            runDir = args[++i];
        else if (a == u"--conninfo" && hasValue)
            conninfo = args[++i];
        else {
            std::fprintf(stderr, "gebruik: office [--seconds N] [--seats N] [--articles N] [--kill-seat] [--restart-server] [--stall-server] "
                                 "[--tsv] [--no-peer] [--cache map]\n");
            return 2;
        }
    }
    if (seat > 0 || import) {
        if (!conninfo.isEmpty())
            selectServerEngine(conninfo);
        return seat > 0 ? Seat(seat, runDir).run() : runUpdater(runDir);
    }
    if (o.killSeat && o.seats < 2)
        o.seats = 2;
    return Conductor(o).run();
}
