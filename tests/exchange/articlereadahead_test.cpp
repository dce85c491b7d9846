#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/keyedwriter.h"
#include "exchange/articlereadahead.h"

#include "testdir.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vandrel;

namespace {

QByteArray record(int number, const QByteArray& description, const QByteArray& group = "10")
{
    QByteArray r = QByteArray::number(number);
    for (int field = 2; field <= 26; ++field)
        r += '|' + (field == 3 ? group : field == 25 ? description : QByteArray("x"));
    return r + "|\r\n";
}

struct Pass {
    QList<qint32> numbers;
    int withdrawn = 0;
    int refused = 0;
    QString endField;
    bool overlong = false;
};

// Reads the whole pass; a slow reader lets the worker run ahead and wait for room, a fast
// one keeps catching up with it (and reads batches itself).
Pass readAll(const KeyedWriter& writer, const QByteArray& bytes, bool slow)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    ArticleReadAhead articles(std::move(buffer), writer);
    Pass pass;
    int waits = 0;
    while (PreparedArticle* a = articles.next([&waits] { ++waits; })) {
        pass.numbers << a->number;
        pass.withdrawn += a->withdrawn;
        pass.refused += a->refusal.has_value();
        if (slow && pass.numbers.size() % 500 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pass.endField = articles.endField();
    pass.overlong = articles.overlong();
    return pass;
}

} // namespace

// Many batches come out whole and in the order of the file, whoever reads them, and the
// pass ends where the import's reading rules end it.
TEST(ArticleReadAhead, BatchesComeInFileOrderAndThePassEndsAsTheReaderSays)
{
    test::TestDir dir;
    BuildCatalogDatabase(dir.path(), 0);
    auto db = Database::open(dir.file(catalogDatabaseName));
    ASSERT_TRUE(db);
    auto td = db->tableDef(QStringLiteral("Products"));
    td->field(QStringLiteral("ArtikelNummer"))->setName(QStringLiteral("ArtikelNr"));
    td->field(QStringLiteral("PrijsPer"))->setName(QStringLiteral("Per"));
    auto writer = KeyedWriter::open(*db, QStringLiteral("Products"), ArticleReadAhead::articleColumns());
    ASSERT_TRUE(writer);

    QByteArray bytes;
    QList<qint32> expected;
    for (int i = 1; i <= 5000; ++i) {
        if (i % 700 == 0) {
            bytes += "12|te kort|\r\n"; // fewer than 25 fields: skipped
            continue;
        }
        // Every 1000th a group code too long for its column: refused, still handed on.
        bytes += record(i, i % 300 == 0 ? "*** VERVALLEN ***" : "omschrijving", i % 1000 == 0 ? QByteArray(300, 'g') : "10");
        expected << i;
    }
    for (bool slow : {true, false}) {
        const Pass pass = readAll(*writer, bytes + "999999920240131|\r\n" + record(6000, "na het eind"), slow);
        EXPECT_EQ(pass.numbers, expected);
        EXPECT_EQ(pass.withdrawn, 14);
        EXPECT_EQ(pass.refused, 4); // 3000 is withdrawn: nothing converted
        EXPECT_EQ(pass.endField, QStringLiteral("999999920240131"));
        EXPECT_FALSE(pass.overlong);
    }
    const Pass cut = readAll(*writer, bytes + "1|" + QByteArray(ArticleFile::maxLineBytes + 10, 'y'), false);
    EXPECT_EQ(cut.numbers, expected);
    EXPECT_TRUE(cut.overlong);
    EXPECT_TRUE(cut.endField.isEmpty());

    // Left part-way (the import stopped): the worker is stopped, nothing hangs.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    ArticleReadAhead articles(std::move(buffer), *writer);
    ASSERT_TRUE(articles.next({}));
}
