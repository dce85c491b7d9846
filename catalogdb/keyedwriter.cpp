#include "catalogdb/keyedwriter.h"

#include "app/core/cp1252.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/columnbinding.h"
#include "catalogdb/connection.h"
#include "catalogdb/database.h"
#include "catalogdb/field.h"
#include "catalogdb/jetsql.h"

#include <QSet>

#include <cmath>
#include <cstring>

namespace vandrel {

namespace {

EngineError readOnlyError()
{
    return {EngineError::ReadOnly, QStringLiteral("Kan niet bijwerken: de database of het object is alleen-lezen.")};
}

// Whole numbers written as plain digits: the common case of a number column, stored
// without a detour through the locale's number reading (which gives the same value).
std::optional<qint64> plainWholeNumber(QByteArrayView t)
{
    qsizetype i = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    if (negative)
        ++i;
    if (i == t.size() || t.size() - i > 15)
        return std::nullopt;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// Text given as UTF-8, bound as bindValue binds the same text as a QString.
std::optional<EngineError> bindText(Statement* s, int idx, QByteArrayView utf8, const BoundColumn& c)
{
    switch (c.type) {
    case Field::Text:
    case Field::Memo:
        // The size was checked when the text was set.
        s->bindText(idx, utf8.data(), utf8.size(), true);
        return std::nullopt;
    case Field::Byte:
    case Field::Integer:
    case Field::Long:
        // At most 15 digits: exact as a double.
        if (const auto v = plainWholeNumber(utf8))
            return bindNumber(s, idx, double(*v), c);
        break;
    default:
        break;
    }
    return bindValue(s, idx, QVariant(QString::fromUtf8(utf8)), c);
}

// The same storage class and the same value, byte for byte.
bool sameValue(Statement* a, int ca, Statement* b, int cb)
{
    const int type = a->columnType(ca);
    if (type != b->columnType(cb))
        return false;
    switch (type) {
    case Statement::Null:
        return true;
    case Statement::Integer:
        return a->columnInt64(ca) == b->columnInt64(cb);
    case Statement::Float: {
        const double x = a->columnDouble(ca);
        const double y = b->columnDouble(cb);
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: {
        const void* x = a->columnBlob(ca);
        const int nx = a->columnBytes(ca);
        const void* y = b->columnBlob(cb);
        const int ny = b->columnBytes(cb);
        return nx == ny && (nx == 0 || std::memcmp(x, y, size_t(nx)) == 0);
    }
    }
}

// Rows held back are sent at the latest after this many, whatever the caller's batches.
constexpr size_t maxHeldBackRows = 5000;

QByteArray keyBytes(const qint64* key, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(key), qsizetype(n * sizeof(qint64)));
}

// An error after which no row of the batch can be stored: sending stops there.
bool endsTheBatch(const EngineError& e)
{
    return isDatabaseWideError(e) || e.number == EngineError::ObjectClosed;
}

} // namespace

// A row held back: its values, and its key where known.
struct KeyedWriter::HeldRow {
    std::vector<Slot> values;
    QByteArray text;
    std::vector<qint64> key; // empty: not known
    bool orUpdate = false;   // insertOrUpdate's row
};

struct KeyedWriter::HeldBack final : Connection::HeldBackRows {
    explicit HeldBack(KeyedWriter& w) : writer(w) {}
    bool sendHeldBack(bool beforeCommit) override { return writer.flush(beforeCommit); }
    void dropHeldBack() override { writer.dropHeldBack(); }

    KeyedWriter& writer;
    std::unique_ptr<BulkInsert> bulk;
    QByteArray columns;       // which columns bulk takes, as the mask of statementFor
    bool unavailable = false; // the engine has no bulk insert: rows go one by one
    std::vector<HeldRow> rows;
    QSet<QByteArray> keys;    // of the rows held back
    bool keyUnknown = false;  // a row held back whose key is not known
    bool sending = false;
    bool dropped = false;     // while sending: the transaction was rolled back
};

std::unique_ptr<KeyedWriter> KeyedWriter::open(Database& db, const QString& table, const QStringList& columns)
{
    std::shared_ptr<Connection> conn = db.connection();
    if (!conn || !conn->isOpen()) {
        PendingError::set({EngineError::ObjectClosed, QStringLiteral("Het database-object is gesloten.")});
        return nullptr;
    }
    EngineError e;
    const auto info = conn->tableInfo(table, e);
    if (!info) {
        PendingError::set(e);
        return nullptr;
    }
    std::unique_ptr<KeyedWriter> w(new KeyedWriter);
    w->conn_ = conn;
    w->table_ = JetSql::quoteName(info->name);
    auto bound = std::make_shared<std::vector<BoundColumn>>();
    for (const QString& name : columns) {
        const int i = info->fieldIndex(name);
        if (i < 0) {
            PendingError::set({EngineError::ItemNotFound, QStringLiteral("Het veld '%1' bestaat niet.").arg(name)});
            return nullptr;
        }
        const Field& f = info->fields[i];
        bound->push_back({f.name(), f.type(), f.type() == Field::Text ? f.size() : 0, f.name(), f.isAutoIncrement()});
    }
    w->columns_ = std::move(bound);
    w->row_ = w->newRow();

    const Index* primary = nullptr;
    for (const Index& ix : info->indexes)
        if (ix.primary())
            primary = &ix;
    if (!primary) {
        PendingError::set({EngineError::ItemNotFound,
                           QStringLiteral("De index 'PrimaryKey' bestaat niet in de tabel '%1'.").arg(info->name)});
        return nullptr;
    }
    QStringList conditions;
    for (QString f : primary->fieldList()) {
        if (f.startsWith(u'-'))
            f = f.mid(1);
        conditions << JetSql::quoteName(f) + QStringLiteral(" = ?");
        int column = -1;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns[i].compare(f, Qt::CaseInsensitive) == 0)
                column = int(i);
        w->keyColumns_.push_back(column);
    }
    for (const Index& ix : info->indexes)
        w->otherUniqueIndex_ = w->otherUniqueIndex_ || (ix.unique() && !ix.primary());
    w->keyCount_ = int(conditions.size());
    w->find_ = conn->prepareSingle(QStringLiteral("SELECT rowid FROM %1 WHERE %2 LIMIT 1")
                                       .arg(w->table_, conditions.join(QStringLiteral(" AND "))),
                                   e).release();
    if (w->find_)
        w->remove_ = conn->prepareSingle(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(w->table_), e).release();
    QStringList names;
    for (const BoundColumn& c : *w->columns_)
        names << JetSql::quoteName(c.name);
    if (w->remove_)
        w->current_ = conn->prepareSingle(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(names.join(u','), w->table_), e).release();
    if (!w->find_ || !w->remove_ || !w->current_) {
        PendingError::set(e);
        return nullptr;
    }
    return w;
}

KeyedWriter::~KeyedWriter()
{
    // Rows still held back go now (a failure is left pending), and the server's answer to
    // rows sent ahead is read while this writer can still write them again.
    if (held_) {
        if (conn_->isOpen()) {
            flush();
            conn_->finishSentAhead();
        }
        conn_->withdrawHeldBack(held_.get());
    }
    delete find_;
    delete remove_;
    delete current_;
    for (Statement* s : std::as_const(writes_))
        delete s;
    for (Statement* s : std::as_const(probes_))
        delete s;
}

bool KeyedWriter::find(std::initializer_list<qint64> key, std::optional<qint64>& rowid)
{
    return findKey(std::vector<qint64>(key), rowid);
}

bool KeyedWriter::findKey(const std::vector<qint64>& key, std::optional<qint64>& rowid)
{
    rowid.reset();
    if (!conn_->isOpen())
        return fail(conn_->closedError());
    if (int(key.size()) != keyCount_)
        return fail({EngineError::SyntaxError, QStringLiteral("Het aantal zoekwaarden past niet bij de index.")});
    // A row held back with this key must be found.
    if (keyMayBeHeldBack(key) && !flush())
        return false;
    int idx = 1;
    for (qint64 k : key)
        find_->bindInt64(idx++, k);
    const int rc = find_->step();
    if (rc == Statement::RowReady)
        rowid = find_->columnInt64(0);
    find_->reset();
    if (rc != Statement::RowReady && rc != Statement::Done)
        return fail(conn_->errorFor(rc));
    return true;
}

bool KeyedWriter::writable()
{
    if (!conn_->isOpen())
        return fail(conn_->closedError());
    if (conn_->readOnly())
        return fail(readOnlyError());
    return true;
}

void KeyedWriter::Row::clear()
{
    for (Slot& s : slots_)
        s.kind = Slot::Unset;
    text_.resize(0); // keeps its capacity
}

void KeyedWriter::Row::unset(int column) { slots_[size_t(column)].kind = Slot::Unset; }

std::optional<EngineError> KeyedWriter::Row::setText(int column, QByteArrayView bytes)
{
    const BoundColumn& c = (*columns_)[size_t(column)];
    // One byte of the code page is one character.
    if (tooLong(c, bytes.size()))
        return fieldTooSmall(c);
    Slot& s = slots_[size_t(column)];
    s.kind = Slot::Text;
    s.offset = text_.size();
    cp1252::appendUtf8(text_, bytes);
    s.length = text_.size() - s.offset;
    return std::nullopt;
}

std::optional<EngineError> KeyedWriter::Row::setValue(int column, const QVariant& value)
{
    const BoundColumn& c = (*columns_)[size_t(column)];
    if (c.type == Field::Text && !value.isNull() && tooLong(c, value.toString().size()))
        return fieldTooSmall(c);
    Slot& s = slots_[size_t(column)];
    s.kind = Slot::Value;
    s.value = value;
    return std::nullopt;
}

std::optional<EngineError> KeyedWriter::Row::setDateTime(int column, const QDateTime& value)
{
    // Anything but a date column, or an unusual year, takes the general way.
    const QDate date = value.date();
    if ((*columns_)[size_t(column)].type != Field::DateTime || !value.isValid() || date.year() < 0 || date.year() > 9999)
        return setValue(column, value);
    Slot& s = slots_[size_t(column)];
    s.kind = Slot::Stored;
    s.offset = text_.size();
    text_.append(JetSql::dateTextUtf8(date, value.time()));
    s.length = text_.size() - s.offset;
    return std::nullopt;
}

std::optional<EngineError> KeyedWriter::Row::setNumber(int column, double value)
{
    if ((*columns_)[size_t(column)].type == Field::Text)
        return setValue(column, value); // stored as its text, whose length counts
    Slot& s = slots_[size_t(column)];
    s.kind = Slot::Number;
    s.number = value;
    return std::nullopt;
}

KeyedWriter::Row KeyedWriter::newRow() const
{
    Row row;
    row.columns_ = columns_;
    row.slots_.resize(columns_->size());
    return row;
}

void KeyedWriter::takeRow(Row& row)
{
    Q_ASSERT(row.columns_ == columns_);
    std::swap(row_.slots_, row.slots_);
    std::swap(row_.text_, row.text_);
}

void KeyedWriter::startRow() { row_.clear(); }

bool KeyedWriter::setText(int column, QByteArrayView bytes)
{
    const auto e = row_.setText(column, bytes);
    return !e || fail(*e);
}

bool KeyedWriter::setValue(int column, const QVariant& value)
{
    const auto e = row_.setValue(column, value);
    return !e || fail(*e);
}

bool KeyedWriter::setDateTime(int column, const QDateTime& value)
{
    const auto e = row_.setDateTime(column, value);
    return !e || fail(*e);
}

bool KeyedWriter::setNumber(int column, double value)
{
    const auto e = row_.setNumber(column, value);
    return !e || fail(*e);
}

Statement* KeyedWriter::statementFor(bool insert)
{
    const std::vector<Slot>& values = row_.slots_;
    const std::vector<BoundColumn>& columns = *columns_;
    QByteArray& mask = setColumns_;
    mask.resize(qsizetype(values.size()) + 1);
    mask[0] = insert ? 'I' : 'U';
    for (size_t i = 0; i < values.size(); ++i)
        mask[qsizetype(i) + 1] = values[i].kind != Slot::Unset ? '1' : '0';
    // Every use ends in step() or a failed bind(), which reset the statement and clear
    // its bindings.
    if (Statement* s = writes_.value(mask))
        return s;
    QStringList names, params, sets;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].kind != Slot::Unset) {
            names << JetSql::quoteName(columns[i].name);
            params << QStringLiteral("?");
            sets << names.last() + QStringLiteral(" = ?");
        }
    QString sql;
    if (insert)
        sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table_, names.join(u','), params.join(u','));
    else
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(table_, sets.join(u','));
    EngineError e;
    Statement* s = conn_->prepareSingle(sql, e).release();
    if (!s) {
        PendingError::set(e);
        return nullptr;
    }
    writes_.insert(mask, s);
    return s;
}

bool KeyedWriter::bind(Statement* s)
{
    const std::vector<Slot>& values = row_.slots_;
    const QByteArray& text = row_.text_;
    const std::vector<BoundColumn>& columns = *columns_;
    int idx = 1;
    for (size_t i = 0; i < values.size(); ++i) {
        const Slot& slot = values[i];
        std::optional<EngineError> e;
        if (slot.kind == Slot::Text)
            e = bindText(s, idx++, QByteArrayView(text.constData() + slot.offset, slot.length), columns[i]);
        else if (slot.kind == Slot::Number)
            e = bindNumber(s, idx++, slot.number, columns[i]);
        else if (slot.kind == Slot::Value)
            e = bindValue(s, idx++, slot.value, columns[i]);
        else if (slot.kind == Slot::Stored)
            s->bindText(idx++, text.constData() + slot.offset, slot.length, true);
        if (e) {
            s->reset();
            s->clearBindings();
            return fail(*e);
        }
    }
    return true;
}

bool KeyedWriter::step(Statement* s)
{
    const int rc = s->step();
    s->reset();
    // The texts were bound in place: no statement may keep pointing at them.
    s->clearBindings();
    if (rc != Statement::Done)
        return fail(conn_->errorFor(rc));
    return true;
}

bool KeyedWriter::insert()
{
    if (!writable())
        return false;
    switch (holdBack(nullptr)) {
    case Held::Yes:
        return true;
    case Held::Failed:
        return false;
    case Held::No:
        break;
    }
    return insertNow();
}

bool KeyedWriter::insertNow()
{
    Statement* s = statementFor(true);
    return s && bind(s) && step(s);
}

std::optional<std::vector<qint64>> KeyedWriter::rowKey() const
{
    if (keyColumns_.empty())
        return std::nullopt;
    std::vector<qint64> key;
    for (int column : keyColumns_) {
        if (column < 0)
            return std::nullopt;
        const Slot& slot = row_.slots_[size_t(column)];
        // As a whole-number column stores it (rounded); anything else: not known.
        std::optional<double> number;
        if (slot.kind == Slot::Number)
            number = slot.number;
        else if (slot.kind == Slot::Value && !slot.value.isNull())
            number = toNumber(slot.value);
        else if (slot.kind == Slot::Text)
            if (const auto v = plainWholeNumber(QByteArrayView(row_.text_.constData() + slot.offset, slot.length)))
                number = double(*v);
        if (!number || !(std::fabs(*number) < 9e15))
            return std::nullopt;
        key.push_back(qint64(std::nearbyint(*number)));
    }
    return key;
}

bool KeyedWriter::keyMayBeHeldBack(const std::vector<qint64>& key) const
{
    return held_ && !held_->rows.empty()
           && (held_->keyUnknown || held_->keys.contains(keyBytes(key.data(), key.size())));
}

KeyedWriter::Held KeyedWriter::holdBack(const std::vector<qint64>* key)
{
    // Outside a transaction each row is stored at once, as the caller expects.
    if (conn_->transactionDepth == 0 || (held_ && (held_->unavailable || held_->sending)))
        return Held::No;
    if (!held_)
        held_ = std::make_unique<HeldBack>(*this);
    const std::vector<Slot>& values = row_.slots_;
    QByteArray mask(qsizetype(values.size()), '0');
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].kind != Slot::Unset)
            mask[qsizetype(i)] = '1';
    if (held_->bulk && held_->columns != mask) {
        // Another set of columns: what is held back goes first, in its order.
        if (!flush())
            return Held::Failed;
        held_->bulk.reset();
    }
    if (!held_->bulk) {
        QStringList names;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].kind != Slot::Unset)
                names << JetSql::quoteName((*columns_)[i].name);
        if (names.isEmpty())
            return Held::No;
        EngineError e;
        held_->bulk = conn_->bulkInsert(table_, names, e);
        if (!held_->bulk) {
            if (e.isSet()) {
                PendingError::set(e);
                return Held::Failed;
            }
            held_->unavailable = true;
            return Held::No;
        }
        held_->columns = mask;
    }
    if (!bind(&held_->bulk->row())) {
        // Refused as the insert itself would refuse it. The rows before it are sent
        // first, so their refusals come before this one, in the order of the rows.
        if (!held_->rows.empty()) {
            const EngineError refusal = PendingError::get();
            PendingError::clear();
            if (!flush())
                return Held::Failed;
            PendingError::set(refusal);
        }
        return Held::Failed;
    }
    held_->bulk->addRow();
    HeldRow row{values, row_.text_, {}, key != nullptr};
    if (key)
        row.key = *key;
    else if (auto k = rowKey())
        row.key = std::move(*k);
    if (row.key.empty())
        held_->keyUnknown = true;
    else
        held_->keys.insert(keyBytes(row.key.data(), row.key.size()));
    held_->rows.push_back(std::move(row));
    if (held_->rows.size() == 1)
        conn_->enlistHeldBack(held_.get());
    if (held_->rows.size() >= maxHeldBackRows && !flush())
        return Held::Failed;
    return Held::Yes;
}

void KeyedWriter::dropHeldBack()
{
    if (!held_)
        return;
    held_->rows.clear();
    held_->keys.clear();
    held_->keyUnknown = false;
    if (held_->bulk)
        held_->bulk->clear();
    held_->dropped = held_->sending;
    conn_->withdrawHeldBack(held_.get());
}

bool KeyedWriter::flush(bool beforeCommit)
{
    if (!held_ || held_->rows.empty() || held_->sending)
        return true;
    auto rows = std::make_shared<std::vector<HeldRow>>(std::move(held_->rows));
    held_->rows.clear();
    held_->keys.clear();
    held_->keyUnknown = false;
    conn_->withdrawHeldBack(held_.get());
    // With a handler for refused rows, the engine may send them ahead of the commit that
    // follows and hand them back later if they were refused.
    std::function<bool()> replay;
    if (beforeCommit && refused_)
        replay = [this, rows] { return replayRows(*rows); };
    EngineError e;
    const bool sent = held_->bulk->send(e, beforeCommit, std::move(replay));
    held_->bulk->clear();
    if (sent)
        return true;
    if (endsTheBatch(e))
        return fail(e);
    return replayRows(*rows);
}

bool KeyedWriter::replayRows(std::vector<HeldRow>& rows)
{
    // The engine refused the batch and stored none of it: row by row, as without
    // holding back, so each refusal is the row's own. The caller's row waits meanwhile.
    const bool wasSending = std::exchange(held_->sending, true);
    held_->dropped = false;
    const EngineError before = PendingError::get();
    std::vector<Slot> callerSlots;
    QByteArray callerText;
    std::swap(callerSlots, row_.slots_);
    std::swap(callerText, row_.text_);
    std::optional<EngineError> ended, firstRefusal;
    for (HeldRow& row : rows) {
        row_.slots_ = std::move(row.values);
        row_.text_ = std::move(row.text);
        PendingError::clear();
        if (row.orUpdate ? insertOrUpdateNow(row.key) : insertNow())
            continue;
        const EngineError refusal = PendingError::get();
        PendingError::clear();
        if (endsTheBatch(refusal)) {
            ended = refusal;
            break;
        }
        if (refused_)
            refused_(row.key, refusal);
        else if (!firstRefusal)
            firstRefusal = refusal;
        if (held_->dropped) // the handler rolled the transaction back
            break;
    }
    std::swap(callerSlots, row_.slots_);
    std::swap(callerText, row_.text_);
    held_->sending = wasSending;
    if (ended)
        return fail(*ended);
    if (firstRefusal)
        return fail(*firstRefusal);
    if (before.isSet())
        PendingError::set(before);
    return true;
}

bool KeyedWriter::update(qint64 rowid)
{
    if (!writable())
        return false;
    // A row held back could clash with this one's new key or other unique values.
    if (held_ && !held_->rows.empty()) {
        bool clash = otherUniqueIndex_;
        for (int column : keyColumns_)
            clash = clash || (column >= 0 && row_.slots_[size_t(column)].kind != Slot::Unset);
        if (clash && !flush())
            return false;
    }
    std::vector<Slot>& values = row_.slots_;
    int set = 0;
    for (const Slot& slot : values)
        set += slot.kind != Slot::Unset;
    if (set == 0)
        return true; // nothing to change, as an edit without a new value
    // Only the columns whose stored value changes are written, so an index whose columns
    // keep their values is left alone (an update of prices touches no index). The new
    // values are bound exactly as for writing, then compared with the stored ones.
    Statement* probe = probes_.value(set);
    if (!probe) {
        QStringList params;
        for (int i = 0; i < set; ++i)
            params << QStringLiteral("?");
        EngineError e;
        probe = conn_->prepareSingle(QStringLiteral("SELECT ") + params.join(u','), e).release();
        if (!probe)
            return fail(e);
        probes_.insert(set, probe);
    }
    if (!bind(probe))
        return false;
    current_->bindInt64(1, rowid);
    const int rcCurrent = current_->step();
    const int rcProbe = probe->step();
    if (rcCurrent == Statement::RowReady && rcProbe == Statement::RowReady) {
        int k = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            if (values[i].kind == Slot::Unset)
                continue;
            if (sameValue(probe, k++, current_, int(i)))
                values[i].kind = Slot::Unset;
        }
    }
    current_->reset();
    probe->reset();
    probe->clearBindings();
    // A row that is gone cannot take the values: that is said, not called a success.
    if (rcCurrent == Statement::Done)
        return fail({EngineError::RecordDeleted, QStringLiteral("De record is verwijderd.")});
    if (rcCurrent != Statement::RowReady)
        return fail(conn_->errorFor(rcCurrent));
    if (rcProbe != Statement::RowReady)
        return fail(conn_->errorFor(rcProbe));
    set = 0;
    for (const Slot& slot : values)
        set += slot.kind != Slot::Unset;
    if (set == 0)
        return true;
    Statement* s = statementFor(false);
    if (!s || !bind(s))
        return false;
    s->bindInt64(set + 1, rowid);
    return step(s);
}

bool KeyedWriter::insertOrUpdate(std::initializer_list<qint64> key)
{
    if (!writable())
        return false;
    const std::vector<qint64> k(key);
    // Held back, a taken key shows when the rows are sent, which then go row by row.
    switch (holdBack(&k)) {
    case Held::Yes:
        return true;
    case Held::Failed:
        return false;
    case Held::No:
        break;
    }
    return insertOrUpdateNow(k);
}

bool KeyedWriter::insertOrUpdateNow(const std::vector<qint64>& key)
{
    if (insertNow())
        return true;
    if (PendingError::get().number != EngineError::DuplicateKey)
        return false;
    // The key is taken: the row that has it is updated instead. (A key that is not
    // there means another unique index refused the row, and the insert says so again.)
    PendingError::clear();
    std::optional<qint64> rowid;
    if (!findKey(key, rowid))
        return false;
    return rowid ? update(*rowid) : insertNow();
}

std::optional<bool> KeyedWriter::tableIsEmpty()
{
    if (!flush())
        return std::nullopt;
    EngineError e;
    Statement* s = conn_->prepareSingle(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table_), e).release();
    if (!s) {
        PendingError::set(e);
        return std::nullopt;
    }
    const int rc = s->step();
    delete s;
    if (rc != Statement::RowReady && rc != Statement::Done) {
        PendingError::set(conn_->errorFor(rc));
        return std::nullopt;
    }
    return rc == Statement::Done;
}

bool KeyedWriter::remove(qint64 rowid)
{
    if (!writable())
        return false;
    if (otherUniqueIndex_ && !flush())
        return false;
    remove_->bindInt64(1, rowid);
    return step(remove_);
}

} // namespace vandrel
