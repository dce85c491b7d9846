// vandrel-speedtable --program <executable> [--repeat N] [--only name,name] [--keep dir [--reuse]]
//
// Measures the program and, in the same run, its peers on the same bytes, and prints one
// tab-separated row per measure: name, program, peer, ratio, goal (seconds, or MB for
// memory; peer and ratio empty where the goal is absolute). bench/run.sh builds it in
// Release and formats the table. Progress goes to stderr.
//
// The data are the demo generator's: a delivery of 100,000 articles for the import, and
// one of 500,000 articles (with its complementary and alternative articles) whose first
// start is measured and whose catalog then serves the scan file, search, update and
// start-up measures. Each figure is the median of the repeats (the event-loop gap: the
// largest seen), so a burst of load from other processes does not decide it.

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/privateprofile.h"
#include "app/core/processmemory.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/engineselection.h"
#include "catalogdb/recordset.h"
#include "catalogdb/scanfile.h"
#include "catalogdb/serversettings.h"
#include "exchange/articleexport.h"
#include "exchange/articlefile.h"
#include "exchange/catalogimport.h"
#include "hostlink/commsettings.h"
#include "tools/demodata/catalogfiles.h"
#include "tools/demodata/catalogworld.h"
#include "tools/demodata/demodata.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace vandrel;
namespace qp = vandrel::quickpak;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The resident memory a stretch of work adds at its peak (the kernel's high-water mark,
// reset at start); -1 where the kernel cannot reset it.
class ResidentPeak {
public:
    ResidentPeak()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        ok_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        startKb_ = processStatusKb("VmRSS:");
    }
    double growthMb() const
    {
        const qint64 peak = processStatusKb("VmHWM:");
        return ok_ && startKb_ > 0 && peak > 0 ? std::max<qint64>(0, peak - startKb_) / 1024.0 : -1;
    }

private:
    qint64 startKb_ = 0;
    bool ok_ = false;
};

void note(const char* format, const QString& text = QString())
{
    std::fprintf(stderr, format, qPrintable(text));
    std::fflush(stderr);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Answers every message with OK and notes when the first start's last message came.
struct BenchUi final : Ui {
    int messages = 0;
    QStringList texts;
    std::optional<Clock::time_point> restartMessageAt;
    MsgAnswer message(const Message& m) override
    {
        if (m.text.startsWith(QLatin1String("De aanmaak van artikelinformatie is gereed")))
            restartMessageAt = Clock::now();
        else
            ++messages, texts << m.text;
        return MsgAnswer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> openFileName(const FileDialogRequest&) override { return {}; }
    std::optional<QString> saveFileName(const FileDialogRequest&) override
    {
        return saveAs.isEmpty() ? std::nullopt : std::optional<QString>(saveAs);
    }
    QString saveAs; // the exports' file
};

// The main window as the import drives it: its refreshes let events run, as the
// progress window's do. Given a database file, it also notes the largest size its
// write-ahead log reached at those points (each batch of 100 records, and every 20 ms
// while the indexes are built), so the log's growth is read in the same run.
struct BenchWindow final : ImportWindow, ProgressMeter {
    explicit BenchWindow(const QString& database = QString())
        : log(database.isEmpty() ? QString() : database + QStringLiteral("-wal"))
    {
    }
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override
    {
        noteLog();
        pumpEvents();
    }
    void close() override {}
    void noteLog()
    {
        if (!log.isEmpty())
            logPeak = std::max(logPeak, QFileInfo(log).size());
    }
    double logPeakMb() const { return double(logPeak) / (1024.0 * 1024.0); }
    qint64 logSize() const { return log.isEmpty() ? 0 : QFileInfo(log).size(); }

    QString log;
    qint64 logPeak = 0;
};

// The longest time between two passes of the event loop while it runs.
class GapWatch {
public:
    GapWatch()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
            last_ = now;
        });
    }
    void start()
    {
        last_ = Clock::now();
        longest_ = 0;
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        longest_ = std::max(longest_, secondsSince(last_));
        return longest_;
    }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// A fresh copy of a database under the benchmark's own name: a log an earlier run left
// beside that name would otherwise be taken for the new copy's.
bool copyDatabase(const QString& from, const QString& to)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(to + QLatin1String(suffix));
    return copyFile(from, to);
}

// An empty catalog database as the first open leaves it (working column names).
QString emptyCatalog(const QString& dir)
{
    // A folder kept from an earlier run (--keep) holds the renamed catalog: that file, and
    // nothing else of the folder, is built anew.
    QDir().mkpath(dir);
    const QString file = dir + QLatin1Char('/') + catalogDatabaseName;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
    BuildCatalogDatabase(dir + QLatin1Char('/'), 0);
    auto db = Database::open(file);
    auto td = db->tableDef(QStringLiteral("Products"));
    td->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr"));
    td->field(QStringLiteral("PrijsPer"))->setName(QStringLiteral("Per"));
    return file;
}

struct Row {
    QString name;
    double program = -1;
    std::optional<double> peer;
    QString goal;
};

QString number(double v) { return v < 0 ? QString() : QString::number(v, 'f', v >= 100 ? 1 : 4); }

void print(const Row& r)
{
    const bool ok = r.program >= 0 && (!r.peer || *r.peer > 0);
    const QString ratio = ok && r.peer ? QString::number(r.program / *r.peer, 'f', 3) : QString();
    std::printf("%s\t%s\t%s\t%s\t%s\n", qPrintable(r.name), qPrintable(number(r.program)),
                qPrintable(r.peer ? number(*r.peer) : QString()), qPrintable(ratio), qPrintable(r.goal));
    std::fflush(stdout);
}

class SpeedTable {
public:
    SpeedTable(QString program, int repeat, QStringList only, const QString& keep, bool reuse, QString server)
        : program_(std::move(program)), repeat_(repeat), only_(std::move(only)), reuse_(reuse && !keep.isEmpty()),
          server_(std::move(server))
    {
        base_ = (keep.isEmpty() ? tmp_.path() : keep) + QLatin1Char('/');
        QDir().mkpath(base_);
        qputenv("VANDREL_WINDIR", QFile::encodeName(base_ + QStringLiteral("windows")));
        QDir().mkpath(base_ + QStringLiteral("windows"));
        Ui::install(&ui_);
    }
    ~SpeedTable() { Ui::install(nullptr); }

    void run()
    {
        if (wanted({"import_100k", "import_100k_tool", "import_100k_durable", "import_max_gap",
                    "import_100k_engine_floor", "import_100k_wal_peak_mb"}))
            importHundredThousand();
        if (wanted({"first_start_500k", "first_start_500k_wal_peak_mb", "scan_build_500k", "search_two_words_500k",
                    "update_5k_into_500k", "update_5k_into_500k_wal_peak_mb", "start_500k", "start_500k_mb",
                    "export_std_500k", "export_overview_500k", "export_max_gap"})) {
            firstStart();
            if (wanted({"scan_build_500k"}))
                scanBuild();
            if (wanted({"search_two_words_500k"}))
                search();
            if (wanted({"update_5k_into_500k", "update_5k_into_500k_wal_peak_mb"}))
                update();
            if (wanted({"export_std_500k", "export_overview_500k", "export_max_gap"}))
                exports();
            if (wanted({"start_500k", "start_500k_mb"}))
                start();
        }
        if (wanted({"import_100k_pg", "search_two_words_500k_pg", "start_500k_pg", "export_std_500k_pg",
                    "export_std_500k_pg_mb", "export_max_gap_pg"}))
            serverRows();
    }

private:
    bool wanted(std::initializer_list<const char*> names) const
    {
        if (only_.isEmpty())
            return true;
        for (const char* n : names)
            if (only_.contains(QLatin1String(n)))
                return true;
        return false;
    }

    void report(const Row& r)
    {
        if (only_.isEmpty() || only_.contains(r.name))
            print(r);
    }

    // One import into a fresh copy of the empty catalog; seconds, or -1 on failure.
    // logPeakMb: the largest size of the write-ahead log seen during it.
    double importOnce(const QString& importDir, bool diskWaits, GapWatch* gaps, double* logPeakMb = nullptr)
    {
        const QString file = base_ + QStringLiteral("import/") + catalogDatabaseName;
        QDir().mkpath(base_ + QStringLiteral("import"));
        if (!copyDatabase(emptyCatalog100k_, file))
            return -1;
        auto db = Database::open(file);
        if (!db)
            return -1;
        if (!diskWaits)
            db->execute(QStringLiteral("PRAGMA synchronous = OFF"));
        BenchWindow window(file);
        CatalogImport import(*db, window);
        import.setProductFileDirectory(base_ + QStringLiteral("import/"));
        ui_.messages = 0;
        if (gaps)
            gaps->start();
        const auto t0 = Clock::now();
        import.run(importDir, true);
        const double s = secondsSince(t0);
        if (gaps)
            gaps->stop();
        window.noteLog();
        if (logPeakMb)
            *logPeakMb = std::max(*logPeakMb, window.logPeakMb());
        if (window.logSize() > 0)
            note("import: het log is na afloop niet leeg (%s bytes)\n", QString::number(window.logSize()));
        if (ui_.messages != 0 || import.counts().articles < 100000) {
            note("import: %s\n", ui_.texts.join(QLatin1Char(';')));
            return -1;
        }
        return s;
    }

    double sqliteToolOnce(const QString& rows)
    {
        const QString file = base_ + QStringLiteral("tool.mdb");
        if (!copyDatabase(emptyCatalog100k_, file))
            return -1;
        QProcess p;
        // The tool as it comes: rollback journal, full synchronisation, one transaction.
        const QStringList args{file, QStringLiteral("PRAGMA journal_mode=DELETE;"), QStringLiteral(".mode ascii"),
                               QStringLiteral(".separator | \\n"), QStringLiteral(".import ") + rows + QStringLiteral(" Products")};
        const auto t0 = Clock::now();
        p.start(QStringLiteral("sqlite3"), args);
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
        return secondsSince(t0);
    }

    // What the engine itself needs for the same rows under the import's rules: the raw C
    // interface, write-ahead log with normal synchronisation, a commit every 100 rows and
    // the secondary indexes built at the end, with the fields bound as the tool binds them.
    // No field checks, no conversions, no window: the limit the import works towards.
    double engineFloorOnce(const QString& rows)
    {
        const QString file = base_ + QStringLiteral("floor.mdb");
        QFile in(rows);
        if (!copyDatabase(emptyCatalog100k_, file) || !in.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = in.readAll();
        const char* const secondary[][2] = {{"GroupKey", "ProduktGroep"},
                                            {"SeriesKey", "SerieKode"},
                                            {"SupplCodeKey", "ArtNummerLev"},
                                            {"EANKey", "EANNummer"},
                                            {"DrawingKey", "TekeningNummer"}};
        sqlite3* db = nullptr;
        const auto t0 = Clock::now();
        bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK
                  && sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536",
                                  nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_wal_autocheckpoint(db, 8192);
        for (const auto& ix : secondary)
            ok = ok && sqlite3_exec(db, QByteArray("DROP INDEX \"Products.") .append(ix[0]).append('"').constData(),
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
        QByteArray insert = "INSERT INTO Products VALUES (?";
        for (int i = 1; i < 28; ++i)
            insert += ",?";
        insert += ')';
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, insert.constData(), -1, &st, nullptr) == SQLITE_OK
             && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        int count = 0;
        for (qsizetype at = 0; ok && at < bytes.size();) {
            qsizetype end = bytes.indexOf('\n', at);
            if (end < 0)
                end = bytes.size();
            int column = 1;
            for (qsizetype from = at, i = at; i <= end && column <= 28; ++i) {
                if (i == end || bytes[i] == '|') {
                    sqlite3_bind_text(st, column++, bytes.constData() + from, int(i - from), SQLITE_STATIC);
                    from = i + 1;
                }
            }
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
            if (ok && ++count % 100 == 0)
                ok = sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
            at = end + 1;
        }
        sqlite3_finalize(st);
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const auto& ix : secondary)
            ok = ok && sqlite3_exec(db, QByteArray("CREATE INDEX \"Products.").append(ix[0]).append("\" ON Products (\"")
                                            .append(ix[1]).append("\")").constData(),
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            note("import: engine floor: %s\n", QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return ok && count >= 100000 ? secondsSince(t0) : -1;
    }

    // The delivery of 100,000 articles in importDir, and the same rows for the peers in rows:
    // one line each, every column as the import stores it in text.
    void writeDelivery100k(const QString& importDir, const QString& rows)
    {
        note("import: 100.000 artikelen maken...\n");
        QDir().mkpath(importDir);
        demodata::Options options;
        options.articles = 100000;
        const demodata::CatalogWorld world(options);
        {
            QFile out(importDir + QStringLiteral("VDCDINFO"));
            out.open(QIODevice::WriteOnly);
            demodata::writeArticleFile(world, out);
        }
        // The same rows for the tool: one line each, every column as the import stores it
        // in text (the tool converts by column affinity as the import's engine does).
        {
            QFile in(importDir + QStringLiteral("VDCDINFO"));
            in.open(QIODevice::ReadOnly);
            ArticleFile reader(in);
            QFile cli(rows);
            cli.open(QIODevice::WriteOnly);
            QStringList fields;
            QSet<qint32> seen;
            while (reader.readRecord(fields)) {
                const auto nr = articleNumber(fields.at(0));
                if (!nr)
                    break;
                if (fields.size() < 25 || isWithdrawn(fields.at(24)) || seen.contains(*nr))
                    continue;
                seen.insert(*nr);
                while (fields.size() < 26)
                    fields << fields.at(24);
                QString line = fields.mid(0, 26).join(QLatin1Char('|')) + QStringLiteral("|-1|0\n");
                line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
                cli.write(line.toUtf8());
            }
        }
    }

    void importHundredThousand()
    {
        const QString importDir = base_ + QStringLiteral("delivery100k/"), rows = base_ + QStringLiteral("rows.txt");
        emptyCatalog100k_ = emptyCatalog(base_ + QStringLiteral("empty"));
        writeDelivery100k(importDir, rows);
        std::vector<double> shipped, noWaits, tool, floor;
        double gap = 0, logPeak = 0;
        GapWatch watch;
        for (int i = 0; i < repeat_; ++i) {
            note("import: ronde %s\n", QString::number(i + 1));
            shipped.push_back(importOnce(importDir, true, &watch, &logPeak));
            gap = std::max(gap, watch.stop());
            noWaits.push_back(importOnce(importDir, false, nullptr));
            tool.push_back(sqliteToolOnce(rows));
            floor.push_back(engineFloorOnce(rows));
        }
        const double program = median(shipped);
        // The goal is against the engine's floor; the tool's figure stays beside it.
        report({QStringLiteral("import_100k"), program, median(floor), QStringLiteral("<=1.15x floor")});
        report({QStringLiteral("import_100k_tool"), program, median(tool), QStringLiteral("-")});
        report({QStringLiteral("import_100k_durable"), program, median(noWaits), QStringLiteral("<=1.2x")});
        report({QStringLiteral("import_max_gap"), gap, std::nullopt, QStringLiteral("<0.1 s")});
        report({QStringLiteral("import_100k_engine_floor"), median(floor), median(tool), QStringLiteral("limit")});
        // The largest of the repeats: the log must stay small every time.
        report({QStringLiteral("import_100k_wal_peak_mb"), logPeak, std::nullopt, QStringLiteral("<=64 MB")});
    }

    void firstStart()
    {
        data_ = base_ + QStringLiteral("data/");
        if (reuse_ && scanFileComplete(data_ + scanFileName)) {
            // --reuse: the catalog a kept earlier run left behind (for profiling one measure).
            note("eerste start: de bewaarde catalogus wordt gebruikt\n");
            ready_ = true;
            return;
        }
        note("eerste start: levering van 500.000 artikelen maken...\n");
        demodata::Options options;
        options.articles = 500000;
        options.date = QDate::currentDate();
        QString error;
        if (!demodata::writeDelivery(data_, options, &error)) {
            note("demodata: %s\n", error);
            return;
        }
        BuildCatalogDatabase(data_, 0);
        BuildOrdersDatabase(data_);
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = data_;
        if (OpenCatalogDatabases(data_) != OpenOutcome::Opened) {
            note("eerste start: de catalogus gaat niet open\n");
            return;
        }
        note("eerste start: inlezen...\n");
        BenchWindow window(data_ + catalogDatabaseName);
        ImportActions actions;
        actions.closeDatabase = [] { databaseHandles().closeAll(); };
        CatalogImport import(*databaseHandles().catalog, window, actions);
        import.setProductFileDirectory(data_);
        import.setSettingsFile(settingsFileName());
        ui_.restartMessageAt.reset();
        ui_.messages = 0;
        const auto t0 = Clock::now();
        import.run(data_, false);
        databaseHandles().closeAll();
        const double s = ui_.restartMessageAt ? std::chrono::duration<double>(*ui_.restartMessageAt - t0).count() : -1;
        if (ui_.messages != 0)
            note("eerste start: %s\n", ui_.texts.join(QLatin1Char(';')));
        report({QStringLiteral("first_start_500k"), ui_.messages == 0 ? s : -1, std::nullopt, QStringLiteral("<12 s")});
        report({QStringLiteral("first_start_500k_wal_peak_mb"), ui_.messages == 0 ? window.logPeakMb() : -1, std::nullopt,
                QStringLiteral("<=64 MB")});
        ready_ = s > 0;
    }

    void scanBuild()
    {
        if (!ready_)
            return report({QStringLiteral("scan_build_500k"), -1, std::nullopt, QStringLiteral("<0.7 s")});
        note("zoekbestand bouwen...\n");
        auto db = Database::open(data_ + catalogDatabaseName);
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        rs->setIndex(QStringLiteral("PrimaryKey"));
        BenchWindow meter;
        std::vector<double> times;
        for (int i = 0; i < repeat_; ++i) {
            const auto t0 = Clock::now();
            // As the import calls it: inside one read transaction.
            db->beginTrans();
            const int error = BuildScanFile(base_ + QStringLiteral("build.scn"), *rs, QStringLiteral("ArtikelNr"),
                                            QStringLiteral("Beschrijving"), &meter);
            db->commitTrans();
            times.push_back(error == 0 ? secondsSince(t0) : -1);
        }
        report({QStringLiteral("scan_build_500k"), median(times), std::nullopt, QStringLiteral("<0.7 s")});
    }

    // Two words of an entry near the end whose longer word first occurs in the last
    // tenth of the file, so neither the search nor grep can stop early.
    std::pair<QString, QString> searchWords(const QString& scan)
    {
        QFile f(scan);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll().toLower();
        const qsizetype tenth = bytes.size() * 9 / 10;
        qsizetype at = bytes.lastIndexOf('@', bytes.size() - 513);
        while (at > tenth) {
            const qsizetype prev = bytes.lastIndexOf('@', at - 1);
            const QByteArray entry = bytes.mid(prev + 1, at - prev - 1);
            const QList<QByteArray> words = entry.mid(entry.indexOf('|') + 1).split(' ');
            for (const QByteArray& w : words) {
                if (w.size() < 6 || bytes.indexOf(w) < tenth)
                    continue;
                for (const QByteArray& other : words)
                    if (other != w && !other.isEmpty() && other.size() <= w.size())
                        return {cp1252::toUnicode(other + " " + w), cp1252::toUnicode(w)};
            }
            at = prev;
        }
        return {};
    }

    void search() { searchRow(QStringLiteral("search_two_words_500k"), data_, ready_); }

    // Two words through a catalog's scan file, each hit sought in the catalog (on the
    // engine chosen: the local file, or the server's catalog with the scan file local),
    // against grep finding the longer word in the same file.
    void searchRow(const QString& name, const QString& dataDir, bool ready)
    {
        const QString goal = QStringLiteral("<0.010 s; <=0.1x");
        const QString scan = dataDir + scanFileName;
        const auto [text, longer] = ready ? searchWords(scan) : std::pair<QString, QString>{};
        if (text.isEmpty())
            return report({name, -1, 0.0, goal});
        note("zoeken naar %s...\n", QLatin1Char('"') + text + QStringLiteral("\" (") + name + QLatin1Char(')'));
        auto db = Database::open(dataDir + catalogDatabaseName);
        auto rs = db->openRecordset(QStringLiteral("Products"), Recordset::Table);
        rs->setIndex(QStringLiteral("PrimaryKey"));
        std::vector<double> program, grep;
        for (int i = 0; i < std::max(repeat_, 5) * 2; ++i) {
            const auto t0 = Clock::now();
            int handle = 0;
            qp::FOpenAll(scan, qp::AccessRead, qp::ShareCompatibility, handle);
            // As the main window searches: the seeks inside one transaction.
            db->beginTrans();
            qint32 state = -1;
            int hits = 0;
            while (ScanFind(handle, *rs, state, text))
                ++hits;
            db->commitTrans();
            qp::FClose(handle);
            program.push_back(hits > 0 ? secondsSince(t0) : -1);

            QProcess p;
            const auto g0 = Clock::now();
            p.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-F"), longer, scan});
            p.waitForFinished(-1);
            grep.push_back(secondsSince(g0));
        }
        report({name, median(program), median(grep), goal});
    }

    void update()
    {
        if (!ready_) {
            report({QStringLiteral("update_5k_into_500k"), -1, std::nullopt, QStringLiteral("<1 s")});
            return report({QStringLiteral("update_5k_into_500k_wal_peak_mb"), -1, std::nullopt, QStringLiteral("<=64 MB")});
        }
        note("update van 5.000 artikelen maken...\n");
        // Every hundredth article of the delivery, with a new price and description.
        const QString updateDir = base_ + QStringLiteral("update/");
        QDir().mkpath(updateDir);
        {
            QFile in(data_ + QStringLiteral("ARTINFO.TXT"));
            in.open(QIODevice::ReadOnly);
            ArticleFile reader(in);
            QFile out(updateDir + QStringLiteral("VDCDINFO"));
            out.open(QIODevice::WriteOnly);
            QStringList fields;
            int n = 0, taken = 0;
            while (reader.readRecord(fields) && taken < 5000) {
                if (!articleNumber(fields.at(0)))
                    break;
                if (fields.size() < 26 || isWithdrawn(fields.at(24)) || n++ % 100 != 0)
                    continue;
                fields[11] = QString::number(fields.at(11).toLongLong() + 100);
                fields[24] = fields.at(24) + QStringLiteral(" (nieuw)");
                out.write(cp1252::fromUnicode(fields.mid(0, 26).join(QLatin1Char('|')) + QStringLiteral("|\r\n")));
                ++taken;
            }
            out.write("9999999" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() + "|\r\n");
        }
        const QString catalogDir = base_ + QStringLiteral("updated/");
        QDir().mkpath(catalogDir);
        std::vector<double> times;
        double logPeak = 0;
        for (int i = 0; i < repeat_; ++i) {
            const QString file = catalogDir + catalogDatabaseName;
            if (!copyDatabase(data_ + catalogDatabaseName, file))
                return report({QStringLiteral("update_5k_into_500k"), -1, std::nullopt, QStringLiteral("<1 s")});
            auto db = Database::open(file);
            BenchWindow window(file);
            CatalogImport import(*db, window);
            import.setProductFileDirectory(catalogDir);
            import.setSettingsFile(base_ + QStringLiteral("update.ini"));
            ui_.messages = 0;
            const auto t0 = Clock::now();
            import.run(updateDir, true);
            const double s = secondsSince(t0);
            times.push_back(ui_.messages == 0 && import.counts().articles == 5000 ? s : -1);
            window.noteLog();
            logPeak = std::max(logPeak, window.logPeakMb());
        }
        report({QStringLiteral("update_5k_into_500k"), median(times), std::nullopt, QStringLiteral("<1 s")});
        report({QStringLiteral("update_5k_into_500k_wal_peak_mb"), logPeak, std::nullopt, QStringLiteral("<=64 MB")});
    }

    // The sqlite3 tool writing a statement's rows with "|" between the fields.
    double sqliteToolExportOnce(const QString& database, const QString& statement, const QString& out)
    {
        QProcess p;
        p.setStandardOutputFile(out);
        const auto t0 = Clock::now();
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), QStringLiteral("-separator"),
                                            QStringLiteral("|"), database, statement});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return -1;
        return secondsSince(t0);
    }

    // The article exports of all 500,000 articles as the file menu runs them, against the
    // tool writing the same fields of the same rows in the same order.
    void exports()
    {
        const QString stdName = QStringLiteral("export_std_500k"), overview = QStringLiteral("export_overview_500k"),
                      gapName = QStringLiteral("export_max_gap");
        if (!ready_) {
            report({stdName, -1, 0.0, QStringLiteral("<=1.5x")});
            report({overview, -1, 0.0, QStringLiteral("<=2x")});
            return report({gapName, -1, std::nullopt, QStringLiteral("<0.1 s")});
        }
        note("exporteren...\n");
        const QString file = data_ + catalogDatabaseName;
        auto db = Database::open(file);
        // The list grid's statement and columns as the main window shows all articles.
        ExportSource list;
        list.database = db.get();
        list.recordSource =
            QStringLiteral("SELECT ArtikelNr, Beschrijving, BrutoPrijs AS [Bruto excl], Per, "
                           "NettoPrijs AS [Netto excl] FROM Products ORDER BY ProduktGroep, ArtikelNr");
        list.recordCount = 500000;
        list.columns = {{QStringLiteral("ArtikelNr"), 0, 8, QStringLiteral("0000000"), false},
                        {QStringLiteral("Beschrijving"), 1, 34, QString(), false},
                        {QStringLiteral("Bruto excl"), 2, 8, QStringLiteral("Standard"), true},
                        {QStringLiteral("Per"), 3, 3, QString(), true},
                        {QStringLiteral("Netto excl"), 4, 8, QStringLiteral("Standard"), true}};
        const QString stdTool = QStringLiteral("SELECT ArtikelNr, ProduktGroep, KortingGroep, ArtNummerLev, EANNummer, "
                                               "Omschrijving, EenheidKode, BrutoPrijs, VerpaktPer, BestelbaarPer, Per, "
                                               "NettoPrijs FROM Products ORDER BY ArtikelNr");
        const QString out = base_ + QStringLiteral("export.txt"), toolOut = base_ + QStringLiteral("tool.txt");
        ui_.saveAs = out;
        std::vector<double> program[2], tool[2];
        double gap = 0;
        GapWatch watch;
        for (int i = 0; i < repeat_; ++i) {
            for (int kind = 0; kind < 2; ++kind) {
                BenchWindow window;
                ArticleExport exporter(window);
                QFile::remove(out); // a new file each time: no question about replacing it
                ui_.messages = 0;
                watch.start();
                const auto t0 = Clock::now();
                const bool ok = kind == 0 ? exporter.runStandard(list) : exporter.runOverview(list);
                const double s = secondsSince(t0);
                gap = std::max(gap, watch.stop());
                // The one message is "gereed"; the count must be the whole catalog.
                program[kind].push_back(ok && exporter.lastCount() >= 500000 && ui_.messages == 1 ? s : -1);
                tool[kind].push_back(sqliteToolExportOnce(file, kind == 0 ? stdTool : list.recordSource, toolOut));
            }
        }
        ui_.saveAs.clear();
        QFile::remove(out);
        QFile::remove(toolOut);
        report({stdName, median(program[0]), median(tool[0]), QStringLiteral("<=1.5x")});
        report({overview, median(program[1]), median(tool[1]), QStringLiteral("<=2x")});
        report({gapName, gap, std::nullopt, QStringLiteral("<0.1 s")});
    }

    // A settled installation in windows: the data directory, a fresh update date, the
    // communication settings stored (so the start asks for none).
    bool writeStartSettings(const QString& windows, const QString& dataDir)
    {
        QDir().mkpath(windows);
        const QString ini = windows + QStringLiteral("/VANDREL4.INI");
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        const QString dir = QDir::toNativeSeparators(dataDir);
        for (const char* key : {"ProductFile", "DigitalFile", "HelpFile", "IndexFile"})
            PrivateProfile::writeString(QStringLiteral("PathNames"), QLatin1String(key), dir, ini);
        for (const char* key : {"LastProducts", "LastDigitals", "LastStocks"})
            PrivateProfile::writeString(QStringLiteral("Updates"), QLatin1String(key), today, ini);
        CommSettings settings;
        settings.setFileTransfer(QStringLiteral("OBxfer"));
        return soundsave::replaceFile(windows + QStringLiteral("/VANDREL4.SET"), commsettingsfile::serialize(settings)) == 0;
    }

    // One start of the program with the settings in windows: seconds to the first painted
    // rows and its memory then (MB), or nullopt.
    std::optional<std::pair<double, double>> startOnce(const QString& windows)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANDREL_WINDIR"), windows);
        env.insert(QStringLiteral("VANDREL_REPORT_FIRST_PAINT"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        const auto t0 = Clock::now();
        p.start(program_, {});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            note("start: geen eerste rijen binnen 60 s\n");
            return std::nullopt;
        }
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() < 3 || parts[0] != "first-paint") {
            note("start: geen melding van de eerste rijen (%s)\n", QString::fromLocal8Bit(p.readAllStandardError()));
            return std::nullopt;
        }
        const double at = double(parts[1].toLongLong()) / 1e9;
        return std::pair{at - std::chrono::duration<double>(t0.time_since_epoch()).count(), parts[2].toDouble() / 1024.0};
    }

    void start()
    {
        if (!ready_) {
            report({QStringLiteral("start_500k"), -1, std::nullopt, QStringLiteral("<0.5 s")});
            return report({QStringLiteral("start_500k_mb"), -1, std::nullopt, QStringLiteral("<100 MB")});
        }
        note("start met 500.000 artikelen...\n");
        const QString windows = base_ + QStringLiteral("startwindows");
        if (!writeStartSettings(windows, data_)) {
            report({QStringLiteral("start_500k"), -1, std::nullopt, QStringLiteral("<0.5 s")});
            return report({QStringLiteral("start_500k_mb"), -1, std::nullopt, QStringLiteral("<100 MB")});
        }
        std::vector<double> seconds, mb;
        for (int i = 0; i < repeat_; ++i) {
            if (const auto r = startOnce(windows)) {
                seconds.push_back(r->first);
                mb.push_back(r->second);
            }
        }
        report({QStringLiteral("start_500k"), median(seconds), std::nullopt, QStringLiteral("<0.5 s")});
        report({QStringLiteral("start_500k_mb"), median(mb), std::nullopt, QStringLiteral("<100 MB")});
    }

    // ---- The office server: the same measures on PostgreSQL against psql ----

    // psql on the bench's server database; the peer of every server row.
    QProcess* psql(const QStringList& extra)
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                                                     QStringLiteral("-t"), QStringLiteral("-v"),
                                                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), server_}
                                             + extra);
        return p;
    }

    // Runs one command through psql; its output, or nullopt (with the message noted).
    std::optional<QByteArray> psqlCommand(const QString& command)
    {
        std::unique_ptr<QProcess> p(psql({QStringLiteral("-c"), command}));
        if (!p->waitForFinished(-1) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            note("psql: %s\n", QString::fromLocal8Bit(p->readAllStandardError()).trimmed());
            return std::nullopt;
        }
        return p->readAllStandardOutput();
    }

    // The catalog's schema dropped, so the next build starts from nothing.
    bool dropServerCatalog()
    {
        return psqlCommand(QStringLiteral("DROP SCHEMA IF EXISTS vd_clnt4 CASCADE; DROP SCHEMA IF EXISTS vd_ordr4 CASCADE; "
                                          "DROP SCHEMA IF EXISTS vdcdrom4 CASCADE"))
            .has_value();
    }

    // The stored columns of the catalog's Products on the server, in table order.
    QString serverProductColumns()
    {
        const auto out = psqlCommand(QStringLiteral(
            "SELECT string_agg(quote_ident(column_name), ',' ORDER BY ordinal_position) FROM information_schema.columns "
            "WHERE table_schema = 'vd_clnt4' AND table_name = 'Products' AND column_name <> 'jet_rowid'"));
        return out ? QString::fromUtf8(out->trimmed()) : QString();
    }

    // psql's \copy of a file into a table (or of a query out of it); seconds or -1.
    double psqlCopyOnce(const QString& copy)
    {
        const auto t0 = Clock::now();
        return psqlCommand(copy) ? secondsSince(t0) : -1;
    }

    void serverRows()
    {
        const QString importName = QStringLiteral("import_100k_pg"), searchName = QStringLiteral("search_two_words_500k_pg"),
                      startName = QStringLiteral("start_500k_pg"), exportName = QStringLiteral("export_std_500k_pg");
        if (server_.isEmpty()) {
            // bench/run.sh passes a private cluster when PostgreSQL is installed.
            std::printf("# PostgreSQL-rijen overgeslagen: geen databaseserver (PostgreSQL 15 of nieuwer ontbreekt)\n");
            return;
        }
        selectServerEngine(server_);
        if (wanted({"import_100k_pg"}))
            serverImport(importName);
        if (wanted({"search_two_words_500k_pg", "start_500k_pg", "export_std_500k_pg", "export_std_500k_pg_mb",
                    "export_max_gap_pg"})) {
            const bool ready = serverFirstStart();
            if (wanted({"search_two_words_500k_pg"}))
                searchRow(searchName, pgData_, ready);
            if (wanted({"export_std_500k_pg", "export_std_500k_pg_mb", "export_max_gap_pg"}))
                serverExport(exportName, ready);
            if (wanted({"start_500k_pg"}))
                serverStart(startName, ready);
        }
        selectFileEngine();
    }

    // The import of the same 100,000 articles into an empty catalog on the server,
    // against psql copying the same rows into the same empty table.
    void serverImport(const QString& name)
    {
        const QString goal = QStringLiteral("<=1.3x");
        note("import op de server: 100.000 artikelen...\n");
        const QString importDir = base_ + QStringLiteral("delivery100k/"), rows = base_ + QStringLiteral("rows.txt");
        if (!QFileInfo::exists(rows))
            writeDelivery100k(importDir, rows);
        const QString dir = base_ + QStringLiteral("pgimport/");
        std::vector<double> program, peer;
        for (int i = 0; i < repeat_; ++i) {
            note("import op de server: ronde %s\n", QString::number(i + 1));
            if (!dropServerCatalog())
                return report({name, -1, 0.0, goal});
            emptyCatalog(dir);
            {
                auto db = Database::open(dir + catalogDatabaseName);
                BenchWindow window;
                CatalogImport import(*db, window);
                import.setProductFileDirectory(dir);
                ui_.messages = 0;
                const auto t0 = Clock::now();
                import.run(importDir, true);
                const double s = secondsSince(t0);
                if (ui_.messages != 0 || import.counts().articles < 100000)
                    note("import op de server: %s\n", ui_.texts.join(QLatin1Char(';')));
                program.push_back(ui_.messages == 0 && import.counts().articles >= 100000 ? s : -1);
            }
            if (!dropServerCatalog())
                return report({name, -1, 0.0, goal});
            emptyCatalog(dir);
            const QString columns = serverProductColumns();
            // CSV so that an empty field is a null (a number column takes no ""); no
            // quoting character the rows hold.
            peer.push_back(columns.isEmpty() ? -1
                                             : psqlCopyOnce(QStringLiteral("\\copy vd_clnt4.\"Products\" (") + columns
                                                            + QStringLiteral(") FROM '") + rows
                                                            + QStringLiteral("' WITH (FORMAT csv, DELIMITER '|', QUOTE E'\\x01')")));
        }
        report({name, median(program), median(peer), goal});
    }

    // The first start with the 500,000-article delivery on the server (not a goal of its
    // own here: it makes the catalog the other server rows use). The scan file stays local.
    bool serverFirstStart()
    {
        pgData_ = base_ + QStringLiteral("pgdata/");
        if (reuse_ && scanFileComplete(pgData_ + scanFileName)) {
            // --reuse with a cluster that kept the catalog (--server of one's own).
            const auto count = psqlCommand(QStringLiteral("SELECT count(*) FROM vd_clnt4.\"Products\""));
            if (count && count->trimmed().toLongLong() >= 500000) {
                note("eerste start op de server: de bewaarde catalogus wordt gebruikt\n");
                return true;
            }
        }
        note("eerste start op de server: levering van 500.000 artikelen...\n");
        demodata::Options options;
        options.articles = 500000;
        options.date = QDate::currentDate();
        QString error;
        if (!dropServerCatalog() || !demodata::writeDelivery(pgData_, options, &error)) {
            note("demodata: %s\n", error);
            return false;
        }
        BuildCatalogDatabase(pgData_, 0);
        BuildOrdersDatabase(pgData_);
        programState().programDirectory = programState().productFile = programState().indexFile =
            programState().digitalFile = programState().helpFile = pgData_;
        if (OpenCatalogDatabases(pgData_) != OpenOutcome::Opened) {
            note("eerste start op de server: de catalogus gaat niet open\n");
            return false;
        }
        BenchWindow window;
        ImportActions actions;
        actions.closeDatabase = [] { databaseHandles().closeAll(); };
        CatalogImport import(*databaseHandles().catalog, window, actions);
        import.setProductFileDirectory(pgData_);
        import.setSettingsFile(base_ + QStringLiteral("pgfirst.ini"));
        ui_.restartMessageAt.reset();
        ui_.messages = 0;
        const auto t0 = Clock::now();
        import.run(pgData_, false);
        databaseHandles().closeAll();
        if (ui_.messages != 0)
            note("eerste start op de server: %s\n", ui_.texts.join(QLatin1Char(';')));
        note("eerste start op de server: %s s\n",
             QString::number(ui_.restartMessageAt ? std::chrono::duration<double>(*ui_.restartMessageAt - t0).count() : -1));
        return ui_.messages == 0 && ui_.restartMessageAt && scanFileComplete(pgData_ + scanFileName);
    }

    // The standard export of all articles from the server, against psql writing the same
    // fields of the same rows with "|" between them; and the memory it takes at its peak
    // and the longest stretch without events (both the largest of the repeats): the rows
    // come as they are written, never all at once.
    void serverExport(const QString& name, bool ready)
    {
        const QString goal = QStringLiteral("<=1.5x"), memoryName = name + QStringLiteral("_mb"),
                      memoryGoal = QStringLiteral("<=32 MB"), gapName = QStringLiteral("export_max_gap_pg"),
                      gapGoal = QStringLiteral("<0.1 s");
        if (!ready) {
            report({name, -1, 0.0, goal});
            report({memoryName, -1, std::nullopt, memoryGoal});
            return report({gapName, -1, std::nullopt, gapGoal});
        }
        note("exporteren van de server...\n");
        auto db = Database::open(pgData_ + catalogDatabaseName);
        ExportSource list;
        list.database = db.get();
        list.recordSource =
            QStringLiteral("SELECT ArtikelNr, Beschrijving, BrutoPrijs AS [Bruto excl], Per, "
                           "NettoPrijs AS [Netto excl] FROM Products ORDER BY ProduktGroep, ArtikelNr");
        list.recordCount = 500000;
        list.columns = {{QStringLiteral("ArtikelNr"), 0, 8, QStringLiteral("0000000"), false},
                        {QStringLiteral("Beschrijving"), 1, 34, QString(), false},
                        {QStringLiteral("Bruto excl"), 2, 8, QStringLiteral("Standard"), true},
                        {QStringLiteral("Per"), 3, 3, QString(), true},
                        {QStringLiteral("Netto excl"), 4, 8, QStringLiteral("Standard"), true}};
        const QString toolOut = base_ + QStringLiteral("pgtool.txt"), out = base_ + QStringLiteral("pgexport.txt");
        const QString copy = QStringLiteral(
            "\\copy (SELECT \"ArtikelNr\", \"ProduktGroep\", \"KortingGroep\", \"ArtNummerLev\", \"EANNummer\", "
            "\"Omschrijving\", \"EenheidKode\", \"BrutoPrijs\", \"VerpaktPer\", \"BestelbaarPer\", \"Per\", "
            "\"NettoPrijs\" FROM vd_clnt4.\"Products\" ORDER BY \"ArtikelNr\") TO '") + toolOut
            + QStringLiteral("' WITH (FORMAT csv, DELIMITER '|')");
        ui_.saveAs = out;
        std::vector<double> program, tool;
        double memory = 0, gap = 0;
        GapWatch watch;
        for (int i = 0; i < repeat_; ++i) {
            BenchWindow window;
            ArticleExport exporter(window);
            QFile::remove(out);
            ui_.messages = 0;
            const ResidentPeak peak;
            watch.start();
            const auto t0 = Clock::now();
            const bool ok = exporter.runStandard(list);
            const double s = secondsSince(t0);
            gap = std::max(gap, watch.stop());
            const double mb = peak.growthMb();
            memory = mb < 0 || memory < 0 ? -1 : std::max(memory, mb);
            program.push_back(ok && exporter.lastCount() >= 500000 && ui_.messages == 1 ? s : -1);
            tool.push_back(psqlCopyOnce(copy));
        }
        ui_.saveAs.clear();
        QFile::remove(out);
        QFile::remove(toolOut);
        report({name, median(program), median(tool), goal});
        report({memoryName, memory, std::nullopt, memoryGoal});
        report({gapName, gap, std::nullopt, gapGoal});
    }

    // The program started on the server's catalog: seconds to the first painted rows.
    void serverStart(const QString& name, bool ready)
    {
        const QString goal = QStringLiteral("<1 s");
        if (!ready)
            return report({name, -1, std::nullopt, goal});
        note("start met 500.000 artikelen op de server...\n");
        const QString windows = base_ + QStringLiteral("pgstartwindows");
        if (!writeStartSettings(windows, pgData_))
            return report({name, -1, std::nullopt, goal});
        ServerSettings settings = ServerSettings::fromConnectionInfo(server_);
        settings.engine = QStringLiteral("postgresql");
        if (!settings.save(windows + QStringLiteral("/VANDREL4.INI")))
            return report({name, -1, std::nullopt, goal});
        std::vector<double> seconds;
        for (int i = 0; i < repeat_; ++i)
            if (const auto s = startOnce(windows))
                seconds.push_back(s->first);
        report({name, median(seconds), std::nullopt, goal});
    }

    QString program_;
    int repeat_;
    QStringList only_;
    bool reuse_ = false;
    QTemporaryDir tmp_;
    QString base_, data_, emptyCatalog100k_;
    bool ready_ = false;
    BenchUi ui_;
    QString server_; // libpq connection information of the bench's server, or empty
    QString pgData_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QString program;
    int repeat = 3;
    QStringList only;
    QString keep;
    bool reuse = false;
    QString server;
    for (int i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--reuse")
            reuse = true; // with --keep: take the 500,000-article catalog kept there
        else if (args[i] == u"--program" && hasValue)
            program = args[++i];
        else if (args[i] == u"--repeat" && hasValue)
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == u"--keep" && hasValue)
            keep = args[++i]; // work there and leave the data behind (for profiling)
        else if (args[i] == u"--server" && hasValue)
            server = args[++i]; // libpq connection information: the PostgreSQL rows
        else if (args[i] == u"--only" && hasValue)
            only = args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    if (program.isEmpty()) {
        std::fprintf(stderr, "gebruik: vandrel-speedtable --program <programma> [--repeat N] [--only naam,naam]\n");
        return 2;
    }
    SpeedTable(program, repeat, only, keep, reuse, server).run();
    return 0;
}
