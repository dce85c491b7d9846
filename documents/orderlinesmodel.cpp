/*
 * Shows an OrderLineStore's rows as a seven-column table with an extra empty row at the bottom for
 * entering a new line. setStore and reload copy the store's rows into rows_ with a model reset.
 * Edits do not change rows_: setData checks the typed text and emits lineEdited with the changed
 * line. EAN-shaped text in the article column is emitted as articleCodeEntered instead. replaceRow
 * then puts a stored row into rows_, or appends it when the new-line row was filled.
 */
#include "documents/orderlinesmodel.h"

#include "catalogdb/eanlookup.h"

namespace vandrel {

OrderLinesModel::OrderLinesModel(QObject* parent) : QAbstractTableModel(parent) {}

void OrderLinesModel::setStore(OrderLineStore* store)
{
    store_ = store;
    reload();
}

void OrderLinesModel::reload()
{
    beginResetModel();
    rows_ = store_ ? store_->rows() : QList<OrderLineStore::Row>();
    endResetModel();
}

// Returns nullptr for the new-line row (index rows_.size()) and for any index out of range.
const OrderLineStore::Row* OrderLinesModel::row(int gridRow) const
{
    return gridRow >= 0 && gridRow < rows_.size() ? &rows_[gridRow] : nullptr;
}

void OrderLinesModel::replaceRow(int gridRow, const OrderLineStore::Row& row)
{
    if (gridRow < 0 || gridRow > rows_.size())
        return;
    // Filling the new-line row: with 3 rows, row 3 becomes data and a fresh new-line row is
    // inserted at 4, so rowCount goes from 4 to 5.
    if (gridRow == rows_.size()) {
        beginInsertRows({}, gridRow + 1, gridRow + 1); // a new empty row appears below
        rows_ << row;
        endInsertRows();
        emit dataChanged(index(gridRow, 0), index(gridRow, OrderCodeColumn));
        return;
    }
    rows_[gridRow] = row;
    emit dataChanged(index(gridRow, 0), index(gridRow, OrderCodeColumn));
}

int OrderLinesModel::rowCount(const QModelIndex& parent) const
{
    // Without a store the table is empty, not even the new-line row is shown.
    return parent.isValid() || !store_ ? 0 : int(rows_.size()) + 1;
}

int OrderLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 7;
}

namespace {

QString amountText(const std::optional<Currency>& a)
{
    return a ? a->format(2, QLocale()) : QString();
}

} // namespace

QVariant OrderLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int c = index.column();
    if (role == Qt::TextAlignmentRole) {
        // Quantity and both amounts are right-aligned; the other columns are left-aligned.
        if (c == 3 || c == 4 || c == 0)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const OrderLineStore::Row* r = row(index.row());
    if (!r)
        return {}; // the new-line row
    const OrderFileLine& l = r->line;
    switch (c) {
    // A zero quantity or article number shows as an empty cell, which setData turns back into 0.
    case 0: return l.quantity ? QVariant(QString::number(l.quantity)) : QVariant(QString());
    case 1: return l.articleNumber ? QVariant(QStringLiteral("%1").arg(l.articleNumber, 7, 10, QLatin1Char('0'))) : QVariant(QString());
    case 2: return l.description;
    case 3: return amountText(l.gross);
    case 4: return amountText(l.net);
    case RegelNummerColumn: return r->lineNumber ? QVariant(*r->lineNumber) : QVariant();
    case OrderCodeColumn: return store_ ? QVariant(store_->orderCode()) : QVariant();
    default: return {};
    }
}

bool OrderLinesModel::setArticleFromCode(int gridRow, qint32 articleNumber)
{
    if (gridRow < 0 || gridRow >= rowCount())
        return false;
    // While set, setData takes the number as an article number even if it has the shape of a code,
    // so a resolved code is not sent back as a code again.
    takingCode_ = true;
    const bool ok = setData(index(gridRow, int(OrderColumn::Artikel)), QString::number(articleNumber), Qt::EditRole);
    takingCode_ = false;
    return ok;
}

bool OrderLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !store_ || index.column() > 4)
        return false;
    // An edit on the new-line row starts from an empty line.
    OrderFileLine line;
    if (const OrderLineStore::Row* r = row(index.row()))
        line = r->line;
    const QString text = value.toString().trimmed();
    const auto whole = [&](qint32& target) {
        if (text.isEmpty()) {
            target = 0;
            return true;
        }
        bool ok = false;
        const qint32 n = text.toInt(&ok);
        if (ok)
            target = n;
        return ok;
    };
    // Empty text clears the amount. Unparsable text leaves the target as it was and returns false.
    const auto money = [&](std::optional<Currency>& target) {
        if (text.isEmpty()) {
            target.reset();
            return true;
        }
        const auto a = Currency::parse(text, QLocale());
        if (a)
            target = a;
        return bool(a);
    };
    const auto column = OrderColumn(index.column());
    // A scanned or typed code is passed on whole and reported as accepted; the line itself is not
    // changed here.
    if (column == OrderColumn::Artikel && !takingCode_ && ean::hasEanShape(text)) {
        emit articleCodeEntered(index.row(), text);
        return true;
    }
    bool ok = true;
    switch (column) {
    case OrderColumn::Aantal: ok = whole(line.quantity); break;
    case OrderColumn::Artikel: ok = whole(line.articleNumber); break;
    // The description is kept untrimmed, unlike the number and amount columns.
    case OrderColumn::Omschrijving: line.description = value.toString(); break;
    case OrderColumn::Verkoop: ok = money(line.gross); break;
    case OrderColumn::Inkoop: ok = money(line.net); break;
    }
    if (!ok)
        return false; // the cell keeps what it had
    // Only a signal is sent: the grid shows the change once the receiver stores it and calls
    // replaceRow or reload.
    emit lineEdited(index.row(), column, line);
    return true;
}

QVariant OrderLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The row header marks the new-line row with "*".
    if (orientation == Qt::Vertical)
        return section == rows_.size() ? QStringLiteral("*") : QString();
    static const char* names[] = {"Aantal", "Artikel", "Omschrijving", "Verkoop", "Inkoop", "RegelNummer", "OrderCode"};
    return section >= 0 && section < 7 ? QString::fromLatin1(names[section]) : QString();
}

Qt::ItemFlags OrderLinesModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of the view, which accepts drops as well.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    if (index.column() <= 4)
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace vandrel
