/*
 * Opens a recordset over a connection's database and walks it in one of three modes. A Table
 * recordset reads the base table in index order through cached LIMIT 1 statements that step past
 * the current key. A select on one table loads its row ids and fetches each row by id. Any other
 * select is copied into a temporary table whose row ids are walked the same way. The current row
 * sits in a LazyRow as raw SQLite values that are converted per column on first read. Edits are
 * kept in a buffer until update(), which writes only the changed columns through a statement
 * cached per change pattern.
 */
#include "catalogdb/recordset.h"

#include "catalogdb/columnbinding.h"
#include "catalogdb/connection.h"
#include "catalogdb/jetsql.h"

#include "app/core/currency.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

namespace vandrel {

namespace {

using Column = BoundColumn;

// A column value as SQLite gave it; converted only when someone reads it.
struct RawValue {
    // One of Statement's storage classes. With Null the other fields mean nothing, and only the
    // field that fits the kind is set.
    int kind = Statement::Null;
    qint64 i = 0;
    double d = 0;
    // Used only for Text and Blob. The place is no longer valid once the row's store is refilled
    // by the next capture.
    qsizetype offset = 0; // text and binary: place in the row's byte store
    qsizetype length = 0;
};

// Returns an invalid QDateTime when neither the fast path nor Qt's ISO parser accepts the text;
// convert then hands the column back as text.
QDateTime parseStoredDate(QByteArrayView t)
{
    // Fast path for the stored form "yyyy-MM-dd HH:mm:ss".
    const char* p = t.constData();
    // Reads n digits starting at position at. Any non-digit gives -1, which makes the QDate or
    // QTime invalid, so the text falls through to the ISO parser.
    auto num = [&](int at, int n) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const char c = p[at + k];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    // The size test of 19 guarantees that every index read here and in num, 0 through 18, lies
    // inside the view.
    if (t.size() == 19 && p[4] == '-' && p[7] == '-' && p[10] == ' ' && p[13] == ':' && p[16] == ':') {
        const QDate date(num(0, 4), num(5, 2), num(8, 2));
        const QTime time(num(11, 2), num(14, 2), num(17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    // Every other shape goes through Qt's ISO 8601 parser, decoded from UTF-8.
    return QDateTime::fromString(QString::fromUtf8(t), Qt::ISODate);
}

// Returns an int QVariant when the value fits and a qlonglong otherwise. For example, 5 becomes
// int, while 3000000000 is above 2147483647 and becomes qlonglong.
QVariant wholeNumber(qint64 v)
{
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

// The first switch applies the field's declared type when the stored kind fits it. If nothing
// matches, the second switch goes by the stored kind alone. For example, a Long field holding the
// Float 3.7 gives qint64(3.7) = 3. A YesNo field holding Integer 2 gives true. Text stored in a
// Long field reaches the fallback and comes back as a QString.
QVariant convert(const RawValue& r, const QByteArray& store, int type)
{
    // For non-text kinds offset and length are 0, so the view is empty and is not read.
    const QByteArrayView bytes(store.constData() + r.offset, r.length);
    const int st = r.kind;
    if (st == Statement::Null)
        return {};
    const bool numeric = st == Statement::Integer || st == Statement::Float;
    // For Text and Blob this is 0 and goes unused, because numeric is then false.
    const double asDouble = st == Statement::Integer ? double(r.i) : r.d;
    switch (type) {
    case Field::YesNo:
        if (numeric)
            return QVariant(asDouble != 0);
        break;
    case Field::Byte:
    case Field::Integer:
    case Field::Long:
        if (numeric)
            return wholeNumber(st == Statement::Integer ? r.i : qint64(r.d));
        break;
    case Field::Currency:
        // Numbers in a Currency field pass through roundCurrency as a double; text falls to the
        // kind-based fallback.
        if (numeric)
            return QVariant(roundCurrency(asDouble));
        break;
    case Field::Single:
    case Field::Double:
        if (numeric)
            return QVariant(asDouble);
        break;
    case Field::DateTime:
        // Only text can become a date. Text that does not parse, and numbers, leave this case and
        // come back by storage kind.
        if (st == Statement::Text) {
            const QDateTime dt = parseStoredDate(bytes);
            if (dt.isValid())
                return dt;
        }
        break;
    case Field::LongBinary:
        // A LongBinary field gives bytes for text as well as for a blob, so text stored there is
        // not decoded.
        if (st == Statement::Blob || st == Statement::Text)
            return bytes.toByteArray();
        break;
    default:
        break;
    }
    switch (st) {
    case Statement::Integer:
        return wholeNumber(r.i);
    case Statement::Float:
        return r.d;
    case Statement::Blob:
        // A blob in a Text or Memo field falls through and is decoded as UTF-8 text; in any other
        // field it stays bytes.
        if (type != Field::Text && type != Field::Memo)
            return bytes.toByteArray();
        [[fallthrough]];
    default:
        // Reached for Text, and for any kind not named above.
        return QString::fromUtf8(bytes);
    }
}

// The current row: raw values, converted on first read.
class LazyRow {
public:
    // Sizes the row to n columns, all null and marked converted, so a read before the first
    // capture gives an invalid QVariant. cols must stay alive and hold at least n entries, because
    // operator[] takes each column's type from it.
    void assign(const QList<Column>* cols, size_t n)
    {
        cols_ = cols;
        raw_.assign(n, RawValue());
        conv_.assign(n, QVariant());
        done_.assign(n, 1);
    }
    size_t size() const { return raw_.size(); }
    void capture(Statement* s, int first);
    // Only the given columns, read from statement columns first, first + 1, ...; the
    // others become null.
    void captureColumns(Statement* s, int first, const QList<int>& columns);
    // Makes every column null and already converted. The byte store is left as it is, and no
    // column points into it any more.
    void clear()
    {
        for (size_t i = 0; i < raw_.size(); ++i) {
            raw_[i].kind = Statement::Null;
            conv_[i] = QVariant();
            done_[i] = 1;
        }
    }
    // No bounds check: i must be below size().
    bool isNull(int i) const { return raw_[i].kind == Statement::Null; }
    // The text and binary view points into the row's store, so it is valid only until the next
    // capture, captureColumns or setWholeOnly.
    Recordset::StoredValue stored(int i) const
    {
        const RawValue& r = raw_[i];
        switch (r.kind) {
        case Statement::Integer:
            return {Recordset::StoredValue::Whole, r.i, 0, {}};
        case Statement::Float:
            return {Recordset::StoredValue::Real, 0, r.d, {}};
        case Statement::Text:
        case Statement::Blob:
            return {r.kind == Statement::Text ? Recordset::StoredValue::Text : Recordset::StoredValue::Binary, 0, 0,
                    QByteArrayView(store_.constData() + r.offset, r.length)};
        default:
            return {};
        }
    }
    // Only column i, a whole number; the others become null (a seek answered ahead).
    void setWholeOnly(int i, qint64 v)
    {
        // Every other column reads as null. done_ is cleared, so column i converts by its field
        // type when it is first read.
        store_.resize(0);
        for (size_t k = 0; k < raw_.size(); ++k) {
            raw_[k].kind = Statement::Null;
            done_[k] = 0;
        }
        raw_[size_t(i)].kind = Statement::Integer;
        raw_[size_t(i)].i = v;
    }
    const QVariant& operator[](int i) const;
    // Reading through operator[] converts every column not yet converted and caches the result.
    std::vector<QVariant> all() const
    {
        std::vector<QVariant> out(raw_.size());
        for (size_t i = 0; i < raw_.size(); ++i)
            out[i] = (*this)[int(i)];
        return out;
    }

private:
    const QList<Column>* cols_ = nullptr;
    std::vector<RawValue> raw_;
    // Mutable so that the const operator[] can fill the cache on first read. done_[i] == 1 means
    // conv_[i] holds column i's converted value.
    mutable std::vector<QVariant> conv_;
    mutable std::vector<char> done_;
    QByteArray store_; // the text and binary bytes of the row, one after the other
    void captureOne(RawValue& r, Statement* s, int c);
};

// Text and blob bytes are copied into the row's store right away, so the value stays readable
// after the statement steps on or is reset.
void LazyRow::captureOne(RawValue& r, Statement* s, int c)
{
    r.kind = s->columnType(c);
    switch (r.kind) {
    case Statement::Integer:
        r.i = s->columnInt64(c);
        break;
    case Statement::Float:
        r.d = s->columnDouble(c);
        break;
    case Statement::Text:
    case Statement::Blob: {
        const char* p = r.kind == Statement::Text ? s->columnText(c)
                                              : static_cast<const char*>(s->columnBlob(c));
        // The offset is taken before the append, so it marks where this column's bytes begin in
        // the store.
        r.offset = store_.size();
        r.length = s->columnBytes(c);
        store_.append(p, r.length);
        break;
    }
    default:
        break;
    }
}

void LazyRow::capture(Statement* s, int first)
{
    store_.resize(0); // keeps its capacity: no allocation per row
    // Row column i comes from statement column first + i. Clearing done_ makes each column convert
    // again on its next read.
    for (size_t i = 0; i < raw_.size(); ++i) {
        captureOne(raw_[i], s, first + int(i));
        done_[i] = 0;
    }
}

// columns[k] is a position in the row, filled from statement column first + k. For example,
// columns {2, 0} with first 1 put statement column 1 into row column 2 and statement column 2 into
// row column 0; every other column is null.
void LazyRow::captureColumns(Statement* s, int first, const QList<int>& columns)
{
    store_.resize(0);
    for (size_t i = 0; i < raw_.size(); ++i) {
        raw_[i].kind = Statement::Null;
        done_[i] = 0;
    }
    for (qsizetype k = 0; k < columns.size(); ++k)
        captureOne(raw_[size_t(columns[k])], s, first + int(k));
}

// Converts at most once per capture, with the type of column i in cols_. No bounds check on i.
const QVariant& LazyRow::operator[](int i) const
{
    if (!done_[i]) {
        conv_[i] = convert(raw_[i], store_, (*cols_)[i].type);
        done_[i] = 1;
    }
    return conv_[i];
}

// Binds with a default-constructed Column, so no field's type or size is passed to bindValue.
void bindPlain(Statement* s, int idx, const QVariant& v)
{
    Column any;
    bindValue(s, idx, v, any);
}

EngineError noCurrent() { return {EngineError::NoCurrentRecord, QStringLiteral("Er is geen huidige record.")}; }
EngineError notSupported()
{
    return {EngineError::NotSupported, QStringLiteral("Deze bewerking wordt niet ondersteund voor dit soort recordset.")};
}

} // namespace

// Holds every piece of state behind a Recordset. mode decides how navigation, row reads and edits
// are done.
struct RecordsetImpl {
    // TableMode is a Table recordset on a base table in index order. KeysetMode is a select on one
    // known table, walked by its loaded row ids. TempMode is any other select, copied into a
    // temporary table.
    enum Mode { TableMode, KeysetMode, TempMode };

    std::shared_ptr<Connection> conn;
    Recordset::Type type = Recordset::Dynaset;
    Mode mode = KeysetMode;
    bool readOnly = false;
    QString source;
    // Bits of Recordset options, such as ReadOnly and Streamed.
    int options = 0;

    QString table;      // base table (as stored) or temp table
    QString qtable;     // quoted, with schema
    // The select's alias when it has one, otherwise the quoted table. It qualifies rowid in keyset
    // statements.
    QString ref;        // qualifier of rowid in keyset statements
    QString fromClause; // keyset: table [alias]
    QString rowSql;     // keyset/temp: row by rowid
    QString selectList; // keyset: the select list
    QString createSql;  // temp: the statement whose rows are copied
    TableInfo info;     // base table
    QList<Column> cols;
    // Maps each exact name to its first column only, so duplicate names resolve to the earlier
    // column.
    QHash<QString, int> byName;

    // Current row.
    bool valid = false;
    // The row at rowid is gone. Keyset and temp mode clear its values. Table mode after
    // deleteRecord keeps its key values as the place to move on from.
    bool deleted = false;
    qint64 rowid = 0;
    LazyRow row;
    // Both are true when there are no rows.
    bool atBof = true;
    bool atEof = true;

    // Keyset/temp.
    std::vector<qint64> keys;
    qint64 pos = -1;
    // Prepared from rowSql on the first fetchAt and reused for every row after that.
    Statement* rowStmt = nullptr;
    // Streamed: the one statement the rows are read from, open until the last row.
    Statement* streamStmt = nullptr;
    // Set when the stream ended with an error rather than Done, so run can tell an empty result
    // from a failed one.
    bool streamFailed = false;

    // Table mode.
    QString indexName;
    // Empty until setIndex; the order is then rowid alone.
    QList<int> keyCols; // positions in cols
    QString selectCols;
    QString keySelectCols; // rowid and the index columns: what a seek reads
    QString order, orderDesc;
    // Prepared statements keyed by the shape of their SQL. The top bits give the kind: 0x01
    // forward step, 0x02 backward step, 0x03 first, 0x04 last, 0x05 by rowid, 0x10 seek, 0x20
    // seekAhead. The low bits hold a mask of null key parts. setOrder drops them all, since their
    // text embeds the order and key columns.
    QHash<quint32, Statement*> stmts;
    bool noMatch = false;
    // -1 means unknown. Table mode fills it with count(*), and run, AddNew and deleteRecord clear
    // it.
    qint64 countCache = -1;
    // After a seek the row holds its index columns only; the rest is read by row id when
    // first asked for. A seek then reads the index alone (a search seeks once per hit).
    bool partial = false;
    // seekAhead: per key the row id and key of the row seek(">=", key) found (none: no row).
    struct AheadRow {
        bool found = false;
        qint64 rowid = 0;
        qint64 key = 0;
    };
    // Keyed by the key that was asked for, not the key that was found. A write, run, setOrder or a
    // new seekAhead empties it.
    QHash<qint64, AheadRow> ahead;
    bool uniqueIndex = false; // table mode: the current index is unique

    // Editing.
    Recordset::EditMode editMode = Recordset::EditMode::None;
    // During AddNew or Edit, buffer holds one value per column and dirty marks the columns
    // setValue changed. Only dirty columns are written.
    std::vector<QVariant> buffer;
    std::vector<char> dirty;
    qint64 editRowid = 0;
    // Row id of the row last inserted or updated by writeRow.
    qint64 lastModified = 0;
    // Keyed by writeRow's mask string, so each pattern of changed columns prepares once.
    QHash<QByteArray, Statement*> writeStmts;

    ~RecordsetImpl()
    {
        // The recordset owns its statements (also after its database has closed: the
        // connection lingers until they are finalized).
        for (Statement* s : std::as_const(stmts))
            delete s;
        for (Statement* s : std::as_const(writeStmts))
            delete s;
        delete rowStmt;
        delete streamStmt;
        // The temp table is dropped only while the connection is open, and the statements are
        // deleted first. The drop's error is ignored.
        if (mode == TempMode && conn && conn->isOpen()) {
            EngineError e;
            execSql(*conn, QStringLiteral("DROP TABLE IF EXISTS temp.") + JetSql::quoteName(table), e);
        }
    }

    // When the connection is missing or closed, this sets an ObjectClosed pending error and
    // returns false. Public operations check it before touching the database.
    bool alive() const
    {
        if (conn && conn->isOpen())
            return true;
        PendingError::set({EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
        return false;
    }

    // Must run once cols is final: it rebuilds the name lookup and resizes the row to the column
    // count, with the row keeping a pointer to cols.
    void setColumns()
    {
        byName.clear();
        for (int i = 0; i < cols.size(); ++i)
            if (!byName.contains(cols[i].name))
                byName.insert(cols[i].name, i);
        row.assign(&cols, size_t(cols.size()));
    }

    // Tries the exact name through the hash, then a case-insensitive scan, then strips a qualifier
    // at the last dot and tries again. For example, "t.Naam" retries as "Naam". A name starting
    // with its only dot (dot == 0) is not retried.
    int fieldIndex(const QString& name) const
    {
        if (auto it = byName.constFind(name); it != byName.constEnd())
            return *it;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot > 0)
            return fieldIndex(name.mid(dot + 1));
        return -1;
    }

    // A cached statement is reset and its bindings cleared, so no earlier step or parameter
    // carries over. The SQL is built only on a miss. A failed prepare is not cached: it sets the
    // pending error and returns nullptr, and the next call prepares again.
    template <typename MakeSql>
    Statement* cached(quint32 key, MakeSql&& sql)
    {
        if (Statement* s = stmts.value(key)) {
            s->reset();
            s->clearBindings();
            return s;
        }
        EngineError e;
        Statement* s = conn->prepareSingle(sql(), e).release();
        if (!s) {
            PendingError::set(e);
            return nullptr;
        }
        stmts.insert(key, s);
        return s;
    }

    // Reads the row the statement stands on: rowid in column 0, values after it.
    void takeRow(Statement* s, int first)
    {
        // takeRow clears partial, so a row read here is complete and value() never goes back for
        // more.
        rowid = s->columnInt64(0);
        row.capture(s, first);
        valid = true;
        deleted = false;
        partial = false;
    }

    bool isKeyColumn(int i) const { return keyCols.contains(i); }

    // Reads the rest of a row a seek found. A row deleted since (by another copy of the
    // program) is then the deleted current row.
    void completeRow()
    {
        // Does nothing unless the row came from a seek. partial is cleared first, so a failed read
        // is not retried on every value().
        if (!partial)
            return;
        partial = false;
        const qint64 id = rowid;
        // On no row, the key values from the seek stay and the row is marked deleted; value() then
        // reports it as deleted.
        if (!tableByRowid(id)) {
            rowid = id;
            deleted = true;
        }
    }

    // Table mode: runs a positioning statement; true when it found a row.
    bool stepTable(Statement* s)
    {
        // The statement is reset after reading, so it is not left busy. A result other than a row
        // or Done goes to the pending error, and the call returns false.
        const int rc = s->step();
        bool found = false;
        if (rc == Statement::RowReady) {
            takeRow(s, 1);
            found = true;
        } else if (rc != Statement::Done) {
            PendingError::set(conn->errorFor(rc));
        }
        s->reset();
        return found;
    }

    QString keyName(int k) const { return JetSql::quoteName(cols[keyCols[k]].name); }

    // Rows strictly after (or before) the current key in index order.
    QString beyond(bool after, const std::vector<bool>& nulls) const
    {
        const int n = int(keyCols.size());
        bool anyNull = false;
        for (bool b : nulls)
            anyNull |= b;
        if (after && !anyNull) {
            QStringList k, p;
            for (int i = 0; i < n; ++i) {
                k << keyName(i);
                p << QStringLiteral("?");
            }
            k << QStringLiteral("rowid");
            p << QStringLiteral("?");
            return u'(' + k.join(u',') + QStringLiteral(") > (") + p.join(u',') + u')';
        }
        QString expr = after ? QStringLiteral("rowid > ?") : QStringLiteral("rowid < ?");
        // QString::arg fills every %1 with the column name, so each column's name appears twice in
        // its level while the parameters stay in order.
        for (int i = n - 1; i >= 0; --i) {
            const QString c = keyName(i);
            if (after)
                expr = nulls[i] ? QStringLiteral("(%1 IS NOT NULL OR (%1 IS NULL AND %2))").arg(c, expr)
                                : QStringLiteral("(%1 > ? OR (%1 = ? AND %2))").arg(c, expr);
            else
                expr = nulls[i] ? QStringLiteral("(%1 IS NULL AND %2)").arg(c, expr)
                                : QStringLiteral("(%1 < ? OR %1 IS NULL OR (%1 = ? AND %2))").arg(c, expr);
        }
        return expr;
    }

    // The parameters must match the text beyond built. The row-value form takes one per key
    // column. The nested form takes two per non-null key column, outermost first, and none for a
    // null one. Both forms end with the current rowid.
    void bindBeyond(Statement* s, bool after, bool rowValue, const std::vector<bool>& nulls)
    {
        int idx = 1;
        const int n = int(keyCols.size());
        if (rowValue) {
            for (int i = 0; i < n; ++i)
                bindPlain(s, idx++, row[keyCols[i]]);
        } else {
            // Nested form: per non-null key column two parameters, outermost first.
            for (int i = 0; i < n; ++i) {
                if (nulls[i])
                    continue;
                bindPlain(s, idx++, row[keyCols[i]]);
                bindPlain(s, idx++, row[keyCols[i]]);
            }
        }
        Q_UNUSED(after);
        s->bindInt64(idx, rowid);
    }

    // The cache key holds the direction and the null mask because beyond's text depends on which
    // key parts are null. For example, two key columns with the second null, going forward, give
    // mask 0b10 and key 0x01000002, in the nested form.
    bool tableStep(bool forward)
    {
        std::vector<bool> nulls(keyCols.size());
        quint32 mask = 0;
        for (int i = 0; i < keyCols.size(); ++i) {
            nulls[i] = row.isNull(keyCols[i]);
            if (nulls[i])
                mask |= 1u << i;
        }
        // Matches beyond's choice: only a forward step with no null key part uses the row-value
        // form.
        const bool rowValue = forward && mask == 0;
        const quint32 key = (forward ? 0x01000000u : 0x02000000u) | mask;
        Statement* s = cached(key, [&] {
            return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                .arg(selectCols, qtable, beyond(forward, nulls), forward ? order : orderDesc);
        });
        if (!s)
            return false;
        bindBeyond(s, forward, rowValue, nulls);
        return stepTable(s);
    }

    // Reads the first or the last row in index order, with rowid breaking ties. It returns false
    // on an empty table or an error.
    bool tableEnd(bool first)
    {
        Statement* s = cached(first ? 0x03000000u : 0x04000000u, [&] {
            return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1").arg(selectCols, qtable, first ? order : orderDesc);
        });
        return s && stepTable(s);
    }

    // Reads the whole row with this rowid. On no row the current row is left as it was and the
    // call returns false.
    bool tableByRowid(qint64 id)
    {
        Statement* s = cached(0x05000000u, [&] {
            return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(selectCols, qtable);
        });
        if (!s)
            return false;
        s->bindInt64(1, id);
        return stepTable(s);
    }

    // Appending rowid makes the order total, which beyond's tie-break relies on. For keys a and b:
    // order "a, b, rowid", orderDesc "a DESC, b DESC, rowid DESC", keySelectCols "rowid, a, b".
    // Cached statements and seek answers depend on the index, so they are dropped.
    void setOrder()
    {
        QStringList asc, desc;
        for (int i = 0; i < keyCols.size(); ++i) {
            asc << keyName(i);
            desc << keyName(i) + QStringLiteral(" DESC");
        }
        asc << QStringLiteral("rowid");
        desc << QStringLiteral("rowid DESC");
        order = asc.join(QStringLiteral(", "));
        orderDesc = desc.join(QStringLiteral(", "));
        QStringList keys{QStringLiteral("rowid")};
        for (int i = 0; i < keyCols.size(); ++i)
            keys << keyName(i);
        keySelectCols = keys.join(QStringLiteral(", "));
        for (Statement* s : std::as_const(stmts))
            delete s;
        stmts.clear();
        ahead.clear();
    }

    // Keyset/temp: loads the row at pos.
    bool fetchAt(qint64 p)
    {
        // A target outside the keys is clamped to just before or just after them. For example,
        // with 3 keys a target of 5 becomes 3, which means EOF.
        p = std::clamp<qint64>(p, -1, qint64(keys.size()));
        pos = p;
        atBof = p < 0;
        atEof = p >= qint64(keys.size());
        valid = false;
        deleted = false;
        partial = false;
        if (atBof || atEof)
            return false;
        // rowSql takes the row id as its only parameter, ?1.
        if (!rowStmt) {
            EngineError e;
            rowStmt = conn->prepareSingle(rowSql, e).release();
            if (!rowStmt) {
                PendingError::set(e);
                return false;
            }
        }
        rowStmt->reset();
        rowStmt->bindInt64(1, keys[p]);
        const int rc = rowStmt->step();
        if (rc == Statement::RowReady) {
            row.capture(rowStmt, 0);
            rowid = keys[p];
            valid = true;
        } else {
            // Deleted meanwhile, perhaps by another copy of the program.
            row.clear();
            rowid = keys[p];
            deleted = true;
            if (rc != Statement::Done)
                PendingError::set(conn->errorFor(rc));
        }
        rowStmt->reset();
        return valid;
    }

    // Drops and recreates the temp table from createSql, so its rows match the data at the moment
    // of the call. An error from the drop is ignored.
    bool createTemp()
    {
        EngineError e;
        execSql(*conn, QStringLiteral("DROP TABLE IF EXISTS ") + qtable, e);
        if (!execSql(*conn, QStringLiteral("CREATE TEMP TABLE %1 AS %2").arg(JetSql::quoteName(table), createSql), e))
            return fail(e);
        return true;
    }

    // Row ids are read in the statement's order. On an error keys holds the ids read before it,
    // and the call returns false.
    bool loadKeys(const QString& sql)
    {
        keys.clear();
        EngineError e;
        Statement* s = conn->prepareSingle(sql, e).release();
        if (!s) {
            PendingError::set(e);
            return false;
        }
        int rc;
        while ((rc = s->step()) == Statement::RowReady)
            keys.push_back(s->columnInt64(0));
        delete s;
        if (rc != Statement::Done) {
            PendingError::set(conn->errorFor(rc));
            return false;
        }
        return true;
    }

    // Streaming needs all four: a keyset-mode recordset that is forward-only, read-only and opened
    // with the Streamed option.
    bool streamed() const
    {
        return mode == KeysetMode && type == Recordset::ForwardOnly && readOnly && (options & Recordset::Streamed);
    }
    void endStream()
    {
        delete streamStmt;
        streamStmt = nullptr;
    }
    // Reads the next row of the one streamed statement. pos counts the rows read, minus one. Once
    // the statement ends or fails it is freed, and every later step reports EOF.
    bool streamStep()
    {
        valid = false;
        deleted = false;
        if (!streamStmt) {
            atEof = true;
            return false;
        }
        // Reset meanwhile (Database::idle ends every busy statement): it would start again
        // at the first row, so the rows already read are stepped over.
        int rc = Statement::RowReady;
        // Example: pos 2 means three rows were read. If the statement was reset, the loop steps
        // three times to pass them, and the step below reaches the fourth row.
        if (pos >= 0 && !streamStmt->busy())
            for (qint64 i = 0; i <= pos && rc == Statement::RowReady; ++i)
                rc = streamStmt->step();
        if (rc == Statement::RowReady)
            rc = streamStmt->step();
        if (rc != Statement::RowReady) {
            streamFailed = rc != Statement::Done;
            if (streamFailed)
                PendingError::set(conn->errorFor(rc));
            endStream();
            atEof = true;
            return false;
        }
        row.capture(streamStmt, 0);
        // The streamed select puts the row id after the select list, at index cols.size().
        rowid = streamStmt->columnInt64(int(cols.size()));
        ++pos;
        atBof = false;
        valid = true;
        return true;
    }

    bool run();
    bool writeRow();
};

// Clears seek answers, edits, noMatch and the count, then stands on the first row. A missing first
// row is no failure: the call returns true with BOF and EOF set. It returns false only when the
// query cannot be prepared or fails.
bool RecordsetImpl::run()
{
    ahead.clear();
    editMode = Recordset::EditMode::None;
    valid = false;
    noMatch = false;
    countCache = -1;
    if (mode == TableMode) {
        atBof = atEof = false;
        if (!tableEnd(true))
            atBof = atEof = true;
        return true;
    }
    // Streamed: pos starts at -1 so that the first streamStep reads row 0 without stepping over
    // any rows.
    if (streamed()) {
        endStream();
        keys.clear();
        pos = -1;
        atBof = true;
        atEof = false;
        EngineError e;
        streamStmt = conn->prepareStreamed(
            QStringLiteral("SELECT %1, %2.rowid FROM %3 %4").arg(selectList, ref, fromClause, source), e).release();
        if (!streamStmt) {
            PendingError::set(e);
            return false;
        }
        streamFailed = false;
        // An empty stream leaves valid false with no error and is not a failure.
        if (!streamStep() && streamFailed)
            return false;
        if (!valid)
            atBof = atEof = true;
        return true;
    }
    bool ok;
    if (mode == KeysetMode) {
        // source holds the select's text after its FROM item, so the keys follow its WHERE and
        // ORDER BY.
        ok = loadKeys(QStringLiteral("SELECT %1.rowid FROM %2 %3").arg(ref, fromClause, source));
    } else {
        // The temp table's rows are walked by rowid, in the order the copy inserted them.
        ok = loadKeys(QStringLiteral("SELECT rowid FROM temp.%1 ORDER BY rowid").arg(JetSql::quoteName(table)));
    }
    if (!ok)
        return false;
    // With no keys, fetchAt(0) clamps to 0, which counts as EOF, so both flags are set below.
    fetchAt(0);
    if (keys.empty())
        atBof = atEof = true;
    return true;
}

// The mask starts with 'A' for AddNew or 'E' for Edit, then holds one digit per column marking it
// changed. For example, an edit of columns 0 and 2 out of 3 gives "E101". The parameters follow
// column order, and UPDATE binds the rowid last.
bool RecordsetImpl::writeRow()
{
    // A write can change which row a seek finds, so the answers from seekAhead are dropped.
    ahead.clear();
    QByteArray mask(int(cols.size()) + 1, '0');
    mask[0] = editMode == Recordset::EditMode::AddNew ? 'A' : 'E';
    for (int i = 0; i < cols.size(); ++i)
        if (dirty[i])
            mask[i + 1] = '1';
    Statement* s = writeStmts.value(mask);
    if (s) {
        s->reset();
        s->clearBindings();
    } else {
        QStringList names, params;
        for (int i = 0; i < cols.size(); ++i)
            if (dirty[i]) {
                // The column's name in the base table, which differs from the recordset's name
                // when the select renames it.
                names << JetSql::quoteName(cols[i].baseName);
                params << QStringLiteral("?");
            }
        const QString base = JetSql::quoteName(info.name);
        QString sql;
        if (editMode == Recordset::EditMode::AddNew) {
            // An AddNew with nothing set inserts a row of defaults.
            sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(base)
                                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(base, names.join(u','), params.join(u','));
        } else {
            QStringList sets;
            for (const QString& n : std::as_const(names))
                sets << n + QStringLiteral(" = ?");
            // An Edit with nothing changed writes nothing, leaves lastModified as it was, and
            // succeeds.
            if (sets.isEmpty())
                return true;
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(base, sets.join(u','));
        }
        EngineError e;
        s = conn->prepareSingle(sql, e).release();
        if (!s)
            return fail(e);
        writeStmts.insert(mask, s);
    }
    int idx = 1;
    for (int i = 0; i < cols.size(); ++i) {
        if (!dirty[i])
            continue;
        // A value bindValue refuses ends the write: the statement is reset and nothing is stored.
        if (auto e = bindValue(s, idx++, buffer[i], cols[i])) {
            s->reset();
            return fail(*e);
        }
    }
    if (editMode == Recordset::EditMode::Edit)
        s->bindInt64(idx, editRowid);
    const int rc = s->step();
    s->reset();
    if (rc != Statement::Done)
        return fail(conn->errorFor(rc));
    if (editMode == Recordset::EditMode::AddNew)
        lastModified = conn->lastInsertRowid();
    else
        lastModified = editRowid;
    return true;
}

// ---------------------------------------------------------------------------------------

std::unique_ptr<Recordset> Recordset::open(const std::shared_ptr<Connection>& conn, const QString& source, Type type,
                                           int options)
{
    // A missing or closed connection sets a pending ObjectClosed error and returns null.
    if (!conn || !conn->isOpen()) {
        PendingError::set({EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
        return nullptr;
    }
    auto d = std::make_unique<RecordsetImpl>();
    d->conn = conn;
    d->type = type;
    d->options = options;
    // Read-only when asked for or when the connection itself is read-only.
    d->readOnly = (options & ReadOnly) || conn->readOnly();
    const QString src = source.trimmed();
    // The source is a name when it has no space, or when it is wrapped in brackets with exactly
    // one ']'. For example, "[Order Details]" is a name, while "[a] JOIN [b]" is a statement.
    const bool isName = !src.contains(u' ') || (src.startsWith(u'[') && src.endsWith(u']') && src.count(u']') == 1);
    QString tableName = src;
    // Brackets are removed only when both ends carry one.
    if (tableName.startsWith(u'[') && tableName.endsWith(u']'))
        tableName = tableName.mid(1, tableName.size() - 2);
    EngineError e;

    // Text fields keep their size limit; every other field gets 0.
    auto baseColumns = [&](const TableInfo& info) {
        d->cols.clear();
        for (const Field& f : info.fields) {
            Column c;
            c.name = f.name();
            c.type = f.type();
            c.size = f.type() == Field::Text ? f.size() : 0;
            c.baseName = f.name();
            c.autoIncrement = f.isAutoIncrement();
            d->cols.append(c);
        }
    };

    if (type == Table) {
        if (!isName) {
            PendingError::set({EngineError::NotSupported,
                               QStringLiteral("Een tabel-recordset kan alleen op een tabel worden geopend.")});
            return nullptr;
        }
        auto info = conn->tableInfo(tableName, e);
        if (!info) {
            PendingError::set(e);
            return nullptr;
        }
        d->mode = RecordsetImpl::TableMode;
        d->info = *info;
        d->table = info->name;
        d->qtable = JetSql::quoteName(info->name);
        baseColumns(*info);
        // rowid comes first and then every column, which is the layout takeRow(s, 1) reads.
        QStringList sel{QStringLiteral("rowid")};
        for (const Column& c : std::as_const(d->cols))
            sel << JetSql::quoteName(c.name);
        d->selectCols = sel.join(QStringLiteral(", "));
        d->setColumns();
        // With no index yet, setOrder orders by rowid alone.
        d->setOrder();
    } else {
        // A bare name becomes a select of every column from that table.
        const QString statement = isName ? QStringLiteral("SELECT * FROM [%1]").arg(tableName) : src;
        auto schemaFor = [&](const QString& f) { return conn->schemaFor(f); };
        // The statement must translate in the connection's dialect and be a SELECT.
        const auto tr = JetSql::translate(statement, schemaFor, conn->dialect());
        if (!tr.ok) {
            PendingError::set(tr.error);
            return nullptr;
        }
        if (tr.kind != JetSql::Kind::Select) {
            PendingError::set({EngineError::SyntaxError,
                               QStringLiteral("Een recordset vraagt een SELECT-instructie of een tabelnaam.")});
            return nullptr;
        }
        const auto simple = JetSql::simpleSelect(statement, schemaFor, conn->dialect());
        std::optional<TableInfo> info;
        // A select on one table that tableInfo can find is opened as a keyset. Anything else goes
        // to a temp table.
        if (simple)
            info = conn->tableInfo(simple->table, e);
        if (info) {
            d->mode = RecordsetImpl::KeysetMode;
            d->info = *info;
            d->table = info->name;
            d->qtable = JetSql::quoteName(info->name);
            d->ref = simple->alias.isEmpty() ? d->qtable : JetSql::quoteName(simple->alias);
            d->fromClause = d->qtable + (simple->alias.isEmpty() ? QString() : u' ' + JetSql::quoteName(simple->alias));
            d->source = simple->tail;
            d->selectList = simple->list;
            // The row-by-id statement runs the select's own list against the table, joined on the
            // alias-qualified rowid.
            d->rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?1").arg(simple->list, d->fromClause, d->ref);
            // Prepared here only to read the column names and origins, then deleted.
            Statement* s = conn->prepareSingle(d->rowSql, e).release();
            if (!s) {
                PendingError::set(e);
                return nullptr;
            }
            for (int i = 0; i < s->columnCount(); ++i) {
                Column c;
                c.name = s->columnName(i);
                const QString origin = s->columnOrigin(i);
                const QString tbl = s->columnTable(i);
                // A column traced to a field of the base table gets that field's name, type and
                // size, and only such a column can be written. An expression keeps an empty
                // baseName, which setValue refuses.
                if (!origin.isEmpty() && tbl.compare(info->name, Qt::CaseInsensitive) == 0) {
                    const int fi = info->fieldIndex(origin);
                    if (fi >= 0) {
                        const Field& f = info->fields[fi];
                        c.baseName = f.name();
                        c.type = f.type();
                        c.size = f.type() == Field::Text ? f.size() : 0;
                        c.autoIncrement = f.isAutoIncrement();
                    }
                } else if (const QString decl = s->columnDeclType(i); !decl.isEmpty()) {
                    c.type = Field::typeFromDeclared(decl, &c.size);
                }
                d->cols.append(c);
            }
            delete s;
        } else {
            // Joins, unions, grouping: the rows are copied into a temporary table.
            d->mode = RecordsetImpl::TempMode;
            d->readOnly = true;
            // Prepared only to read the result's column names and declared types.
            Statement* s = conn->prepareSingle(tr.sql, e).release();
            if (!s) {
                PendingError::set(e);
                return nullptr;
            }
            for (int i = 0; i < s->columnCount(); ++i) {
                Column c;
                c.name = s->columnName(i);
                if (const QString decl = s->columnDeclType(i); !decl.isEmpty())
                    c.type = Field::typeFromDeclared(decl, &c.size);
                d->cols.append(c);
            }
            delete s;
            // The connection's counter gives each temp table a new name on that connection.
            d->table = QStringLiteral("jet_rs_%1").arg(++conn->tempCounter);
            d->qtable = QStringLiteral("temp.") + JetSql::quoteName(d->table);
            d->createSql = tr.sql;
            if (!d->createTemp())
                return nullptr;
            d->rowSql = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(d->qtable);
        }
        d->setColumns();
    }
    // If the first run fails, d is destroyed here, and its destructor drops the temp table.
    if (!d->run())
        return nullptr;
    return std::unique_ptr<Recordset>(new Recordset(std::move(d)));
}

Recordset::Recordset(std::unique_ptr<RecordsetImpl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

Recordset::Type Recordset::type() const { return d->type; }
bool Recordset::isReadOnly() const { return d->readOnly; }
// Temp-mode recordsets copy their rows, so they never write back, even when readOnly is false.
bool Recordset::isUpdatable() const { return !d->readOnly && d->mode != RecordsetImpl::TempMode; }
bool Recordset::bof() const { return d->atBof; }
bool Recordset::eof() const { return d->atEof; }
bool Recordset::hasCurrent() const { return d->valid && !d->deleted; }

// A streamed recordset can only get back to its first row by running the query again, unless it is
// already on row 0. In table mode the first row is read afresh, and noMatch is cleared.
bool Recordset::moveFirst()
{
    if (!d->alive())
        return false;
    cancelUpdate();
    if (d->streamed()) {
        if (d->valid && d->pos == 0)
            return true;
        // An empty result fails with no current record.
        return (d->run() && d->valid) || fail(noCurrent());
    }
    if (d->mode == RecordsetImpl::TableMode) {
        d->noMatch = false;
        const bool found = d->tableEnd(true);
        d->atBof = d->atEof = !found;
        if (!found)
            d->valid = false;
        return found;
    }
    if (d->keys.empty()) {
        d->atBof = d->atEof = true;
        return fail(noCurrent());
    }
    return d->fetchAt(0);
}

// Forward-only recordsets refuse this. Table mode reads the last row in index order, and keyset
// and temp mode fetch the last key.
bool Recordset::moveLast()
{
    if (!d->alive())
        return false;
    if (d->type == ForwardOnly)
        return fail(notSupported());
    cancelUpdate();
    if (d->mode == RecordsetImpl::TableMode) {
        const bool found = d->tableEnd(false);
        d->atBof = d->atEof = !found;
        if (!found)
            d->valid = false;
        return found;
    }
    if (d->keys.empty()) {
        d->atBof = d->atEof = true;
        return fail(noCurrent());
    }
    return d->fetchAt(qint64(d->keys.size()) - 1);
}

// Fails at EOF. In table mode, from before the first row with no current row, the next row is the
// first one.
bool Recordset::moveNext()
{
    if (!d->alive())
        return false;
    cancelUpdate();
    if (d->atEof)
        return fail(noCurrent());
    if (d->mode == RecordsetImpl::TableMode) {
        if (d->atBof && !d->valid)
            return moveFirst();
        // From a row deleted in table mode, the kept key values are the place to step on from.
        if (!d->tableStep(true)) {
            d->valid = false;
            d->atEof = true;
            return false;
        }
        d->atBof = false;
        return true;
    }
    if (d->streamed())
        return d->streamStep();
    // After a delete the next row has moved into the deleted row's place.
    const qint64 next = d->deleted && d->pos >= 0 && d->pos < qint64(d->keys.size())
                            && d->keys[d->pos] != d->rowid
                        ? d->pos
                        : d->pos + 1;
    return d->fetchAt(next);
}

// Forward-only recordsets refuse this. In table mode, from past the last row with no current row,
// the previous row is the last one.
bool Recordset::movePrevious()
{
    if (!d->alive())
        return false;
    if (d->type == ForwardOnly)
        return fail(notSupported());
    cancelUpdate();
    if (d->atBof)
        return fail(noCurrent());
    if (d->mode == RecordsetImpl::TableMode) {
        if (d->atEof && !d->valid)
            return moveLast();
        if (!d->tableStep(false)) {
            d->valid = false;
            d->atBof = true;
            return false;
        }
        d->atEof = false;
        return true;
    }
    return d->fetchAt(d->pos - 1);
}

// A move of 0 succeeds only when there is a current row. Keyset and temp mode jump straight to the
// clamped target. Streamed and table mode move one row at a time and stop at the first step that
// fails.
bool Recordset::move(qint64 rows)
{
    if (rows == 0)
        return hasCurrent() || fail(noCurrent());
    if (d->mode != RecordsetImpl::TableMode) {
        if (rows < 0 && d->type == ForwardOnly)
            return fail(notSupported());
        if (d->streamed()) {
            bool ok = true;
            for (qint64 i = 0; i < rows && ok; ++i)
                ok = moveNext();
            return ok;
        }
        const qint64 target = std::clamp<qint64>(d->pos + rows, -1, qint64(d->keys.size()));
        return d->fetchAt(target);
    }
    bool ok = true;
    for (qint64 i = 0; i < std::llabs(rows) && ok; ++i)
        ok = rows > 0 ? moveNext() : movePrevious();
    return ok;
}

// Streamed: the rows read so far. Keyset and temp mode: the loaded keys. Table mode: count(*),
// cached until run, an AddNew or a delete clears it. An error gives 0.
qint64 Recordset::recordCount()
{
    if (d->streamed())
        return d->pos + 1;
    if (d->mode != RecordsetImpl::TableMode)
        return qint64(d->keys.size());
    if (d->countCache < 0 && d->alive()) {
        EngineError e;
        Statement* s = d->conn->prepare(QStringLiteral("SELECT count(*) FROM ") + d->qtable, e);
        if (!s)
            return fail(e), 0;
        if (s->step() == Statement::RowReady)
            d->countCache = s->columnInt64(0);
        s->reset();
    }
    return std::max<qint64>(d->countCache, 0);
}

// Zero-based. Table mode counts the rows before the current one with beyond's backward test,
// always in the nested form, with the parameters to match. The result is -1 without a current row
// or on an error.
qint64 Recordset::absolutePosition()
{
    if (!d->valid)
        return -1;
    if (d->mode != RecordsetImpl::TableMode)
        return d->pos;
    // Rows before the current one in index order.
    std::vector<bool> nulls(d->keyCols.size());
    for (int i = 0; i < d->keyCols.size(); ++i)
        nulls[i] = d->row.isNull(d->keyCols[i]);
    EngineError e;
    Statement* s = d->conn->prepare(
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(d->qtable, d->beyond(false, nulls)), e);
    if (!s)
        return fail(e), -1;
    d->bindBeyond(s, false, false, nulls);
    qint64 n = -1;
    if (s->step() == Statement::RowReady)
        n = s->columnInt64(0);
    s->reset();
    return n;
}

// Position is zero-based and must lie below recordCount(); a forward-only recordset cannot go
// back. Table mode reads the row at OFFSET position in index order.
bool Recordset::setAbsolutePosition(qint64 position)
{
    if (!d->alive())
        return false;
    if (d->type == ForwardOnly && position < d->pos)
        return fail(notSupported());
    if (position < 0 || position >= recordCount())
        return fail({EngineError::NoCurrentRecord, QStringLiteral("Ongeldige positie in de recordset.")});
    cancelUpdate();
    if (d->mode != RecordsetImpl::TableMode)
        return d->fetchAt(position);
    EngineError e;
    Statement* s = d->conn->prepare(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1 OFFSET ?1").arg(d->selectCols, d->qtable, d->order), e);
    if (!s)
        return fail(e);
    s->bindInt64(1, position);
    const bool found = d->stepTable(s);
    d->atBof = d->atEof = false;
    return found;
}

// The bookmark is the row id. Without a current row it is 0 and a pending error is set.
Recordset::Bookmark Recordset::bookmark() const
{
    if (!d->valid) {
        PendingError::set(noCurrent());
        return 0;
    }
    return d->rowid;
}

// Table mode reads the row by id. Keyset and temp mode test the current position first and then
// search keys from the start, a linear scan.
bool Recordset::setBookmark(Bookmark bookmark)
{
    if (!d->alive())
        return false;
    if (d->type == ForwardOnly)
        return fail(notSupported());
    cancelUpdate();
    if (d->mode == RecordsetImpl::TableMode) {
        if (!d->tableByRowid(bookmark))
            return fail({EngineError::NoCurrentRecord, QStringLiteral("Ongeldige bladwijzer.")});
        d->atBof = d->atEof = false;
        return true;
    }
    if (d->pos >= 0 && d->pos < qint64(d->keys.size()) && d->keys[d->pos] == bookmark)
        return d->fetchAt(d->pos);
    for (qint64 i = 0; i < qint64(d->keys.size()); ++i)
        if (d->keys[i] == bookmark)
            return d->fetchAt(i);
    return fail({EngineError::NoCurrentRecord, QStringLiteral("Ongeldige bladwijzer.")});
}

Recordset::Bookmark Recordset::lastModified() const { return d->lastModified; }

QString Recordset::index() const { return d->indexName; }

// Index names match without regard to case; when several match, the last one is taken. A leading
// '-' on an index field is removed before the name is looked up. The call succeeds even when the
// table is empty and moveFirst finds no row.
bool Recordset::setIndex(const QString& name)
{
    if (d->mode != RecordsetImpl::TableMode)
        return fail(notSupported());
    if (!d->alive())
        return false;
    const Index* found = nullptr;
    for (const Index& ix : d->info.indexes)
        if (ix.name().compare(name, Qt::CaseInsensitive) == 0)
            found = &ix;
    if (!found)
        return fail({EngineError::ItemNotFound,
                     QStringLiteral("De index '%1' bestaat niet in de tabel '%2'.").arg(name, d->table)});
    QList<int> keys;
    for (QString f : found->fieldList()) {
        if (f.startsWith(u'-'))
            f = f.mid(1);
        const int i = d->fieldIndex(f);
        if (i < 0)
            return fail({EngineError::ItemNotFound, QStringLiteral("Onbekende indexkolom '%1'.").arg(f)});
        keys << i;
    }
    cancelUpdate();
    d->indexName = found->name();
    d->uniqueIndex = found->unique();
    d->keyCols = keys;
    d->setOrder();
    d->noMatch = false;
    return moveFirst() || true;
}

// Ops by index: 0 "=", 1 ">=", 2 ">", 3 "<=", 4 "<"; an op is tried as given, then trimmed. The
// key may cover the first 1 to keyCols.size() index columns. The call returns true whenever it
// gets to search; noMatch tells whether a row was found.
bool Recordset::seek(const QString& op, const QVariantList& key)
{
    if (d->mode != RecordsetImpl::TableMode || d->keyCols.isEmpty())
        return fail({EngineError::NotSupported, QStringLiteral("Zoeken met Seek vraagt een tabel-recordset met een index.")});
    if (!d->alive())
        return false;
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">="), QStringLiteral(">"),
                                    QStringLiteral("<="), QStringLiteral("<")};
    int opIndex = -1;
    for (int k = 0; k < ops.size() && opIndex < 0; ++k)
        if (op == ops[k])
            opIndex = k;
    if (opIndex < 0)
        opIndex = int(ops.indexOf(op.trimmed()));
    if (opIndex < 0)
        return fail({EngineError::SyntaxError, QStringLiteral("Ongeldige vergelijking '%1' bij Seek.").arg(op)});
    if (key.isEmpty() || key.size() > d->keyCols.size())
        return fail({EngineError::SyntaxError, QStringLiteral("Het aantal zoekwaarden past niet bij de index.")});
    cancelUpdate();
    // Only ">=" with one whole-number key that seekAhead asked about is answered from memory. The
    // row holds that key alone, and partial makes the other columns load by row id when first
    // read.
    if (opIndex == 1 && key.size() == 1 && !d->ahead.isEmpty()) {
        bool whole = false;
        const qint64 k = key[0].toLongLong(&whole);
        if (auto it = d->ahead.constFind(k); whole && it != d->ahead.constEnd()) {
            d->noMatch = !it->found;
            d->partial = it->found;
            d->deleted = false;
            d->valid = it->found;
            if (it->found) {
                d->rowid = it->rowid;
                d->row.setWholeOnly(d->keyCols[0], it->key);
                d->atBof = d->atEof = false;
            } else {
                d->atEof = true;
            }
            return true;
        }
    }
    const int m = int(key.size());
    quint32 mask = 0;
    // Invalid and null key parts set their bit in the mask, because they change the SQL text.
    for (int i = 0; i < m; ++i)
        if (!key[i].isValid() || key[i].isNull())
            mask |= 1u << i;
    // Op, key length and null mask together pick the statement. For example, ">" on two non-null
    // parts gives 0x10000000 | 2<<20 | 2<<16 = 0x10220000.
    const quint32 cacheKey = 0x10000000u | (quint32(opIndex) << 20) | (quint32(m) << 16) | mask;
    Statement* s = d->cached(cacheKey, [&] {
        QString where;
        const bool backwards = opIndex >= 3;
        // For "=", each part is compared with "= ?", or with "IS ?" when the part is null. For
        // another op with a null part, only the non-null parts are compared. For example, (5,
        // null) with ">=" gives (k1) >= (?). With every part null the test becomes 1 = 1, which
        // gives the first or last row in order.
        if (opIndex == 0 || mask) {
            // Equality (and a null key part) per column.
            QStringList conds;
            for (int i = 0; i < m; ++i)
                conds << d->keyName(i) + ((mask >> i) & 1 ? QStringLiteral(" IS ?") : QStringLiteral(" = ?"));
            where = conds.join(QStringLiteral(" AND "));
            if (opIndex != 0) {
                // A null in the key: the nearest row in index order from the non-null parts.
                QStringList k, p;
                for (int i = 0; i < m; ++i)
                    if (!((mask >> i) & 1)) {
                        k << d->keyName(i);
                        p << QStringLiteral("?");
                    }
                where = k.isEmpty() ? QStringLiteral("1 = 1")
                                    : u'(' + k.join(u',') + QStringLiteral(") ") + ops[opIndex] + QStringLiteral(" (")
                                          + p.join(u',') + u')';
            }
        } else {
            // With no null part, a row-value test runs over the first m key columns. A shorter key
            // compares only that prefix, and the full order picks the nearest row.
            QStringList k, p;
            for (int i = 0; i < m; ++i) {
                k << d->keyName(i);
                p << QStringLiteral("?");
            }
            where = u'(' + k.join(u',') + QStringLiteral(") ") + ops[opIndex] + QStringLiteral(" (") + p.join(u',') + u')';
        }
        // Only rowid and the key columns are read. "<=" and "<" use the descending order, so LIMIT
        // 1 gives the nearest row below.
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
            .arg(d->keySelectCols, d->qtable, where, backwards ? d->orderDesc : d->order);
    });
    if (!s)
        return false;
    int idx = 1;
    for (int i = 0; i < m; ++i) {
        const bool isNullPart = (mask >> i) & 1;
        // Null parts dropped from a non-equality test take no parameter. In an equality test they
        // are bound as NULL for IS ?.
        if (opIndex != 0 && mask && isNullPart)
            continue;
        if (isNullPart) {
            s->bindNull(idx++);
            continue;
        }
        // Bound as the column stores it, without its size limit (a longer key matches
        // nothing, it is no error).
        const Column& col = d->cols[d->keyCols[i]];
        const bool sized = col.type == Field::Text;
        // A Text key is bound as a Memo with size 0, so no size limit is applied to it.
        if (auto e = sized ? bindValue(s, idx++, key[i], Column{col.name, Field::Memo, 0, {}, false})
                           : bindValue(s, idx++, key[i], col)) {
            // A key that cannot be a value of the column matches nothing.
            Q_UNUSED(e);
            d->noMatch = true;
            d->valid = false;
            d->atEof = true;
            s->reset();
            return true;
        }
    }
    const int rc = s->step();
    const bool found = rc == Statement::RowReady;
    if (found) {
        d->rowid = s->columnInt64(0);
        // Statement columns 1 to m are the key columns in keyCols order. Every other column reads
        // as null until completeRow runs.
        d->row.captureColumns(s, 1, d->keyCols);
        d->valid = true;
        d->deleted = false;
        d->partial = true;
    } else if (rc != Statement::Done) {
        PendingError::set(d->conn->errorFor(rc));
    }
    s->reset();
    d->noMatch = !found;
    if (found) {
        d->atBof = d->atEof = false;
    } else {
        d->valid = false;
        d->atEof = true;
    }
    return true;
}

bool Recordset::noMatch() const { return d->noMatch; }

// Reads ahead, in one or two queries, the row a seek(">=", k) would find for each key, so that
// later seeks need no query. It works only on Postgres, in table mode, with a single whole-number
// key column. Any failure leaves no answers and the pending error as it was before the call.
void Recordset::seekAhead(const QList<qint64>& keys)
{
    d->ahead.clear();
    if (d->mode != RecordsetImpl::TableMode || d->keyCols.size() != 1 || keys.isEmpty() || !d->alive()
        || d->conn->engine() != Connection::Engine::Postgres)
        return;
    const int type = d->cols[d->keyCols[0]].type;
    if (type != Field::Byte && type != Field::Integer && type != Field::Long)
        return;
    const bool hadError = PendingError::isSet();
    const EngineError before = PendingError::get();
    // Where a key's own row is there (nearly always: the keys come from the catalog's scan
    // file), the seek stands on it: one index scan over all keys (= ANY). A key without its
    // row gets the first row from it on in index order, the same query as a seek, once per
    // such key in one lateral query. Of equal keys the seek takes the lowest row id.
    const auto run = [&](quint32 cacheKey, const QString& sql, const QList<qint64>& asked,
                         QHash<qint64, RecordsetImpl::AheadRow>& found) {
        Statement* s = d->cached(cacheKey, [&] { return sql; });
        if (!s)
            return false;
        // The keys go in one array literal such as "{1,2,3}", bound as text and cast to bigint[]
        // in the SQL.
        QByteArray list = "{";
        for (qint64 k : asked) {
            if (list.size() > 1)
                list += ',';
            list += QByteArray::number(k);
        }
        list += '}';
        s->bindText(1, list.constData(), list.size());
        int rc;
        while ((rc = s->step()) == Statement::RowReady) {
            const qint64 key = s->columnInt64(0), rowid = s->columnInt64(1);
            auto it = found.find(key);
            // Several rows with the same key: the one with the lowest row id wins, as seek's order
            // picks it.
            if (it == found.end() || rowid < it->rowid)
                found.insert(key, {true, rowid, s->columnInt64(2)});
        }
        s->reset();
        return rc == Statement::Done;
    };
    QHash<qint64, RecordsetImpl::AheadRow> found;
    const QString key = d->keyName(0);
    // The key column is selected twice, so column 2 carries the found row's key as the lateral
    // query's value does.
    bool ok = run(0x20000000u,
                  QStringLiteral("SELECT %1, rowid, %1 FROM %2 WHERE %1 = ANY(?1::bigint[])").arg(key, d->qtable), keys,
                  found);
    // Keys with no row of exactly that key value are the ones the second query has to place.
    QList<qint64> missing;
    for (qint64 k : keys)
        if (!found.contains(k))
            missing << k;
    // On a unique index the row id cannot break a tie: without it the server reads the
    // index alone, with no sort per key.
    if (ok && !missing.isEmpty())
        ok = run(0x20000001u,
                 QStringLiteral("SELECT jet_k.jet_key, jet_p.jet_id, jet_p.jet_value FROM unnest(?1::bigint[]) AS "
                                "jet_k(jet_key) CROSS JOIN LATERAL (SELECT rowid AS jet_id, %1 AS jet_value FROM %2 "
                                "WHERE %1 >= jet_k.jet_key ORDER BY %3 LIMIT 1) AS jet_p")
                     .arg(key, d->qtable, d->uniqueIndex ? key : d->order),
                 missing, found);
    if (!ok) {
        // The seeks then go one by one, as without it; an error noted before stays.
        if (hadError)
            PendingError::set(before);
        else
            PendingError::clear();
        return;
    }
    // A key without a row from it on: the seek finds nothing.
    for (qint64 k : missing)
        if (!found.contains(k))
            found.insert(k, {});
    // The answers replace the old ones only when both queries succeeded.
    d->ahead = std::move(found);
}

// Runs the criteria, translated as an SQL expression, over all rows at once and collects the row
// ids that match. It then walks keys from start in the recordset's order and fetches the first
// hit. With no hit, noMatch is set, the position stays, and the call returns true.
static bool findFrom(RecordsetImpl* d, const QString& criteria, qint64 start)
{
    if (d->mode == RecordsetImpl::TableMode || d->type == Recordset::ForwardOnly)
        return fail(notSupported());
    if (!d->alive())
        return false;
    auto schemaFor = [&](const QString& f) { return d->conn->schemaFor(f); };
    const auto tr = JetSql::translateExpression(criteria, schemaFor, d->conn->dialect());
    if (!tr.ok)
        return fail(tr.error);
    QString sql;
    if (d->mode == RecordsetImpl::KeysetMode) {
        // The criteria name the recordset's columns, so test them on its own rows.
        sql = QStringLiteral("SELECT jet_bookmark FROM (SELECT %1, %2.rowid AS jet_bookmark FROM %3) AS jet_found WHERE (%4)")
                  .arg(d->selectList, d->ref, d->fromClause, tr.sql);
    } else {
        // Temp mode tests the criteria on the temp table's own columns.
        sql = QStringLiteral("SELECT rowid FROM %1 WHERE (%2)").arg(d->qtable, tr.sql);
    }
    EngineError e;
    Statement* s = d->conn->prepareSingle(sql, e).release();
    if (!s)
        return fail(e);
    std::unordered_set<qint64> hits;
    int rc;
    while ((rc = s->step()) == Statement::RowReady)
        hits.insert(s->columnInt64(0));
    delete s;
    if (rc != Statement::Done)
        return fail(d->conn->errorFor(rc));
    for (qint64 i = std::max<qint64>(start, 0); i < qint64(d->keys.size()); ++i) {
        if (hits.count(d->keys[i])) {
            d->noMatch = false;
            return d->fetchAt(i);
        }
    }
    d->noMatch = true;
    return true;
}

// The search starts at key 0.
bool Recordset::findFirst(const QString& criteria)
{
    cancelUpdate();
    return findFrom(d.get(), criteria, 0);
}

// The search starts after the current position; from BOF (pos -1) that is the first key.
bool Recordset::findNext(const QString& criteria)
{
    cancelUpdate();
    return findFrom(d.get(), criteria, d->pos + 1);
}

int Recordset::fieldCount() const { return int(d->cols.size()); }
// An index out of range gives an empty name or type 0, with no error.
QString Recordset::fieldName(int i) const { return i >= 0 && i < d->cols.size() ? d->cols[i].name : QString(); }
int Recordset::fieldType(int i) const { return i >= 0 && i < d->cols.size() ? d->cols[i].type : 0; }
int Recordset::fieldIndex(const QString& name) const { return d->fieldIndex(name); }
QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const Column& c : d->cols)
        names << c.name;
    return names;
}

// During AddNew or Edit this returns the buffer, changed or not. A row from a seek is completed
// before a non-key column is read. Without a current row, or on a deleted one, it sets the
// matching error and returns an invalid QVariant.
QVariant Recordset::value(int i) const
{
    if (i < 0 || i >= d->cols.size()) {
        PendingError::set({EngineError::ItemNotFound, QStringLiteral("Het veld %1 bestaat niet.").arg(i)});
        return {};
    }
    if (d->editMode != EditMode::None)
        return d->buffer[i];
    if (d->valid && !d->deleted && d->partial && !d->isKeyColumn(i))
        d->completeRow();
    if (!d->valid || d->deleted) {
        PendingError::set(d->deleted ? EngineError{EngineError::RecordDeleted, QStringLiteral("De record is verwijderd.")}
                                     : noCurrent());
        return {};
    }
    return d->row[i];
}

// Returns the value as SQLite stored it, with no conversion. Any invalid index or state, editing
// included, gives an empty StoredValue without setting an error. A text or binary view lasts only
// until the row is read again.
Recordset::StoredValue Recordset::storedValue(int i) const
{
    if (i < 0 || i >= d->cols.size() || d->editMode != EditMode::None || !d->valid || d->deleted)
        return {};
    if (d->partial && !d->isKeyColumn(i))
        d->completeRow();
    return d->row.stored(i);
}

// Goes through value(), so the same errors apply; no value gives a default Currency.
Currency Recordset::currency(int i) const
{
    const QVariant v = value(i);
    return v.isValid() ? Currency::fromDouble(v.toDouble()) : Currency();
}

Currency Recordset::currency(const QString& name) const
{
    const QVariant v = value(name);
    return v.isValid() ? Currency::fromDouble(v.toDouble()) : Currency();
}

QVariant Recordset::value(const QString& name) const
{
    const int i = d->fieldIndex(name);
    if (i < 0) {
        PendingError::set({EngineError::ItemNotFound, QStringLiteral("Het veld '%1' bestaat niet.").arg(name)});
        return {};
    }
    return value(i);
}

// Only changes the buffer; update() writes it. Columns with no base field, such as expressions,
// and auto-increment columns are refused with error 3164. Text longer than the field allows is
// refused as well.
bool Recordset::setValue(int i, const QVariant& value)
{
    if (d->editMode == EditMode::None)
        return fail({EngineError::NoEditInProgress, QStringLiteral("Bijwerken zonder AddNew of Edit.")});
    if (i < 0 || i >= d->cols.size())
        return fail({EngineError::ItemNotFound, QStringLiteral("Het veld %1 bestaat niet.").arg(i)});
    const Column& c = d->cols[i];
    if (c.baseName.isEmpty() || c.autoIncrement)
        return fail({3164, QStringLiteral("Het veld '%1' kan niet worden bijgewerkt.").arg(c.name)});
    if (c.type == Field::Text && !value.isNull() && tooLong(c, value.toString().size()))
        return fail(fieldTooSmall(c));
    d->buffer[i] = value;
    d->dirty[i] = 1;
    return true;
}

bool Recordset::setValue(const QString& name, const QVariant& value)
{
    const int i = d->fieldIndex(name);
    if (i < 0)
        return fail({EngineError::ItemNotFound, QStringLiteral("Het veld '%1' bestaat niet.").arg(name)});
    return setValue(i, value);
}

// For binary, offset and count are in bytes; for anything else, in QChar units of the text form.
QVariant Recordset::getChunk(int i, qint64 offset, qint64 count) const
{
    const QVariant v = value(i);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().mid(offset, count);
    if (!v.isValid())
        return {};
    return v.toString().mid(offset, count);
}

// Every column starts invalid and unchanged, so update() leaves unset columns to the table's
// defaults. The current row stays current.
bool Recordset::addNew()
{
    if (!d->alive())
        return false;
    if (!isUpdatable())
        return fail({EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")});
    d->editMode = EditMode::AddNew;
    d->buffer.assign(d->cols.size(), QVariant());
    d->dirty.assign(d->cols.size(), 0);
    return true;
}

// completeRow runs first, so the buffer holds every column and not only the key columns from a
// seek. The row id is kept, and update() writes to that row.
bool Recordset::edit()
{
    if (!d->alive())
        return false;
    if (!isUpdatable())
        return fail({EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")});
    d->completeRow();
    if (!d->valid || d->deleted)
        return fail(noCurrent());
    d->editMode = EditMode::Edit;
    d->buffer = d->row.all();
    d->dirty.assign(d->cols.size(), 0);
    d->editRowid = d->rowid;
    return true;
}

// The edit mode is read before it is cleared, because it decides what follows. A failed write
// leaves the edit under way.
bool Recordset::update()
{
    if (d->editMode == EditMode::None)
        return fail({EngineError::NoEditInProgress, QStringLiteral("Bijwerken zonder AddNew of Edit.")});
    if (!d->alive())
        return false;
    if (!d->writeRow())
        return false;
    const EditMode mode = d->editMode;
    d->editMode = EditMode::None;
    if (mode == EditMode::AddNew) {
        d->countCache = -1;
        // The new row comes at the end of a dynaset; the current row stays current.
        if (d->mode == RecordsetImpl::KeysetMode) {
            d->keys.push_back(d->lastModified);
            if (d->keys.size() == 1) {
                d->pos = -1;
                d->atBof = true;
                d->atEof = false;
            }
        } else if (d->atBof && d->atEof) {
            d->atBof = true;
            d->atEof = false;
        }
    } else {
        // Re-read the edited row (values as stored).
        if (d->mode == RecordsetImpl::TableMode)
            d->tableByRowid(d->editRowid);
        else
            d->fetchAt(d->pos);
    }
    return true;
}

// The buffer is kept but no longer read, since value() and update() check the mode.
void Recordset::cancelUpdate() { d->editMode = EditMode::None; }
Recordset::EditMode Recordset::editMode() const { return d->editMode; }

// Deletes the current row from the base table by row id. In keyset mode the key is erased, so pos
// now names the next row, as moveNext expects.
bool Recordset::deleteRecord()
{
    if (!d->alive())
        return false;
    if (!isUpdatable())
        return fail({EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")});
    if (!d->valid || d->deleted)
        return fail(noCurrent());
    cancelUpdate();
    d->ahead.clear();
    EngineError e;
    Statement* s = d->conn->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(JetSql::quoteName(d->info.name)), e);
    if (!s)
        return fail(e);
    s->bindInt64(1, d->rowid);
    const int rc = s->step();
    s->reset();
    if (rc != Statement::Done)
        return fail(d->conn->errorFor(rc));
    d->countCache = -1;
    d->deleted = true;
    d->valid = false;
    if (d->mode == RecordsetImpl::KeysetMode && d->pos >= 0 && d->pos < qint64(d->keys.size()))
        d->keys.erase(d->keys.begin() + d->pos);
    // Table mode keeps the deleted row's key as the place to move on from.
    if (d->mode == RecordsetImpl::TableMode)
        d->valid = true, d->deleted = true;
    return true;
}

// Outside table mode this is ordinary navigation over every current row, and columns is ignored.
// In table mode a single ordered statement reads only the given columns, and the other columns
// read as null during the visit. A visit returning false stops the walk, and the call still
// returns true.
bool Recordset::forEachRow(const QList<int>& columns, const std::function<bool()>& visit)
{
    if (!d->alive())
        return false;
    if (d->mode != RecordsetImpl::TableMode) {
        cancelUpdate();
        for (moveFirst(); hasCurrent() && !eof(); moveNext())
            if (!visit())
                return true;
        return true;
    }
    return forEachRowRaw(columns, [&](Statement* s) {
        d->row.captureColumns(s, 1, columns);
        return visit();
    });
}

// Reads rowid and the given columns in index order through one statement. visit gets the statement
// itself, with rowid in column 0 and the given columns from 1 on. A stopped walk rereads its last
// row in full as the current row. A finished walk ends at EOF with no current row and returns
// false on an error.
bool Recordset::forEachRowRaw(const QList<int>& columns, const std::function<bool(Statement*)>& visit)
{
    if (!d->alive())
        return false;
    if (d->mode != RecordsetImpl::TableMode)
        return fail(notSupported());
    cancelUpdate();
    QStringList names{QStringLiteral("rowid")};
    for (int c : columns) {
        if (c < 0 || c >= d->cols.size())
            return fail({EngineError::ItemNotFound, QStringLiteral("Het veld bestaat niet in deze verzameling.")});
        names << JetSql::quoteName(d->cols[c].name);
    }
    EngineError e;
    Statement* s = d->conn->prepareSingle(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(names.join(QStringLiteral(", ")), d->qtable, d->order), e).release();
    if (!s)
        return fail(e);
    d->noMatch = false;
    d->atBof = d->atEof = false;
    d->partial = false;
    d->row.clear();
    int rc;
    bool stopped = false;
    while ((rc = s->step()) == Statement::RowReady) {
        d->rowid = s->columnInt64(0);
        d->valid = true;
        d->deleted = false;
        if (!visit(s)) {
            stopped = true;
            break;
        }
    }
    delete s;
    if (rc != Statement::RowReady && rc != Statement::Done)
        PendingError::set(d->conn->errorFor(rc));
    if (stopped)
    {
        d->tableByRowid(d->rowid);
        return true;
    }
    d->valid = false;
    d->atEof = true;
    return rc == Statement::Done;
}

// Temp mode first rebuilds the temp table from the select, so the rows reflect the data at this
// moment.
bool Recordset::requery()
{
    if (!d->alive())
        return false;
    if (d->mode == RecordsetImpl::TempMode && !d->createTemp())
        return false;
    return d->run();
}

// Frees the stream and leaves no current row, with BOF and EOF set. The cached statements and the
// temp table stay until the recordset is destroyed.
void Recordset::close()
{
    d->endStream();
    d->ahead.clear();
    d->valid = false;
    d->keys.clear();
    d->atBof = d->atEof = true;
    d->editMode = EditMode::None;
}

} // namespace vandrel
