#include "app/core/cp1252.h"
#include "catalogdb/sqlite/sqliteconnection.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/keyedwriter.h"

#include "bothengines.h"
#include "testdir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace vandrel;

namespace {

void addTable(Database& db, const QString& name)
{
    TableDef td = db.createTableDef(name);
    td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
    td.appendField(td.createField(QStringLiteral("Klein"), Field::Integer));
    td.appendField(td.createField(QStringLiteral("Byte"), Field::Byte));
    td.appendField(td.createField(QStringLiteral("Code"), Field::Text, 5));
    td.appendField(td.createField(QStringLiteral("Tekst"), Field::Text));
    td.appendField(td.createField(QStringLiteral("Prijs"), Field::Currency));
    td.appendField(td.createField(QStringLiteral("Datum"), Field::DateTime));
    td.appendField(td.createField(QStringLiteral("Vlag"), Field::YesNo));
    Index pk = td.createIndex(QStringLiteral("PrimaryKey"));
    pk.setFields(QStringLiteral("Nr"));
    pk.setPrimary(true);
    td.appendIndex(pk);
    Index code = td.createIndex(QStringLiteral("CodeKey"));
    code.setFields(QStringLiteral("Code"));
    td.appendIndex(code);
    ASSERT_TRUE(db.appendTableDef(td));
}

// Storage class and value of one stored cell, as SQLite quotes it.
QByteArray stored(Database& db, const QString& table, int nr, const QString& column)
{
    const QByteArray sql = QStringLiteral("SELECT typeof(\"%1\") || ':' || quote(\"%1\") FROM \"%2\" WHERE Nr = %3")
                               .arg(column, table)
                               .arg(nr)
                               .toUtf8();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(sqliteHandle(*db.connection()), sql.constData(), -1, &s, nullptr);
    QByteArray out = "no row";
    if (s && sqlite3_step(s) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
}

const QStringList columns{QStringLiteral("Nr"),   QStringLiteral("Klein"), QStringLiteral("Byte"),
                          QStringLiteral("Code"), QStringLiteral("Tekst"), QStringLiteral("Prijs"),
                          QStringLiteral("Datum"), QStringLiteral("Vlag")};

} // namespace

// A text from a Windows-1252 file must be stored, or refused, exactly as a table
// recordset stores or refuses the same text: same storage class, same value, same error.
TEST(KeyedWriter, StoresTextAsTheRecordsetDoes)
{
    test::TestDir dir;
    auto db = Database::create(dir.file(QStringLiteral("k.mdb")));
    ASSERT_TRUE(db);
    addTable(*db, QStringLiteral("ViaRecordset"));
    addTable(*db, QStringLiteral("ViaWriter"));
    auto rs = db->openRecordset(QStringLiteral("ViaRecordset"), Recordset::Table);
    auto writer = KeyedWriter::open(*db, QStringLiteral("ViaWriter"), columns);
    ASSERT_TRUE(rs && writer);

    const struct {
        const char* column;
        QByteArray text;
    } cases[] = {
        {"Klein", "12"},       {"Klein", "-7"},          {"Klein", " 12 "},         {"Klein", "1,5"},
        {"Klein", "2,5"},      {"Klein", "1.000"},       {"Klein", "40000"},        {"Klein", "abc"},
        {"Klein", ""},         {"Klein", "00000000000000000012"}, {"Byte", "255"}, {"Byte", "256"},
        {"Byte", "-1"},        {"Code", "abcde"},        {"Code", "abcdef"},        {"Code", "caf\xE9"},
        {"Tekst", "\x80 en \x97 \xA0"}, {"Tekst", "0"}, {"Prijs", "12,34"},        {"Prijs", "1e3"},
        {"Prijs", "x"},        {"Datum", "2024-01-31 10:00:00"}, {"Datum", "geen datum"},
        {"Vlag", "-1"},        {"Vlag", "true"},         {"Vlag", "ja"},
    };
    // Row nr gets the value both ways; both must succeed or fail alike and store the same.
    int nr = 0;
    const auto compare = [&](const char* name, const QVariant& value, const std::function<bool(int)>& setInWriter) {
        ++nr;
        const QString column = QString::fromLatin1(name);
        const std::string what = std::string(name) + " " + value.toString().toStdString();
        PendingError::clear();
        ASSERT_TRUE(rs->addNew());
        rs->setValue(QStringLiteral("Nr"), nr);
        const bool viaRecordset = rs->setValue(column, value) && rs->update();
        const int recordsetError = viaRecordset ? 0 : PendingError::get().number;
        rs->cancelUpdate();
        PendingError::clear();
        writer->startRow();
        writer->setNumber(0, nr);
        const bool viaWriter = setInWriter(int(columns.indexOf(column))) && writer->insert();
        EXPECT_EQ(viaWriter, viaRecordset) << what;
        EXPECT_EQ(viaWriter ? 0 : PendingError::get().number, recordsetError) << what;
        EXPECT_EQ(stored(*db, QStringLiteral("ViaWriter"), nr, column),
                  stored(*db, QStringLiteral("ViaRecordset"), nr, column))
            << what;
    };
    for (const auto& c : cases)
        compare(c.column, cp1252::toUnicode(c.text), [&](int column) { return writer->setText(column, c.text); });

    // Numbers, set without a QVariant, likewise.
    const struct {
        const char* column;
        double number;
    } numbers[] = {{"Klein", 1.5}, {"Klein", 2.5}, {"Klein", -32769}, {"Byte", 255}, {"Prijs", 1.23456},
                   {"Prijs", 1e300}, {"Vlag", -1}, {"Vlag", 0}, {"Code", 123456}, {"Datum", 3}};
    for (const auto& n : numbers)
        compare(n.column, n.number, [&](int column) { return writer->setNumber(column, n.number); });

    // Dates as the import reads them (UTC), likewise (in a text column too).
    const struct {
        const char* column;
        QDateTime value;
    } dates[] = {{"Datum", QDateTime(QDate(2024, 1, 31), QTime(0, 0), Qt::UTC)},
                 {"Datum", QDateTime(QDate(2024, 6, 30), QTime(23, 59, 58), Qt::UTC)},
                 {"Datum", QDateTime(QDate(5, 3, 9), QTime(0, 0), Qt::UTC)},
                 {"Datum", QDateTime(QDate(12345, 1, 1), QTime(0, 0), Qt::UTC)},
                 {"Datum", QDateTime(QDate(-40, 1, 1), QTime(0, 0), Qt::UTC)},
                 {"Datum", QDateTime()},
                 {"Tekst", QDateTime(QDate(2024, 12, 1), QTime(0, 0), Qt::UTC)}};
    for (const auto& d : dates)
        compare(d.column, d.value, [&](int column) { return writer->setDateTime(column, d.value); });
    PendingError::clear();
}

TEST(KeyedWriter, FindsByKeyAndUpdatesOnlyWhatChanges)
{
    test::TestDir dir;
    auto db = Database::create(dir.file(QStringLiteral("k.mdb")));
    ASSERT_TRUE(db);
    addTable(*db, QStringLiteral("Art"));
    auto writer = KeyedWriter::open(*db, QStringLiteral("Art"), columns);
    ASSERT_TRUE(writer);
    sqlite3* h = sqliteHandle(*db->connection());

    std::optional<qint64> rowid;
    ASSERT_TRUE(writer->find({7}, rowid));
    EXPECT_FALSE(rowid);
    writer->startRow();
    ASSERT_TRUE(writer->setValue(0, 7) && writer->setText(3, "A-1") && writer->setText(5, "10,5") && writer->insert());
    ASSERT_TRUE(writer->find({7}, rowid));
    ASSERT_TRUE(rowid);

    // The same values again: the row is not written at all.
    const int before = sqlite3_total_changes(h);
    writer->startRow();
    ASSERT_TRUE(writer->setText(3, "A-1") && writer->setText(5, "10,5") && writer->update(*rowid));
    EXPECT_EQ(sqlite3_total_changes(h), before);

    // A new price is written; the code keeps its value.
    writer->startRow();
    ASSERT_TRUE(writer->setText(3, "A-1") && writer->setText(5, "11") && writer->update(*rowid));
    EXPECT_EQ(sqlite3_total_changes(h), before + 1);
    EXPECT_EQ(stored(*db, QStringLiteral("Art"), 7, QStringLiteral("Prijs")), "real:11.0");
    EXPECT_EQ(stored(*db, QStringLiteral("Art"), 7, QStringLiteral("Code")), "text:'A-1'");

    // A conversion error leaves the row as it was.
    writer->startRow();
    EXPECT_FALSE(writer->setText(3, "B-2") && writer->setText(1, "veel") && writer->update(*rowid));
    EXPECT_EQ(PendingError::get().number, EngineError::DataTypeMismatch);
    PendingError::clear();
    EXPECT_EQ(stored(*db, QStringLiteral("Art"), 7, QStringLiteral("Code")), "text:'A-1'");

    const qint64 gone = *rowid;
    ASSERT_TRUE(writer->remove(gone));
    ASSERT_TRUE(writer->find({7}, rowid));
    EXPECT_FALSE(rowid);
    // A row that is gone is no success to update.
    writer->startRow();
    EXPECT_FALSE(writer->setText(5, "12") && writer->update(gone));
    EXPECT_EQ(PendingError::get().number, EngineError::RecordDeleted);
    PendingError::clear();
}

namespace {

// Rows written in one transaction on each engine: on the office server the inserts are
// held back and sent in bulk at the commit; a refused batch is written again row by row.
// Either way each refused row must give its own error, in the order of the rows, and the
// same rows must be stored.
class KeyedWriterOnBoth : public test::OnBothEngines {
protected:
    void SetUp() override
    {
        test::OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db = Database::create(dir.file(QStringLiteral("BATCH.MDB")));
        ASSERT_TRUE(db) << PendingError::get().text.toStdString();
    }
    void TearDown() override
    {
        db.reset();
        test::OnBothEngines::TearDown();
    }
    test::TestDir dir;
    std::unique_ptr<Database> db;
};

struct BatchRow {
    std::optional<int> nr;
    QByteArray code;
    QByteArray tekst = "t";
    QVariant klein = 1;
    bool orUpdate = false;
};

struct BatchCase {
    const char* name;
    std::vector<BatchRow> rows;
    QStringList refusals; // "nr: error number"
    QString stored;       // "nr:tekst" in key order; 9 is stored before the batch
};

QString refusal(const QString& key, const EngineError& e)
{
    return key + QStringLiteral(": ") + QString::number(e.number);
}

} // namespace

VANDREL_ON_BOTH_ENGINES(KeyedWriterOnBoth);

TEST_P(KeyedWriterOnBoth, ARefusedRowInABatchGivesItsOwnErrorAndTheRestIsStored)
{
    const QString duplicate = QString::number(EngineError::DuplicateKey);
    const std::vector<BatchCase> cases = {
        {"a key twice in the batch",
         {{1, "A"}, {2, "B"}, {3, "C"}, {2, "D", "dubbel"}, {5, "E"}},
         {"2: " + duplicate},
         "1:t,2:t,3:t,5:t,9:z"},
        {"a key stored before the batch", {{1, "A"}, {9, "B"}, {3, "C"}}, {"9: " + duplicate}, "1:t,3:t,9:z"},
        {"no key", {{1, "A"}, {std::nullopt, "B"}, {3, "C"}}, {"?: 3058"}, "1:t,3:t,9:z"},
        {"another unique index", {{1, "A"}, {2, "B"}, {3, "A"}, {4, "Z"}}, {"3: " + duplicate, "4: " + duplicate},
         "1:t,2:t,9:z"},
        // Refused while binding, after a row the server refuses: the errors keep the order.
        {"a value refused before sending",
         {{1, "A"}, {1, "B"}, {3, "C", "t", 99999}, {4, "D"}},
         {"1: " + duplicate, "3: " + QString::number(EngineError::NumericOverflow)},
         "1:t,4:t,9:z"},
        {"insert or update: a key twice updates the first",
         {{1, "A", "een", 1, true}, {2, "B", "t", 1, true}, {1, "A", "weer", 1, true}},
         {},
         "1:weer,2:t,9:z"},
    };
    int n = 0;
    // Also as the import writes (in bulk): on the server a batch that is its transaction's
    // only work goes ahead of its commit, and a refusal comes back at the next statement,
    // where the rows are written again one by one before that statement runs.
    for (const bool bulk : {false, true}) {
        for (const BatchCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bulk ? " (in bulk)" : ""));
            this->db->setBulkWriting(bulk);
            const QString table = QStringLiteral("Batch%1").arg(++n);
            TableDef td = this->db->createTableDef(table);
            td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
            td.appendField(td.createField(QStringLiteral("Code"), Field::Text, 5));
            td.appendField(td.createField(QStringLiteral("Tekst"), Field::Text));
            td.appendField(td.createField(QStringLiteral("Klein"), Field::Integer));
            Index pk = td.createIndex(QStringLiteral("PrimaryKey"));
            pk.setFields(QStringLiteral("Nr"));
            pk.setPrimary(true);
            td.appendIndex(pk);
            Index code = td.createIndex(QStringLiteral("CodeUniek"));
            code.setFields(QStringLiteral("Code"));
            code.setUnique(true);
            td.appendIndex(code);
            ASSERT_TRUE(this->db->appendTableDef(td)) << PendingError::get().text.toStdString();
            ASSERT_TRUE(this->db->execute(
                QStringLiteral("INSERT INTO %1 (Nr, Code, Tekst, Klein) VALUES (9, 'Z', 'z', 1)").arg(table)));

            auto writer = KeyedWriter::open(*this->db, table,
                                            {QStringLiteral("Nr"), QStringLiteral("Code"), QStringLiteral("Tekst"),
                                             QStringLiteral("Klein")});
            ASSERT_TRUE(writer);
            QStringList refusals;
            writer->onRefusedRow([&refusals](const std::vector<qint64>& key, const EngineError& e) {
                refusals << refusal(key.empty() ? QStringLiteral("?") : QString::number(key.front()), e);
            });
            ASSERT_TRUE(this->db->beginTrans());
            for (const BatchRow& row : c.rows) {
                writer->startRow();
                ASSERT_TRUE(writer->setValue(0, row.nr ? QVariant(*row.nr) : QVariant()) && writer->setText(1, row.code)
                            && writer->setText(2, row.tekst) && writer->setValue(3, row.klein));
                PendingError::clear();
                const bool stored = row.orUpdate ? writer->insertOrUpdate({row.nr.value_or(0)}) : writer->insert();
                if (!stored)
                    refusals << refusal(row.nr ? QString::number(*row.nr) : QStringLiteral("?"), PendingError::get());
            }
            PendingError::clear();
            ASSERT_TRUE(this->db->commitTrans()) << PendingError::get().text.toStdString();
            if (!bulk) {
                EXPECT_EQ(refusals.join(QStringLiteral(" | ")).toStdString(),
                          c.refusals.join(QStringLiteral(" | ")).toStdString());
            }

            auto rs = this->db->openRecordset(QStringLiteral("SELECT Nr, Tekst FROM %1 ORDER BY Nr").arg(table));
            ASSERT_TRUE(rs);
            EXPECT_EQ(refusals.join(QStringLiteral(" | ")).toStdString(), c.refusals.join(QStringLiteral(" | ")).toStdString());
            QStringList stored;
            for (; !rs->eof(); rs->moveNext())
                stored << rs->value(0).toString() + u':' + rs->value(1).toString();
            EXPECT_EQ(stored.join(u',').toStdString(), c.stored.toStdString());
            this->db->setBulkWriting(false);
        }
    }
}

// Batches one after the other as the import writes them (in bulk): on the server they go
// ahead in one message, each batch its own transaction. A row refused in the middle batch
// is reported before the next batch's refusal and before any later statement; every other
// row of every batch is stored.
TEST_P(KeyedWriterOnBoth, BatchesInARowKeepTheirRefusalsInOrderAndStoreTheRest)
{
    TableDef td = this->db->createTableDef(QStringLiteral("Reeks"));
    td.appendField(td.createField(QStringLiteral("Nr"), Field::Long));
    td.appendField(td.createField(QStringLiteral("Code"), Field::Text, 5));
    Index pk = td.createIndex(QStringLiteral("PrimaryKey"));
    pk.setFields(QStringLiteral("Nr"));
    pk.setPrimary(true);
    td.appendIndex(pk);
    Index code = td.createIndex(QStringLiteral("CodeUniek"));
    code.setFields(QStringLiteral("Code"));
    code.setUnique(true);
    td.appendIndex(code);
    ASSERT_TRUE(this->db->appendTableDef(td)) << PendingError::get().text.toStdString();
    this->db->setBulkWriting(true);
    auto writer = KeyedWriter::open(*this->db, QStringLiteral("Reeks"), {QStringLiteral("Nr"), QStringLiteral("Code")});
    ASSERT_TRUE(writer);
    QStringList refusals;
    writer->onRefusedRow([&refusals](const std::vector<qint64>& key, const EngineError& e) {
        refusals << refusal(QString::number(key.front()), e);
    });
    // Ten batches of ten; batch 4 repeats a code of batch 2, batch 7 a code of batch 6.
    for (int batch = 0; batch < 10; ++batch) {
        ASSERT_TRUE(this->db->beginTrans());
        for (int i = 0; i < 10; ++i) {
            const int nr = batch * 10 + i;
            const QByteArray code = nr == 43 ? "C21" : nr == 75 ? "C60" : "C" + QByteArray::number(nr);
            writer->startRow();
            ASSERT_TRUE(writer->setNumber(0, nr) && writer->setText(1, code));
            PendingError::clear();
            if (!writer->insertOrUpdate({nr})) // at once where nothing is held back
                refusals << refusal(QString::number(nr), PendingError::get());
        }
        ASSERT_TRUE(this->db->commitTrans()) << PendingError::get().text.toStdString();
    }
    auto rs = this->db->openRecordset(QStringLiteral("SELECT COUNT(*) FROM Reeks"));
    ASSERT_TRUE(rs);
    const QString duplicate = QString::number(EngineError::DuplicateKey);
    EXPECT_EQ(refusals.join(QStringLiteral(" | ")).toStdString(),
              ("43: " + duplicate + " | 75: " + duplicate).toStdString());
    EXPECT_EQ(rs->value(0).toInt(), 98);
    writer.reset();
    this->db->setBulkWriting(false);
}
