/*
 * Shows a recordset as a flat table model whose rows are read on demand in blocks of 128 and kept
 * in a cache keyed by block number. value, bookmarkOf and data all go through blockFor, which
 * fills the cache and evicts the block that was inserted first once 64 are held. setRecordset and
 * invalidate both reset the model and empty the cache. Per-column number formats and alignments
 * shape only how cells are shown, and drag data carries row numbers instead of values.
 */
#include "browser/recordsetmodel.h"

#include "app/core/celltext.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/serverwait.h"

#include <QDateTime>
#include <QMimeData>

#include <cmath>

namespace vandrel {

RecordsetModel::RecordsetModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordsetModel::setRecordset(Recordset* recordset)
{
    beginResetModel();
    recordset_ = recordset;
    cache_.clear();
    cacheOrder_.clear();
    fields_.clear();
    formats_.clear();
    alignments_.clear();
    rows_ = 0;
    if (recordset_) {
        fields_ = recordset_->fieldNames();
        // Model rows are int, so a larger record count is clamped to the int maximum.
        rows_ = int(std::min<qint64>(recordset_->recordCount(), std::numeric_limits<int>::max()));
    }
    endResetModel();
}

void RecordsetModel::invalidate()
{
    beginResetModel();
    cache_.clear();
    cacheOrder_.clear();
    // Field names, formats and alignments stay as they were; only the cached rows and the row
    // count are refreshed.
    rows_ = recordset_ ? int(recordset_->recordCount()) : 0;
    endResetModel();
}

int RecordsetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int RecordsetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(fields_.size());
}

const RecordsetModel::Block* RecordsetModel::blockFor(int row) const
{
    if (!recordset_ || row < 0 || row >= rows_)
        return nullptr;
    // Row 300 gives key 2, a block starting at record 256, in which the row is at index 44.
    const int key = row / blockSize;
    auto it = cache_.find(key);
    if (it != cache_.end())
        return &it.value();
    // Rows are read while the grid paints: no events may run meanwhile.
    QuietServerWait quiet;
    // Only an error raised by this read counts as failure, not one that was already pending.
    const bool errorBefore = PendingError::isSet();
    // Reading a block moves the recordset; its current row is the caller's, so put it back.
    const Recordset::Bookmark current = recordset_->hasCurrent() ? recordset_->bookmark() : -1;
    Block block;
    if (recordset_->setAbsolutePosition(qint64(key) * blockSize)) {
        const int n = fields_.size();
        // The loop stops at the end of the recordset, so the last block may hold fewer than 128
        // rows; callers check the index within the block against its size.
        for (int i = 0; i < blockSize && recordset_->hasCurrent(); ++i) {
            QVariantList values;
            values.reserve(n);
            for (int c = 0; c < n; ++c)
                values << recordset_->value(c);
            block.rows << values;
            block.bookmarks << recordset_->bookmark();
            if (!recordset_->moveNext())
                break;
        }
    }
    if (current >= 0)
        recordset_->setBookmark(current);
    // A read that failed (the server busy with another statement of this seat, or gone)
    // is not kept: the rows are read again at the next paint instead of staying blank.
    if (!errorBefore && PendingError::isSet()) {
        // The returned pointer must outlive the call, so a static block is used and emptied each
        // time; it is never cached, so the block is tried again later.
        static Block unread;
        unread = Block{};
        return &unread;
    }
    // Eviction follows insertion order, not use, so a block being read often can still be dropped;
    // at most 64 × 128 = 8192 rows are held.
    if (cacheOrder_.size() >= maxCachedBlocks)
        cache_.remove(cacheOrder_.takeFirst());
    cacheOrder_ << key;
    return &cache_.insert(key, block).value();
}

QVariant RecordsetModel::value(int row, int column) const
{
    const Block* b = blockFor(row);
    const int inBlock = row % blockSize;
    if (!b || inBlock >= b->rows.size() || column < 0 || column >= b->rows[inBlock].size())
        return {};
    return b->rows[inBlock][column];
}

Recordset::Bookmark RecordsetModel::bookmarkOf(int row) const
{
    const Block* b = blockFor(row);
    const int inBlock = row % blockSize;
    if (!b || inBlock >= b->bookmarks.size())
        return -1;
    return b->bookmarks[inBlock];
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return cellText(value(index.row(), index.column()), numberFormat(index.column()));
    }
    if (role == Qt::TextAlignmentRole) {
        switch (alignment(index.column())) {
        case columnlayout::AlignLeft: return int(Qt::AlignLeft | Qt::AlignVCenter);
        case columnlayout::AlignRight: return int(Qt::AlignRight | Qt::AlignVCenter);
        case columnlayout::AlignGeneral: {
            const QVariant v = value(index.row(), index.column());
            // General alignment reads the cell itself: int, long long and double values are
            // right-aligned, anything else (including null) is left-aligned.
            const bool number = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                                v.typeId() == QMetaType::Double;
            return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        }
    }
    // Other roles, and any alignment value outside the three cases, give an empty variant.
    return {};
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The full name as tooltip too: narrow columns show it cut short.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    return {};
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList RecordsetModel::mimeTypes() const
{
    return {QStringLiteral("application/x-vandrel-articles")};
}

QMimeData* RecordsetModel::mimeData(const QModelIndexList& indexes) const
{
    // The drop target reads the rows through the source grid; this only carries the
    // row numbers in the order selected.
    QByteArray rows;
    // The indexes hold one entry per selected cell, so rows are deduplicated in order of first
    // appearance: cells (5,0), (5,1), (2,0) give "5\n2\n".
    QList<int> seen;
    for (const QModelIndex& i : indexes) {
        if (!seen.contains(i.row())) {
            seen << i.row();
            rows += QByteArray::number(i.row()) + '\n';
        }
    }
    auto* mime = new QMimeData;
    mime->setData(mimeTypes().first(), rows);
    return mime;
}

QString RecordsetModel::fieldName(int column) const
{
    return column >= 0 && column < fields_.size() ? fields_[column] : QString();
}

int RecordsetModel::columnOf(const QString& fieldName) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        // Matching ignores letter case and the first match wins; an unknown name gives -1.
        if (fields_[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void RecordsetModel::setNumberFormat(int column, const QString& format)
{
    formats_[column] = format;
    // The signal covers the whole column; with no rows both ends name row 0.
    emit dataChanged(index(0, column), index(std::max(0, rows_ - 1), column));
}

QString RecordsetModel::numberFormat(int column) const { return formats_.value(column); }

void RecordsetModel::setAlignment(int column, Alignment alignment)
{
    alignments_[column] = alignment;
    emit dataChanged(index(0, column), index(std::max(0, rows_ - 1), column));
}

RecordsetModel::Alignment RecordsetModel::alignment(int column) const
{
    // A column with no alignment set is treated as General.
    return alignments_.value(column, columnlayout::AlignGeneral);
}

} // namespace vandrel
