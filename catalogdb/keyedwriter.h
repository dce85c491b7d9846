#pragma once

#include "catalogdb/engineerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>


namespace vandrel {

class Connection;
class Statement;
class Database;
struct BoundColumn;

// Writes the rows of one table addressed by its primary index, for bulk work such as
// the catalog import: a seek reads the row id only, and rows are inserted or updated by
// statements prepared once and reused. A value is stored exactly as a table recordset's
// setValue and update store it (the same conversions, the same errors, checked in the
// same order). Failing calls set the pending error and return false.
//
// Inside a transaction, on an engine that takes rows in bulk (the office server's COPY),
// inserted rows are held back and sent together: before the transaction's next boundary
// (commit, savepoint, rollback drops them), before any other statement through the
// database, and before any of the writer's own steps that could meet them (a find of a
// key held back, a tableIsEmpty, an update or removal that could clash on a unique index).
// A batch the engine refuses is written again row by row as insert() and insertOrUpdate()
// write a row, so each refusal is the one that row would get on its own: handed to
// onRefusedRow's handler with the row's key, in the order of the rows. What is stored is
// the same as row by row; only an error that concerns the database as a whole (the
// connection lost) ends the sending with that one error and nothing of the batch stored.
//
// A row id from find names that row only while nobody else writes: a find and the
// update or remove that uses its id belong in one transaction (the import's batches),
// so another copy of the program cannot delete the row or take its id in between.
class KeyedWriter {
    struct Slot {
        enum Kind : char { Unset, Text, Number, Value, Stored };
        Kind kind = Unset;
        double number = 0;
        qsizetype offset = 0; // Text, Stored: place in the row's text
        qsizetype length = 0;
        QVariant value;
    };

public:
    // The values of one row, kept apart from the database so that they can be made ready
    // on another thread while the writer stores earlier rows: a row uses no connection and
    // sets no pending error; a refusal comes back as the error. It takes the same values,
    // with the same conversions and refusals, as the writer's setters, and belongs to the
    // writer that made it (newRow).
    class Row {
    public:
        // Every column unset.
        void clear();
        std::optional<EngineError> setText(int column, QByteArrayView cp1252);
        std::optional<EngineError> setValue(int column, const QVariant& value);
        std::optional<EngineError> setNumber(int column, double value);
        std::optional<EngineError> setDateTime(int column, const QDateTime& value);
        void unset(int column);

    private:
        friend class KeyedWriter;
        std::shared_ptr<const std::vector<BoundColumn>> columns_;
        std::vector<Slot> slots_;
        QByteArray text_; // UTF-8 of the row's texts, one after the other
    };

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

    // An empty row for this writer's columns, to be filled anywhere and taken by takeRow.
    Row newRow() const;
    // The row's values become the values to write, as if set one by one after startRow;
    // row gets this writer's previous values in exchange (to be cleared and used again).
    void takeRow(Row& row);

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

    // A row refused when held-back rows are sent (see above): its key (the primary
    // index's values, empty when they are not among the columns) and the error. Without
    // a handler the first refusal is left as the pending error of the call that sent them.
    using RefusedRow = std::function<void(const std::vector<qint64>& key, const EngineError& error)>;
    void onRefusedRow(RefusedRow handler) { refused_ = std::move(handler); }
    // Sends the rows held back now. False (pending error set) when they could not all be
    // stored: an error of the database as a whole, or a refusal without a handler.
    bool flush() { return flush(false); }

private:
    struct HeldBack;
    struct HeldRow;
    enum class Held { No, Yes, Failed };
    KeyedWriter() = default;
    // Holds the row back for a bulk insert where it can be (see above).
    Held holdBack(const std::vector<qint64>* key);
    void dropHeldBack();
    bool flush(bool beforeCommit);
    // Writes rows the engine refused as a batch again one by one (see above).
    bool replayRows(std::vector<HeldRow>& rows);
    bool keyMayBeHeldBack(const std::vector<qint64>& key) const;
    bool findKey(const std::vector<qint64>& key, std::optional<qint64>& rowid);
    // The row's primary key, where its key columns are set to whole numbers.
    std::optional<std::vector<qint64>> rowKey() const;
    bool insertNow();
    bool insertOrUpdateNow(const std::vector<qint64>& key);
    Statement* statementFor(bool insert);
    bool bind(Statement* s);
    bool step(Statement* s);

    std::shared_ptr<Connection> conn_;
    QString table_;
    std::shared_ptr<const std::vector<BoundColumn>> columns_;
    Row row_; // the values to write
    Statement* find_ = nullptr;
    Statement* remove_ = nullptr;
    Statement* current_ = nullptr; // the stored values of a row, by row id
    QHash<int, Statement*> probes_; // "SELECT ?, ?, ...": values bound as for writing
    int keyCount_ = 0;
    QHash<QByteArray, Statement*> writes_; // by which columns are set
    QByteArray setColumns_;                    // the key of writes_ for this row, reused
    std::vector<int> keyColumns_; // column numbers of the primary index's fields (-1: not set here)
    bool otherUniqueIndex_ = false; // a unique index besides the primary one
    std::unique_ptr<HeldBack> held_;
    RefusedRow refused_;
};

} // namespace vandrel
