#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

namespace vandrel {

class Connection;
class Database;
struct BoundColumn;

// Writes the rows of one table addressed by its primary index, for bulk work such as
// the catalog import: a seek reads the row id only, and rows are inserted or updated by
// statements prepared once and reused. A value is stored exactly as a table recordset's
// setValue and update store it (the same conversions, the same errors, checked in the
// same order). Failing calls set the pending error and return false.
//
// A row id from find names that row only while nobody else writes: a find and the
// update or remove that uses its id belong in one transaction (the import's batches),
// so another copy of the program cannot delete the row or take its id in between.
class KeyedWriter {
public:
    // columns: the columns a row may set, by name; the index of a name in this list is
    // the column number of the setters.
    static std::unique_ptr<KeyedWriter> open(Database& db, const QString& table, const QStringList& columns);
    ~KeyedWriter();
    KeyedWriter(const KeyedWriter&) = delete;
    KeyedWriter& operator=(const KeyedWriter&) = delete;

    // Seek "=" on the primary index, whose columns hold whole numbers. False on an
    // engine error; otherwise rowid is the row's id, or empty when there is none.
    bool find(std::initializer_list<qint64> key, std::optional<qint64>& rowid);

    // False (with the pending error) when the database cannot be written at all.
    bool writable();

    // A new row of values: every column unset (an insert leaves it to its default, an
    // update leaves it as it is).
    void startRow();
    // A Windows-1252 text, as setValue with that text would take it: a text column
    // longer than its size is refused at once, other conversions happen on writing.
    bool setText(int column, QByteArrayView cp1252);
    bool setValue(int column, const QVariant& value);
    // A number, as setValue with that number (without the detour through a QVariant).
    bool setNumber(int column, double value);
    // A date and time, as setValue with that QDateTime takes it.
    bool setDateTime(int column, const QDateTime& value);

    bool insert();
    // Writes the set columns whose stored value differs; a row that would not change is
    // not written at all. A row that is gone gives the error "De record is verwijderd.".
    bool update(qint64 rowid);
    bool remove(qint64 rowid);
    // For a table filled anew, where nearly every row is new: inserts the row (its key
    // columns set), and only when the key is taken updates the row that has it, as a
    // seek followed by an insert or an update would.
    bool insertOrUpdate(std::initializer_list<qint64> key);
    // Nullopt (with the pending error) when the table cannot be read.
    std::optional<bool> tableIsEmpty();

private:
    KeyedWriter() = default;
    struct Slot;
    sqlite3_stmt* statementFor(bool insert);
    bool bind(sqlite3_stmt* s);
    bool step(sqlite3_stmt* s);

    std::shared_ptr<Connection> conn_;
    QString table_;
    std::vector<BoundColumn> columns_;
    std::vector<Slot> slots_;
    QByteArray text_; // UTF-8 of the row's texts, one after the other
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* current_ = nullptr; // the stored values of a row, by row id
    QHash<int, sqlite3_stmt*> probes_; // "SELECT ?, ?, ...": values bound as for writing
    int keyCount_ = 0;
    QHash<QByteArray, sqlite3_stmt*> writes_; // by which columns are set
    QByteArray setColumns_;                    // the key of writes_ for this row, reused
};

} // namespace vandrel
