/*
 * Keeps one row in the ImportStatus table that says whether a catalog import is under way
 * ("bezig") or done ("gereed"), with its directory, mode, start and end times and article count.
 * markStarted and markFinished create the table if needed, then edit or add that row and update
 * it. read returns the row's values, or nothing when the table or row is absent. interrupted
 * builds on read.
 */
#include "exchange/importrecord.h"

#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/recordset.h"

namespace vandrel {

const QString ImportRecord::tableName = QStringLiteral("ImportStatus");

namespace {

const QString underWay = QStringLiteral("bezig");
const QString done = QStringLiteral("gereed");

bool ensureTable(Database& catalog)
{
    return createImportStatusTable(catalog);
}

// The one row, positioned for edit (or a new one); null with the pending error set.
std::unique_ptr<Recordset> openRow(Database& catalog)
{
    auto rs = catalog.openRecordset(ImportRecord::tableName, Recordset::Dynaset);
    if (!rs)
        return nullptr;
    // Edits the first row if there is one, else adds one, so these writes keep reusing a single
    // row.
    const bool ok = rs->hasCurrent() ? rs->edit() : rs->addNew();
    return ok ? std::move(rs) : nullptr;
}

} // namespace

bool ImportRecord::markStarted(Database& catalog, const QString& directory, bool updateMode)
{
    if (!ensureTable(catalog))
        return false;
    auto rs = openRow(catalog);
    // UpdateModus is stored as -1 or 0, and read takes any non-zero value as update mode. Gereed
    // is cleared and Artikelen reset so that a started row never shows an earlier import's end.
    return rs && rs->setValue(QStringLiteral("Status"), underWay) && rs->setValue(QStringLiteral("Map"), directory)
        && rs->setValue(QStringLiteral("UpdateModus"), updateMode ? -1 : 0)
        && rs->setValue(QStringLiteral("Gestart"), QDateTime::currentDateTimeUtc())
        && rs->setValue(QStringLiteral("Gereed"), QVariant()) && rs->setValue(QStringLiteral("Artikelen"), 0)
        && rs->update();
}

bool ImportRecord::markFinished(Database& catalog, qint64 articles)
{
    if (!ensureTable(catalog))
        return false;
    auto rs = openRow(catalog);
    // Map, UpdateModus and Gestart keep the values markStarted wrote.
    return rs && rs->setValue(QStringLiteral("Status"), done)
        && rs->setValue(QStringLiteral("Gereed"), QDateTime::currentDateTimeUtc())
        && rs->setValue(QStringLiteral("Artikelen"), articles) && rs->update();
}

std::optional<ImportRecord::Entry> ImportRecord::read(Database& catalog)
{
    if (!catalog.tableDef(tableName)) {
        // A missing table is an ordinary "no record", so its pending error is cleared rather than
        // left to be reported.
        PendingError::clear();
        return std::nullopt;
    }
    auto rs = catalog.openRecordset(tableName, Recordset::Dynaset, Recordset::ReadOnly);
    if (!rs || !rs->hasCurrent()) {
        PendingError::clear();
        return std::nullopt;
    }
    Entry e;
    e.finished = rs->value(QStringLiteral("Status")).toString() == done;
    e.directory = rs->value(QStringLiteral("Map")).toString();
    e.updateMode = rs->value(QStringLiteral("UpdateModus")).toInt() != 0;
    e.started = rs->value(QStringLiteral("Gestart")).toDateTime();
    e.ended = rs->value(QStringLiteral("Gereed")).toDateTime();
    e.articles = rs->value(QStringLiteral("Artikelen")).toLongLong();
    return e;
}

bool ImportRecord::interrupted(Database& catalog)
{
    const auto e = read(catalog);
    // No table or no row gives false, so a catalog without a record is not offered an import
    // again.
    return e && !e->finished;
}

} // namespace vandrel
