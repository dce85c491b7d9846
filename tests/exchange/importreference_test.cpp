// The import's results, kept as reference files: a delivery (generated articles and hand-
// written awkward records) imported at first start, then an update over it. The tables
// are compared row for row (every column with its stored type) and the scan file byte
// for byte, so a faster import cannot change what it stores.
//
// To rewrite the reference after a deliberate change of results:
//   VANDREL_WRITE_IMPORT_REFERENCE=1 build/bin/exchange_tests --gtest_filter='ImportReference*'

#include "app/core/settings.h"
#include "bothengines.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"
#include "exchange/catalogimport.h"
#include "exchange/officevalues.h"
#include "app/core/privateprofile.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

const QString referenceDir = QStringLiteral(VANDREL_IMPORT_REFERENCE_DIR "/");

struct QuietWindow final : ImportWindow, ProgressMeter {
    ProgressMeter& progress() override { return *this; }
    void setStatusCaption(const QString&) override {}
    void setMainWindowEnabled(bool) override {}
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int) override {}
    void refresh() override {}
    void close() override {}
};

QByteArray readAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every row of the three tables in key order, each value with its stored type (as the
// engine holds it: the same for SQLite and the office server).
QByteArray dumpTables(Database& db)
{
    QByteArray out;
    const char* queries[] = {"SELECT * FROM Products ORDER BY ArtikelNr",
                             "SELECT * FROM Additionals ORDER BY ArtikelNr, ComplementNummer",
                             "SELECT * FROM Alternatives ORDER BY ArtikelNr, AlternatiefArtikel"};
    for (const char* sql : queries) {
        out += QByteArray("# ") + sql + '\n';
        EngineError e;
        auto s = db.connection()->prepareSingle(QString::fromLatin1(sql), e);
        if (!s)
            return "cannot read: " + QByteArray(sql) + ": " + e.text.toUtf8();
        int rc = s->step();
        for (int c = 0; c < s->columnCount(); ++c)
            out += QByteArray(c ? "\t" : "") + s->columnName(c).toUtf8();
        out += '\n';
        for (; rc == Statement::RowReady; rc = s->step()) {
            for (int c = 0; c < s->columnCount(); ++c) {
                if (c)
                    out += '\t';
                switch (s->columnType(c)) {
                case Statement::Null:
                    out += "NULL";
                    break;
                case Statement::Integer:
                    out += "i:" + QByteArray::number(s->columnInt64(c));
                    break;
                case Statement::Float:
                    out += "r:" + QByteArray::number(s->columnDouble(c), 'g', 17);
                    break;
                default: {
                    QByteArray text(s->columnText(c), s->columnBytes(c));
                    out += "t:" + text.replace('\\', "\\\\").replace('\r', "\\r").replace('\n', "\\n").replace('\t', "\\t");
                }
                }
            }
            out += '\n';
        }
        if (rc != Statement::Done)
            return "cannot read: " + QByteArray(sql);
    }
    return out;
}

class ImportReference : public test::OnBothEngines {
protected:
    void SetUp() override
    {
        test::OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BuildCatalogDatabase(dir.path(), 0);
        db = Database::open(dir.file(catalogDatabaseName));
        ASSERT_TRUE(db);
        // The working column names, as a delivered catalog gets them at its first opening.
        ASSERT_GE(renameOldCatalogColumns(*db).recognised, 4);
        importDir = dir.path() + QStringLiteral("import/");
        QDir().mkpath(importDir);
    }

    void importFrom(const QStringList& files, bool updateMode)
    {
        for (const QString& name : QDir(importDir).entryList(QDir::Files))
            QFile::remove(importDir + name);
        for (const QString& name : files)
            ASSERT_TRUE(QFile::copy(referenceDir + name, importDir + QFileInfo(name).fileName()))
                << name.toStdString();
        if (!updateMode)
            ui.expectMessage(MsgAnswer::Ok); // the restart message at the end
        QuietWindow window;
        CatalogImport import(*db, window);
        import.setProductFileDirectory(dir.path());
        import.setSettingsFile(dir.file(QStringLiteral("VANDREL4.INI")));
        ASSERT_TRUE(import.run(importDir, updateMode));
        EXPECT_EQ(import.counts().errors, 0);
    }

    // Compares with the reference files (or writes them, on request).
    void expectSameAsReference(const QString& stage)
    {
        const QByteArray tables = dumpTables(*db);
        const QByteArray scan = readAll(dir.file(scanFileName));
        ASSERT_FALSE(scan.isEmpty());
        const QString tablesFile = referenceDir + stage + QStringLiteral("-tables.txt");
        const QString scanFile = referenceDir + stage + QStringLiteral("-scanfile.scn");
        if (qEnvironmentVariableIsSet("VANDREL_WRITE_IMPORT_REFERENCE")) {
            for (const auto& [file, bytes] : {std::pair{tablesFile, tables}, std::pair{scanFile, scan}}) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            }
            return;
        }
        const QByteArray expectedTables = readAll(tablesFile);
        ASSERT_FALSE(expectedTables.isEmpty()) << "no reference " << tablesFile.toStdString();
        const QList<QByteArray> want = expectedTables.split('\n');
        const QList<QByteArray> got = tables.split('\n');
        for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
            const QByteArray w = want.value(i), g = got.value(i);
            ASSERT_EQ(g.toStdString(), w.toStdString()) << stage.toStdString() << ": first different row, line " << i + 1;
        }
        const QByteArray expectedScan = readAll(scanFile);
        ASSERT_EQ(scan.size(), expectedScan.size()) << stage.toStdString();
        EXPECT_TRUE(scan == expectedScan) << stage.toStdString() << ": scan file differs";
    }

    test::TestDir dir;
    test::ScriptedUi ui;
    std::unique_ptr<Database> db;
    QString importDir;
};

} // namespace

VANDREL_ON_BOTH_ENGINES(ImportReference);

TEST_P(ImportReference, FirstStartThenUpdateGiveTheReferenceTablesAndScanFiles)
{
    importFrom({QStringLiteral("ARTINFO.TXT"), QStringLiteral("ADDIINFO.TXT"), QStringLiteral("ALTEINFO.TXT")}, false);
    expectSameAsReference(QStringLiteral("first"));
    importFrom({QStringLiteral("VDCDINFO")}, true);
    expectSameAsReference(QStringLiteral("update"));
    // The update's date: in the settings file, and on the server the office's as well.
    const QString last = PrivateProfile::getString(QStringLiteral("Updates"), QStringLiteral("LastProducts"), QString(),
                                                   dir.file(QStringLiteral("VANDREL4.INI")));
    EXPECT_FALSE(last.isEmpty());
    EXPECT_EQ(OfficeValues(db.get()).read(OfficeValues::lastProducts), onServer() ? std::optional<QString>(last) : std::nullopt);
}
