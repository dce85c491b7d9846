/*
 * Copies one seat's local orders database into the office's orders database on the server, at most
 * once per seat. run opens a server transaction and first adds this seat's mark through
 * OfficeValues on the orders database. copyTables then copies every table the server also has, and
 * everything is committed together; a failure at any step rolls back, so nothing is kept. Only
 * after the commit, or when the mark shows an earlier run, does copySettings carry the seat's
 * update dates into the catalog's office values. The result holds the copied and left-out row
 * counts and a Dutch message.
 */
#include "exchange/seatmigration.h"

#include "app/core/privateprofile.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "exchange/officevalues.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QDateTime>
#include <QSysInfo>

#include <utility>

namespace vandrel {

SeatMigration::SeatMigration(QString localOrdersFile, QString settingsFile, Database* officeOrders,
                             Database* officeCatalog)
    : localOrdersFile_(std::move(localOrdersFile)), settingsFile_(std::move(settingsFile)), orders_(officeOrders),
      catalog_(officeCatalog)
{
}

QString SeatMigration::markName() const
{
    // A seat is its computer's name plus the absolute path of its orders file, so two folders on
    // one computer get separate marks. The hex SHA-1 of that text is cut to 32 characters, and
    // with the 10-character prefix "Overgezet " every name is 42 characters long.
    const QString seat = QSysInfo::machineHostName() + QLatin1Char('|') + QFileInfo(localOrdersFile_).absoluteFilePath();
    // The name column holds 50 characters; a folder's path may not fit.
    return QStringLiteral("Overgezet ") +
           QString::fromLatin1(QCryptographicHash::hash(seat.toUtf8(), QCryptographicHash::Sha1).toHex().left(32));
}

bool SeatMigration::copyTables(Database& local, SeatMigrationResult& result)
{
    for (TableDef localTable : local.tableDefs()) {
        if (!orders_->tableDef(localTable.name()) || localTable.name().compare(QStringLiteral("KantoorWaarden"), Qt::CaseInsensitive) == 0)
            continue; // not a table of the office's orders, or the office's own values
        auto from = local.openRecordset(localTable.name(), Recordset::Table, Recordset::ReadOnly);
        auto to = orders_->openRecordset(localTable.name(), Recordset::Table);
        // A table that cannot be opened on either side ends the copy with false, and run then
        // rolls back everything.
        if (!from || !to)
            return false;
        QStringList columns;
        bool byOrderCode = false;
        for (const Field& f : localTable.fields()) {
            // Auto-increment columns are left out, so every copied row gets the server's next
            // number instead of its local one.
            if (!f.isAutoIncrement())
                columns << f.name();
            byOrderCode = byOrderCode || f.name().compare(QStringLiteral("OrderCode"), Qt::CaseInsensitive) == 0;
        }
        // An order code the office already uses belongs to someone else's order there.
        QHash<qint64, bool> codeFree;
        // isFree asks the server once per order code and remembers the answer. A failed query
        // counts as not free, so the row is left out. The cache is not updated after a copy, so
        // local rows that share a code are all copied: three lines of order 12, with 12 unused on
        // the server, give one query and three copied rows.
        const auto isFree = [&](qint64 code) {
            const auto known = codeFree.constFind(code);
            if (known != codeFree.cend())
                return *known;
            const auto rows = orders_->openRecordset(QStringLiteral("SELECT OrderCode FROM %1 WHERE OrderCode = %2")
                                                         .arg(localTable.name())
                                                         .arg(code),
                                                     Recordset::ForwardOnly, Recordset::ReadOnly);
            const bool free = rows && !rows->hasCurrent();
            codeFree.insert(code, free);
            return free;
        };
        for (from->moveFirst(); from->hasCurrent(); from->moveNext()) {
            if (byOrderCode && !isFree(from->value(QStringLiteral("OrderCode")).toLongLong())) {
                ++result.rowsLeftOut;
                continue;
            }
            to->addNew();
            for (const QString& c : columns)
                to->setValue(c, from->value(c));
            if (to->update()) {
                ++result.rowsCopied;
            } else if (PendingError::get().number == EngineError::DuplicateKey) {
                to->cancelUpdate();
                PendingError::clear();
                ++result.rowsLeftOut;
            } else {
                return false;
            }
        }
    }
    return true;
}

void SeatMigration::copySettings()
{
    OfficeValues values(catalog_);
    // For each update date the seat has, the office's value is written only when the office has
    // none, so an existing office date is never overwritten. The result of write is not checked,
    // so a refused write does not change the migration's outcome.
    for (const QString& key : {QStringLiteral("LastProducts"), QStringLiteral("LastDigitals"), QStringLiteral("LastStocks")}) {
        const QString mine = PrivateProfile::getString(QStringLiteral("Updates"), key, QString(), settingsFile_, 256).trimmed();
        if (!mine.isEmpty() && !values.read(key))
            values.write(key, mine);
    }
}

SeatMigrationResult SeatMigration::run()
{
    SeatMigrationResult result;
    // Both counts are zeroed because rows counted before a rollback were not kept; a copy of
    // result is returned for the caller to pass on.
    const auto failed = [&](const QString& why) {
        result.outcome = SeatMigrationResult::Outcome::Failed;
        result.rowsCopied = result.rowsLeftOut = 0;
        result.message = QStringLiteral("De bestellingen van deze werkplek zijn niet naar de server overgezet: ") + why;
        return result;
    };
    OfficeValues marks(orders_);
    if (!marks.applies())
        return failed(QStringLiteral("de databaseserver is niet gekozen."));
    if (!QFileInfo::exists(localOrdersFile_))
        return failed(QStringLiteral("het bestand ") + localOrdersFile_ + QStringLiteral(" bestaat niet."));
    // Cleared first, so the text reported when opening fails is that open's own error.
    PendingError::clear();
    auto local = Database::openFile(localOrdersFile_, true);
    if (!local)
        return failed(PendingError::get().text);
    if (!orders_->beginTrans())
        return failed(PendingError::get().text);
    // The mark goes first, in the transaction that copies: two runs at the same moment
    // meet at its key, and the second is refused once the first has committed.
    const OfficeValues::Added marked =
        marks.addOnce(markName(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (marked == OfficeValues::Added::Failed) {
        // The error text is taken before the rollback, which may set an error of its own.
        const QString why = PendingError::get().text;
        orders_->rollback();
        return failed(why);
    }
    if (marked == OfficeValues::Added::AlreadyThere) {
        orders_->rollback();
        result.outcome = SeatMigrationResult::Outcome::AlreadyDone;
        result.message = QStringLiteral("De bestellingen van deze werkplek staan al op de server; er is niets "
                                        "opnieuw overgezet.");
        // Even when nothing is copied, the update dates are still offered; the office takes only
        // those it has none of.
        copySettings();
        return result;
    }
    if (!copyTables(*local, result)) {
        const QString why = PendingError::get().text;
        orders_->rollback();
        return failed(why);
    }
    if (!orders_->commitTrans()) {
        // A refused commit (connection lost) leaves the transaction open until rolled back.
        const QString why = PendingError::get().text;
        orders_->rollback();
        return failed(why);
    }
    copySettings();
    result.outcome = SeatMigrationResult::Outcome::Copied;
    result.message = QStringLiteral("%1 regels van deze werkplek zijn naar de server overgezet.").arg(result.rowsCopied);
    // Left-out rows are mentioned only when there are any: 40 copied and 2 left out adds a second
    // sentence naming the 2.
    if (result.rowsLeftOut)
        result.message += QStringLiteral(" %1 regels zijn overgeslagen: hun bestelcode is op de server al in gebruik.")
                              .arg(result.rowsLeftOut);
    result.message += QStringLiteral(" De bestanden op deze computer zijn niet gewijzigd.");
    return result;
}

} // namespace vandrel
