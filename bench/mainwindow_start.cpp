// Time from start to the main window showing the first rows of the full list, and the
// memory that takes, on a catalog of 500,000 articles (or the count given).
#include "app/core/privateprofile.h"
#include "app/core/processmemory.h"
#include "app/core/settings.h"
#include "browser/articlegrid.h"
#include "browser/frmartinfo.h"

#include "browser/databaseservices.h"
#include "browser/recordsetmodel.h"
#include "catalogdb/sqlite/sqliteconnection.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace vandrel;

namespace {

// Rows straight through SQLite: the benchmark is about the window, not the import.
bool fill(Database& db, int articles)
{
    // Inserts go through the catalog connection's raw SQLite handle, inside one BEGIN and COMMIT
    // around every row, so the fill costs one commit rather than one per article.
    sqlite3* h = sqliteHandle(*db.connection());
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // One prepared statement is bound and stepped for each row; Per and KortingGroep are fixed at
    // 1 and 7 in the SQL itself.
    sqlite3_prepare_v2(h,
                       "INSERT INTO Products (ArtikelNr, ProduktGroep, Beschrijving, BrutoPrijs, NettoPrijs, Per, "
                       "KortingGroep, ArtNummerLev, EANNummer) VALUES (?, ?, ?, ?, ?, 1, 7, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < articles; ++i) {
        // There are 600 product groups in steps of 10000: i = 601 gives 601 % 600 = 1, so the
        // group is 100010000.
        const QByteArray group = QByteArray::number(100000000 + (i % 600) * 10000);
        const QByteArray text = "Kogelkraan messing " + QByteArray::number(15 + i % 40) + " mm knel type " +
                                QByteArray::number(i);
        const QByteArray supplier = "KK-" + QByteArray::number(i);
        // ArtikelNr is 1000000 + i, so every row gets a distinct number.
        sqlite3_bind_int(st, 1, 1000000 + i);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because group, text and supplier are
        // destroyed at the end of each loop pass.
        sqlite3_bind_text(st, 2, group.constData(), int(group.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        // Prices repeat every 1000 rows: i = 1234 gives 234 / 10.0 = 23.4, so BrutoPrijs is 33.4
        // and NettoPrijs is 31.4.
        sqlite3_bind_double(st, 4, 10 + (i % 1000) / 10.0);
        sqlite3_bind_double(st, 5, 8 + (i % 1000) / 10.0);
        sqlite3_bind_text(st, 6, supplier.constData(), int(supplier.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, "8712345678901", 13, SQLITE_STATIC);
        // The first row that fails to insert returns false, and main then prints its message and
        // exits with 1.
        if (sqlite3_step(st) != SQLITE_DONE)
            return false;
        // The reset lets the same statement step again with the next row's bindings.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument makes atoi return 0, which gives an empty catalog.
    const int articles = argc > 1 ? std::atoi(argv[1]) : 500000;
    QTemporaryDir tmp;
    qputenv("VANDREL_WINDIR", QFile::encodeName(tmp.path()));
    const QString dir = tmp.path() + QLatin1Char('/');
    // Every program path points at the temporary folder, which is removed when main returns.
    programState().programDirectory = programState().productFile = programState().indexFile =
        programState().digitalFile = programState().helpFile = dir;
    QFile groups(dir + QStringLiteral("GRPINFO.TXT"));
    groups.open(QIODevice::WriteOnly);
    groups.write("1|Sanitair\r\n101|Kranen\r\n");
    groups.close();
    BuildCatalogDatabase(dir, 0);
    BuildOrdersDatabase(dir);
    if (OpenCatalogDatabases(dir) != OpenOutcome::Opened || !fill(*databaseHandles().catalog, articles)) {
        std::fprintf(stderr, "kon de catalogus niet vullen\n");
        return 1;
    }
    // The handles are closed so that the window opens the catalog itself, inside the measured
    // time.
    databaseHandles().closeAll();
    PrivateProfile::writeString(QStringLiteral("Updates"), QStringLiteral("LastProducts"),
                                QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), settingsFileName());

    // VmRSS is in kB; because it is read after the fill, after minus before is the window's own
    // share.
    const qint64 before = processStatusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    MainWindowServices s = databaseServices();
    s.openIllustrationDatabase = nullptr;
    FrmArtinfo window(s);
    if (!window.Form_Load())
        return 1;
    RecordsetModel* model = window.table3()->recordsetModel();
    // Reading row 0 makes the model produce its first row before the clock stops.
    const QString first = model->data(model->index(0, 0), Qt::DisplayRole).toString();
    // Events queued during the load are run so that they count in the time.
    QApplication::processEvents();
    const qint64 ms = clock.elapsed();
    const qint64 after = processStatusKb("VmRSS:");
    std::printf("artikelen: %d, rijen in de lijst: %d, eerste rij: %s\n", articles, model->rowCount(),
                qPrintable(first));
    std::printf("start tot eerste rijen: %lld ms\n", static_cast<long long>(ms));
    // Integer division turns kB into MB: 153600 kB becomes 150 MB.
    std::printf("geheugen: %lld MB in gebruik (%lld MB voor het venster)\n", after / 1024, (after - before) / 1024);
    return 0;
}
