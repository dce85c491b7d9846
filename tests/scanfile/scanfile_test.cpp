/*
 * Tests the scan file, a flat text index of catalog articles. BuildScanFile writes one
 * "@key|description" entry per Products row in index order, then 512 "@" end marks; ScanNext and
 * ScanFind search it for entries holding every word, in any case. Each search opens the file
 * through the quickpak handle functions, loops ScanNext or ScanFind with a position carried in
 * state, then closes the handle. RecordingMeter captures the progress calls a build makes,
 * RebuildScanFile replaces the file only after a complete build, and scanFileComplete judges a
 * file by its end marks.
 */
#include "app/core/cp1252.h"
#include "app/core/quickpak.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"
#include "scriptedui.h"
#include "testdir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

using namespace vandrel;
namespace qp = vandrel::quickpak;

namespace {

// Stores every ProgressMeter call, so a test can check the caption, the last label, the sequence
// of percents and whether close ran.
struct RecordingMeter final : ProgressMeter {
    QString caption, label;
    QList<int> percents;
    int refreshes = 0;
    bool closed = false;
    void open(const QString& c, const QString& l) override { caption = c, label = l; }
    void setLabel(const QString& l) override { label = l; }
    void setPercent(int p) override { percents << p; }
    void refresh() override { ++refreshes; }
    void close() override { closed = true; }
};

// The catalog database with the working column names the program uses after its first open.
std::unique_ptr<Database> catalog(const test::TestDir& dir)
{
    // After building the catalog files it renames the key field to ArtikelNr, the name that the
    // other helpers and the BuildScanFile calls use.
    BuildCatalogDatabase(dir.path(), 0);
    auto db = Database::open(dir.file(catalogDatabaseName));
    if (db) {
        auto products = db->tableDef(QStringLiteral("Products"));
        products->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr"));
    }
    return db;
}

void addArticles(Database& db, const QList<std::pair<QVariant, QVariant>>& rows)
{
    auto rs = db.openRecordset(QStringLiteral("Products"), Recordset::Table);
    ASSERT_TRUE(rs);
    // All rows go in one transaction; a failed update stops the test with the pending error text.
    // A null QVariant description is accepted.
    db.beginTrans();
    for (const auto& [key, text] : rows) {
        rs->addNew();
        rs->setValue(QStringLiteral("ArtikelNr"), key);
        rs->setValue(QStringLiteral("Beschrijving"), text);
        ASSERT_TRUE(rs->update()) << PendingError::get().text.toStdString();
    }
    db.commitTrans();
}

std::unique_ptr<Recordset> productsByKey(Database& db)
{
    auto rs = db.openRecordset(QStringLiteral("Products"), Recordset::Table);
    if (rs)
        rs->setIndex(QStringLiteral("PrimaryKey"));
    return rs;
}

QByteArray readAll(const QString& name)
{
    QFile f(name);
    // A file that can't be opened reads as an empty array, which the comparisons then catch.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every article ScanFind returns for the text, in order.
QList<int> findAll(const QString& scan, Recordset& products, const QString& text)
{
    int handle = 0;
    qp::FOpenAll(scan, 0, 0, handle);
    QList<int> found;
    qint32 state = -1;
    // A state of -1 starts a fresh search; ScanFind advances it and places products on each found
    // article, so ArtikelNr is read after every hit. The cap of 1000 keeps a search that never
    // stops returning true from hanging the test.
    while (ScanFind(handle, products, state, text) && found.size() < 1000)
        found << products.value(QStringLiteral("ArtikelNr")).toInt();
    qp::FClose(handle);
    return found;
}

// (position, entry) of every ScanNext hit.
QList<std::pair<qint32, QByteArray>> nextAll(const QString& scan, const QList<QByteArray>& words)
{
    int handle = 0;
    qp::FOpenAll(scan, 0, 0, handle);
    QList<std::pair<qint32, QByteArray>> hits;
    qint32 state = -1;
    QByteArray entry;
    qint32 r;
    // ScanNext returns the 1-based position of an entry's "@", or a negative value at the end, and
    // fills entry from there through the next "@". A state of -1 starts at the file's beginning,
    // and after each hit the loop sets 0 to get the next one.
    while ((r = ScanNext(handle, words, int(words.size()), state, entry)) >= 0 && hits.size() < 1000) {
        hits.append({r, entry});
        state = 0;
    }
    qp::FClose(handle);
    return hits;
}

} // namespace

TEST(ScanFile, BuildWritesEntriesInKeyOrderThenTheEndMarks)
{
    test::TestDir dir;
    auto db = catalog(dir);
    ASSERT_TRUE(db);
    addArticles(*db, {{1234568, QStringLiteral("  Kogelkraan 22 mm ")},
                      {1234567, QStringLiteral("Kogelkraan 15 mm")},
                      {17, QVariant()},
                      {18, QStringLiteral("Mail@adres bocht é")}});
    auto rs = productsByKey(*db);
    RecordingMeter meter;
    const QString scan = dir.file(scanFileName);
    ASSERT_EQ(BuildScanFile(scan, *rs, QStringLiteral("ArtikelNr"), QStringLiteral("Beschrijving"), &meter), 0);
    // Key 17, with a null description, becomes "@17|". The "@" in the text of 18 becomes a space,
    // so it can't start an entry, and é is one cp1252 byte. The spaces around the text of 1234568
    // are trimmed, and 1234568 comes after 1234567 although it was added first.
    const QByteArray expected = QByteArray("@17|@18|Mail adres bocht \xE9@1234567|Kogelkraan 15 mm@1234568|Kogelkraan 22 mm")
                                + QByteArray(512, '@');
    EXPECT_EQ(readAll(scan), expected);
    EXPECT_EQ(meter.caption, QStringLiteral("ZT-Scanfile v2.0"));
    EXPECT_EQ(meter.label, QStringLiteral("Building scanfile..."));
    EXPECT_TRUE(meter.closed);
}

TEST(ScanFile, EmptyCatalogGivesOnlyTheEndMarksAndFindsNothing)
{
    test::TestDir dir;
    auto db = catalog(dir);
    auto rs = productsByKey(*db);
    RecordingMeter meter;
    const QString scan = dir.file(scanFileName);
    ASSERT_EQ(BuildScanFile(scan, *rs, QStringLiteral("ArtikelNr"), QStringLiteral("Beschrijving"), &meter), 0);
    EXPECT_EQ(readAll(scan), QByteArray(512, '@'));
    EXPECT_TRUE(findAll(scan, *rs, QStringLiteral("kraan")).isEmpty());
}

TEST(ScanFile, AnEmptyFileEndsEverySearchAtOnce)
{
    test::TestDir dir;
    auto db = catalog(dir);
    addArticles(*db, {{1, QStringLiteral("kraan")}});
    auto rs = productsByKey(*db);
    const QString scan = dir.file(scanFileName);
    // An empty file has no end marks either; both kinds of search must end at once without a hit.
    writeFile(scan, {});
    EXPECT_TRUE(findAll(scan, *rs, QStringLiteral("kraan")).isEmpty());
    EXPECT_TRUE(nextAll(scan, {"kraan"}).isEmpty());
}

TEST(ScanFile, BuildReportsTheFileError)
{
    test::TestDir dir;
    auto db = catalog(dir);
    auto rs = productsByKey(*db);
    RecordingMeter meter;
    // The "nowhere" folder doesn't exist, so the file can't be opened and BuildScanFile returns a
    // nonzero code.
    const int error = BuildScanFile(dir.file(QStringLiteral("nowhere/") + scanFileName), *rs,
                                    QStringLiteral("ArtikelNr"), QStringLiteral("Beschrijving"), &meter);
    EXPECT_NE(error, 0);
    EXPECT_TRUE(meter.caption.isEmpty()) << "no progress window before the file is open";
}

TEST(ScanFile, ARebuildReplacesTheOldFileOnlyWhenTheNewOneIsWhole)
{
    test::TestDir dir;
    auto db = catalog(dir);
    addArticles(*db, {{1234567, QStringLiteral("Kogelkraan 15 mm")}});
    const QString scan = dir.file(scanFileName);
    const QByteArray old = QByteArray("@1|oud") + QByteArray(512, '@');

    // A new file that cannot be written (a directory stands in its place) leaves the old
    // file untouched.
    writeFile(scan, old);
    QDir().mkpath(scan + QStringLiteral(".new"));
    RecordingMeter meter;
    // The rebuild reads the articles from the database itself; the file after the successful
    // rebuild below shows the same format that BuildScanFile writes.
    EXPECT_NE(RebuildScanFile(*db, scan, &meter), 0);
    EXPECT_EQ(readAll(scan), old);
    QDir(scan + QStringLiteral(".new")).removeRecursively();

    // A complete build takes its place, with nothing left beside it.
    EXPECT_EQ(RebuildScanFile(*db, scan, &meter), 0);
    EXPECT_EQ(readAll(scan), QByteArray("@1234567|Kogelkraan 15 mm") + QByteArray(512, '@'));
    EXPECT_FALSE(QFile::exists(scan + QStringLiteral(".new")));
}

TEST(ScanFile, OnlyAFileEndingInItsEndMarksIsComplete)
{
    test::TestDir dir;
    const QString scan = dir.file(scanFileName);
    EXPECT_FALSE(scanFileComplete(scan)) << "missing";
    const QByteArray whole = QByteArray("@1|kraan") + QByteArray(512, '@');
    // Only the end marks count: 512 "@" with no entries is complete, one byte short is not, and
    // entries without end marks or an empty file are not.
    const QList<std::pair<QByteArray, bool>> cases{
        {whole, true},
        {QByteArray(512, '@'), true},
        {whole.left(whole.size() - 1), false}, // cut short by a build that was killed
        {QByteArray("@1|kraan@2|knie"), false},
        {QByteArray(), false},
    };
    for (const auto& [bytes, complete] : cases) {
        writeFile(scan, bytes);
        EXPECT_EQ(scanFileComplete(scan), complete) << bytes.size();
    }
}

TEST(ScanFile, EveryWordMustOccurInAnyOrderAndCase)
{
    test::TestDir dir;
    auto db = catalog(dir);
    addArticles(*db, {{1234567, QStringLiteral("Kogelkraan 15 mm")},
                      {1234568, QStringLiteral("Kogelkraan 22 mm")},
                      {1234569, QStringLiteral("Knie 15 mm")},
                      {1234570, QStringLiteral("KRAANTJE messing 15")}});
    auto rs = productsByKey(*db);
    RecordingMeter meter;
    const QString scan = dir.file(scanFileName);
    ASSERT_EQ(BuildScanFile(scan, *rs, QStringLiteral("ArtikelNr"), QStringLiteral("Beschrijving"), &meter), 0);
    // Each word must occur in the entry as a substring, in any case: "kraan" matches Kogelkraan
    // and KRAANTJE, and "15" matches every 15 entry but not 22. Word order and extra spaces don't
    // matter, and blank input finds nothing.
    const QList<std::pair<QString, QList<int>>> cases{
        {QStringLiteral("kraan 15"), {1234567, 1234570}},
        {QStringLiteral("15 kraan"), {1234567, 1234570}},
        {QStringLiteral("  15    KRAAN  "), {1234567, 1234570}},
        {QStringLiteral("kogelkraan 22"), {1234568}},
        {QStringLiteral("15"), {1234567, 1234569, 1234570}},
        {QStringLiteral("kraan 15 messing"), {1234570}},
        {QStringLiteral("kraan 33"), {}},
        {QStringLiteral("   "), {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(findAll(scan, *rs, text), expected) << text.toStdString();
}

TEST(ScanFile, WordsAreSearchedLongestFirst)
{
    // The words are split on runs of spaces and ordered by falling length.
    EXPECT_EQ(scanWords(QStringLiteral("a  bbb cc dddd")), (QList<QByteArray>{"dddd", "bbb", "cc", "a"}));
}

TEST(ScanFile, AKeyNoLongerPresentGivesTheNextHigherArticle)
{
    test::TestDir dir;
    auto db = catalog(dir);
    addArticles(*db, {{10, QStringLiteral("bocht")}, {30, QStringLiteral("knie")}});
    auto rs = productsByKey(*db);
    const QString scan = dir.file(scanFileName);
    // The file holds entries for 20 and 40, which the database no longer has. ScanFind then places
    // products on the next higher key, so 20 gives 30; 40 has no higher key and gives no hit,
    // hence only two results.
    writeFile(scan, QByteArray("@10|bocht@20|knie oud@30|knie@40|knie weg") + QByteArray(512, '@'));
    EXPECT_EQ(findAll(scan, *rs, QStringLiteral("knie")), (QList<int>{30, 30}));
}

TEST(ScanFile, EntriesAcrossTheChunkBoundaryAreFound)
{
    test::TestDir dir;
    const QString scan = dir.file(scanFileName);
    // One filler entry up to the chosen offset, then the entry under test across 8192.
    auto fileWith = [](int entryStart, const QByteArray& entry) {
        // The filler "@1|" plus entryStart - 3 bytes of x puts the tested entry's "@" at offset
        // entryStart exactly, here 8192 - 20 = 8172.
        return "@1|" + QByteArray(entryStart - 3, 'x') + entry + QByteArray(512, '@');
    };
    const QByteArray shortEntry = "@999|Kogelkraan 15 mm chroom";
    // Starts 20 bytes before the boundary (inside the 78-byte carry); "chroom" lies after it.
    writeFile(scan, fileWith(8192 - 20, shortEntry));
    auto hits = nextAll(scan, {"chroom", "kogel"});
    ASSERT_EQ(hits.size(), 1);
    // The reported position is one past that offset, 8173, and the entry runs through the next
    // "@", which here is the first end mark.
    EXPECT_EQ(hits[0].first, 8192 - 20 + 1);
    EXPECT_EQ(hits[0].second, QByteArray("999|Kogelkraan 15 mm chroom@"));
    // A long entry starting before the last 78 bytes is carried whole as well.
    const QByteArray longEntry = "@998|Kogelkraan " + QByteArray(150, 'y') + " chroom";
    writeFile(scan, fileWith(8192 - 160, longEntry));
    hits = nextAll(scan, {"chroom", "kogel"});
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].first, 8192 - 160 + 1);
    EXPECT_TRUE(hits[0].second.startsWith("998|"));
}

TEST(ScanFile, ARestartPositionReadsFromThere)
{
    test::TestDir dir;
    const QString scan = dir.file(scanFileName);
    writeFile(scan, QByteArray("@1|kraan@2|kraan@3|kraan") + QByteArray(512, '@'));
    int handle = 0;
    qp::FOpenAll(scan, 0, 0, handle);
    QByteArray entry;
    qint32 state = 9; // the "@" of article 2
    // Positions count from 1, so the "@" at byte offset 8 is position 9; the hit reports the same
    // position it restarted from.
    EXPECT_EQ(ScanNext(handle, {"kraan"}, 1, state, entry), 9);
    EXPECT_EQ(entry, QByteArray("2|kraan@"));
    // A restart beyond the file's end returns -1 at once.
    state = 5000;
    EXPECT_EQ(ScanNext(handle, {"kraan"}, 1, state, entry), -1) << "beyond the end of the file";
    qp::FClose(handle);
}

TEST(ScanFile, TheMeterStepsEveryHundredthOfTheRows)
{
    // With 100000 rows the meter steps every 1000 rows, 100 times. With 150 rows it steps every 2
    // rows, 75 times, and stops at 75 instead of 100, because each call is one more than the last.
    for (const auto& [rows, step, last] : {std::tuple{100000, 1000, 100}, std::tuple{150, 2, 75}}) {
        test::TestDir dir;
        auto db = catalog(dir);
        QList<std::pair<QVariant, QVariant>> data;
        for (int i = 1; i <= rows; ++i)
            data.append({i, QStringLiteral("artikel %1").arg(i)});
        addArticles(*db, data);
        auto rs = productsByKey(*db);
        RecordingMeter meter;
        ASSERT_EQ(BuildScanFile(dir.file(scanFileName), *rs, QStringLiteral("ArtikelNr"),
                                QStringLiteral("Beschrijving"), &meter),
                  0);
        ASSERT_EQ(meter.percents.size(), rows / step) << rows;
        for (int i = 0; i < meter.percents.size(); ++i)
            ASSERT_EQ(meter.percents[i], i + 1);
        EXPECT_EQ(meter.percents.last(), last);
        // Each row adds one "@" and the end marks add 512.
        EXPECT_EQ(readAll(dir.file(scanFileName)).count('@'), rows + 512);
    }
}

// Every entry that holds all the words, found by reading the file entry by entry: the
// search must give exactly these, each once, in file order, with its position.
TEST(ScanFile, SearchFindsExactlyTheEntriesThatHoldEveryWord)
{
    test::TestDir dir;
    const QString scan = dir.file(scanFileName);
    const QList<QByteArray> vocabulary = {"Kogelkraan", "kraan", "MESSING", "knel", "15", "22", "mm",
                                          "\xC9\xE9n",  "caf\xE9", "Radiator", "radiatorkraan", "chroom"};
    QByteArray file;
    // A fixed seed makes the generated file the same on every run, so any failure reproduces.
    quint32 seed = 12345;
    auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits of the state are taken first, then reduced modulo n.
        return (seed >> 16) % n;
    };
    // Keys run from 1000 to 3999, each with 1 to 5 vocabulary words. About one word in three is
    // upper-cased, and about one entry in fifty gets a long run of z.
    for (int key = 1000; key < 4000; ++key) {
        file += '@' + QByteArray::number(key) + '|';
        const quint32 words = 1 + next(5);
        for (quint32 w = 0; w < words; ++w) {
            QByteArray word = vocabulary[next(quint32(vocabulary.size()))];
            if (next(3) == 0)
                word = word.toUpper();
            file += (w ? " " : "") + word;
        }
        if (next(50) == 0)
            file += ' ' + QByteArray(9000, 'z'); // an entry longer than any read-ahead
    }
    file += QByteArray(512, '@');
    writeFile(scan, file);

    const QList<QList<QByteArray>> searches = {
        {"kraan", "15"}, {"MESSING", "knel", "mm"}, {"\xE9\xE9n"}, {"CAF\xC9", "radiator"}, {"22", "kraan", "chroom"},
        {"nergens"}};
    for (const QList<QByteArray>& words : searches) {
        QList<std::pair<qint32, QByteArray>> expected;
        qsizetype at = 0;
        // Each entry runs from just after one "@" through the next, trailing "@" included, as
        // ScanNext returns it. Entries that begin with "@" (the end marks) are skipped, and words
        // are compared case-insensitively after cp1252 decoding, so accented capitals match their
        // lower-case forms.
        while ((at = file.indexOf('@', at)) >= 0) {
            const qsizetype nextAt = file.indexOf('@', at + 1);
            if (nextAt < 0)
                break;
            const QByteArray entry = file.mid(at + 1, nextAt - at);
            bool all = !entry.startsWith('@');
            for (const QByteArray& w : words)
                all = all && cp1252::toUnicode(entry).contains(cp1252::toUnicode(w), Qt::CaseInsensitive);
            if (all)
                expected.append({qint32(at + 1), entry});
            at = nextAt;
        }
        // The search gets its words longest first, as scanWords orders them; stable_sort keeps
        // words of equal length in their given order.
        QList<QByteArray> longestFirst = words;
        std::stable_sort(longestFirst.begin(), longestFirst.end(),
                         [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
        const auto hits = nextAll(scan, longestFirst);
        EXPECT_EQ(hits, expected) << words.join(' ').toStdString();
        if (words.first() != "nergens") {
            EXPECT_FALSE(expected.isEmpty()) << "a search that finds nothing proves little";
        }
    }
}

TEST(ScanFile, ASearchAfterTheFileChangedReadsTheNewFile)
{
    test::TestDir dir;
    const QString scan = dir.file(scanFileName);
    const QByteArray ends(512, '@');
    const QList<QByteArray> words{"kraan"};
    writeFile(scan, "@1|kraan oud" + ends);
    EXPECT_EQ(nextAll(scan, words), (QList<std::pair<qint32, QByteArray>>{{1, "1|kraan oud@"}}));

    // Rewritten in place, the same length: the next search sees the new bytes.
    writeFile(scan, "@2|kraan new" + ends);
    EXPECT_EQ(nextAll(scan, words), (QList<std::pair<qint32, QByteArray>>{{1, "2|kraan new@"}}));

    // Replaced by a rename over it, as a rebuild does, and longer.
    const QString fresh = dir.file(QStringLiteral("fresh.scn"));
    writeFile(fresh, "@3|pijp@4|kraan nieuw" + ends);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()), std::filesystem::path(scan.toStdU16String()),
                            ec);
    ASSERT_FALSE(ec) << ec.message();
    // The "@" of article 4 follows the 7 bytes of "@3|pijp", so its position is 8, where the old
    // file had no entry.
    EXPECT_EQ(nextAll(scan, words), (QList<std::pair<qint32, QByteArray>>{{8, "4|kraan nieuw@"}}));
}
