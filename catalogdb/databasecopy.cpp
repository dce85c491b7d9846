/*
 * Copies each table of one database into another. Rows of all source tables are counted first, for
 * the progress share. Then each table's definition is rebuilt and created, and its rows are
 * streamed between two table recordsets in transactions of a thousand. Every failure goes through
 * undo, which drops the tables made so far.
 */
#include "catalogdb/databasecopy.h"

#include "catalogdb/database.h"

namespace vandrel {

bool copyDatabase(Database& from, Database& to, const std::function<void(int)>& progress)
{
    const QList<TableDef> tables = from.tableDefs();
    QStringList made;
    const auto undo = [&] {
        // The error is saved and restored around the drops, since a failing deleteTableDef would
        // replace the error that caused the undo.
        const EngineError error = PendingError::get();
        for (const QString& name : std::as_const(made))
            to.deleteTableDef(name);
        PendingError::set(error);
        return false;
    };
    qint64 total = 0;
    for (const TableDef& td : tables)
        if (auto rs = from.openRecordset(td.name(), Recordset::Table))
            total += rs->recordCount();
    qint64 done = 0;
    for (const TableDef& source : tables) {
        TableDef target = to.createTableDef(source.name());
        for (int i = 0; i < source.fieldCount(); ++i) {
            const Field& f = source.field(i);
            // Only text fields carry a size.
            Field copy = target.createField(f.name(), f.type(), f.type() == Field::Text ? f.size() : 0);
            copy.setAttributes(f.attributes());
            target.appendField(copy);
        }
        for (int i = 0; i < source.indexCount(); ++i)
            target.appendIndex(source.index(i));
        if (!to.appendTableDef(target))
            return undo();
        made << source.name();
        auto in = from.openRecordset(source.name(), Recordset::Table);
        auto out = to.openRecordset(source.name(), Recordset::Table);
        if (!in || !out)
            return undo();
        int inBatch = 0;
        if (!to.beginTrans())
            return undo();
        for (in->moveFirst(); in->hasCurrent(); in->moveNext()) {
            if (!out->addNew())
                return to.rollback(), undo();
            for (int i = 0; i < in->fieldCount(); ++i)
                if (!(target.field(i).isAutoIncrement() && in->value(i).isNull()))
                    out->setValue(i, in->value(i));
            if (!out->update())
                return to.rollback(), undo();
            if (++inBatch == 1000) {
                if (!to.commitTrans() || !to.beginTrans())
                    return undo();
                inBatch = 0;
            }
            if (progress && total > 0)
                progress(int(++done * 100 / total));
        }
        // The loop also ends when a move fails; an error while the source is short of its end
        // means its rows were not all read.
        if (PendingError::isSet() && !in->eof())
            return to.rollback(), undo();
        if (!to.commitTrans())
            return undo();
    }
    return true;
}

} // namespace vandrel
