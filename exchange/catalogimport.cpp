#include "exchange/catalogimport.h"
#include "exchange/officevalues.h"

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/privateprofile.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/catalogschema.h"
#include "catalogdb/database.h"
#include "catalogdb/engineerror.h"
#include "catalogdb/keyedwriter.h"
#include "catalogdb/scanfile.h"
#include "exchange/articlefile.h"
#include "exchange/articlereadahead.h"
#include "exchange/importrecord.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>


namespace vandrel {

const QString CatalogImport::messageTitle = QStringLiteral("Vandrel Update");

namespace {

namespace qp = quickpak;

constexpr int batchSize = 100;

constexpr int articleNumberColumn = ArticleReadAhead::articleNumberColumn;

QString engineErrorText()
{
    const QString text = PendingError::get().text;
    return text.isEmpty() ? QStringLiteral("Onbekende databasefout") : text;
}

// Both ends of the progress display, done at the batch points only.
void showCount(ImportWindow& window, qint64 count, qint64 lines)
{
    window.setStatusCaption(QStringLiteral(" %1 records verwerkt...").arg(count));
    const qint64 percent = lines > 0 ? count * 100 / lines : 0;
    window.progress().setPercent(int(std::min<qint64>(percent, 100)));
    window.progress().refresh();
    pumpEvents();
}

QString fileIn(const QString& directory, const QString& name)
{
    return qp::localPath(directory + name);
}

// A file with a line of more than a megabyte is no catalog text: what came before it is
// kept, and the user hears why the rest was not read.
void reportOverlong(const QString& fileName, qint64 count)
{
    msgBox(QStringLiteral("Het bestand \"%1\" is geen geldig catalogusbestand: na %2 records volgt een regel van meer "
                          "dan 1 MB. Het inlezen van dit bestand is daar gestopt.")
               .arg(QDir::toNativeSeparators(fileName))
               .arg(count),
           MsgIcon::Warning, MsgButtons::Ok, CatalogImport::messageTitle);
}

} // namespace

CatalogImport::CatalogImport(Database& catalog, ImportWindow& window, ImportActions actions)
    : db_(catalog), window_(window), actions_(std::move(actions)), productFile_(programState().productFile),
      settingsFile_(settingsFileName()), logCheckpointPages_(Database::bulkLogPages)
{
}

bool CatalogImport::cancelledNow()
{
    if (!cancelRequested_)
        return false;
    if (!cancelled_) {
        cancelled_ = true;
        stopped_ = true;
        // Only the batch under way is dropped; the committed ones stay.
        if (db_.inTransaction())
            db_.rollback();
        PendingError::clear();
    }
    return true;
}

void CatalogImport::showError(const QString& suffix)
{
    if (stopped_) {
        PendingError::clear();
        return;
    }
    // Rows the writer holds back for the server go first: their refusals are for earlier
    // records, and the messages keep the order of the records.
    if (writing_) {
        const EngineError error = PendingError::get();
        PendingError::clear();
        if (!writing_->flush())
            return stop();
        PendingError::set(error);
    }
    // A closed database is as final as a damaged one: every further record would fail alike.
    if (isDatabaseWideError(PendingError::get()) || PendingError::get().number == EngineError::ObjectClosed) {
        stop();
        return;
    }
    ++counts_.errors;
    // Before the message waits for the user: the answer to batches sent ahead (their
    // refusals, for earlier records, come first), and nothing left open on the server.
    const EngineError error = PendingError::get();
    db_.finishSentAhead();
    msgBox(error.text.isEmpty() ? QStringLiteral("Onbekende databasefout") + suffix : error.text + suffix,
           MsgIcon::Warning, MsgButtons::Ok, messageTitle);
    PendingError::clear();
}

// One message instead of one per record: the rest would fail alike. The note "under
// way" stays, so the next start offers the import again.
void CatalogImport::stop(bool undone)
{
    ++counts_.errors;
    stopped_ = true;
    const QString cause = engineErrorText();
    PendingError::clear();
    if (db_.inTransaction())
        db_.rollback();
    undone = undone || whole_.active();
    whole_.rollback();
    db_.finishSentAhead();
    PendingError::clear();
    msgBox(QStringLiteral("De artikeldatabase kan niet worden bijgewerkt:") + QStringLiteral("\r\n") + cause
               + QStringLiteral("\r\n\r\n")
               + (undone ? QStringLiteral("Het inlezen is gestopt; er is niets gewijzigd: de artikelinformatie is nog "
                                          "die van vóór het inlezen. Bij de volgende start van het programma wordt "
                                          "aangeboden het inlezen opnieuw te starten.")
                         : QStringLiteral("Het inlezen is gestopt; de artikelinformatie is onvolledig. Bij de volgende "
                                          "start van het programma wordt aangeboden het inlezen opnieuw te starten.")),
           MsgIcon::Critical, MsgButtons::Ok, messageTitle);
}

void CatalogImport::afterRecord(qint64 count, qint64 lines)
{
    if (count % batchSize != 0 || stopped_)
        return;
    if (!db_.commitTrans()) {
        showError(QString());
        if (db_.inTransaction())
            db_.rollback();
    }
    db_.idle();
    // Stopped there (the connection lost at the commit): no transaction is left open.
    if (stopped_)
        return;
    db_.beginTrans();
    showCount(window_, count, lines);
}

bool CatalogImport::run(const QString& directory, bool updateMode)
{
    // Bulk writing until the scan file is built (finish() ends it before the database
    // may be closed), or until any earlier way out.
    db_.setBulkWriting(true, logCheckpointPages_);
    bulkWriting_ = true;
    const auto endBulk = qScopeGuard([this] { endBulkWriting(); });
    const auto undoUncommitted = qScopeGuard([this] { whole_.rollback(); });
    counts_ = {};
    stopped_ = false;
    cancelled_ = false;
    directory_ = directory;
    PendingError::clear();
    const QString articleFile = fileIn(directory, updateMode ? QStringLiteral("VDCDINFO") : QStringLiteral("ARTINFO.TXT"));
    if (qp::Exist(articleFile) == 0) {
        msgBox(QStringLiteral("Het artikelbestand \"%1\" is niet gevonden. Er is niets ingelezen.")
                   .arg(QDir::toNativeSeparators(articleFile)),
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        return false;
    }
    if (!importArticles(articleFile, updateMode))
        return false;
    if (stopped_) {
        window_.progress().close();
        window_.setMainWindowEnabled(true);
        return false;
    }

    counts_.additionals = importPairs(fileIn(directory, QStringLiteral("ADDIINFO.TXT")), QStringLiteral("Additionals"),
                                      QStringLiteral("Verwerken complementaire artikelen..."),
                                      QStringLiteral("ComplementNummer"), true);
    counts_.alternatives = importPairs(fileIn(directory, QStringLiteral("ALTEINFO.TXT")), QStringLiteral("Alternatives"),
                                       QStringLiteral("Verwerken alternatieve artikelen..."),
                                       QStringLiteral("AlternatiefArtikel"), false);
    cancelledNow();
    finish(directory, updateMode);
    return !stopped_;
}

bool CatalogImport::storeArticle(KeyedWriter& products, PreparedArticle& article)
{
    const qint32 number = article.number;
    const auto suffix = [number] { return QStringLiteral(" bij artikel ") + QString::number(number); };
    // Into a table that was empty when the import began nearly every article is new: it
    // is inserted at once, and only a key already taken is looked up. A withdrawn article
    // can only be there if this import stored it (the update locks keep other writers
    // out), so only then is it looked for; the batch's rows need not wait for the server.
    const bool seekFirst = !productsWereEmpty_ || (article.withdrawn && numbersStored_.mayHold(number));
    if (article.withdrawn && !seekFirst)
        return true;
    if (productsWereEmpty_)
        numbersStored_.add(number);
    std::optional<qint64> rowid;
    if (seekFirst && !products.find({number}, rowid)) {
        showError(suffix());
        return false;
    }
    if (article.withdrawn) {
        if (rowid && !products.remove(*rowid))
            showError(suffix());
        return true;
    }
    if (!products.writable()) {
        showError(suffix());
        return false;
    }
    // An article found keeps its number as it is.
    if (rowid)
        article.row.unset(articleNumberColumn);
    products.takeRow(article.row);
    if (article.refusal) {
        PendingError::set(*article.refusal);
        showError(suffix());
        return true;
    }
    if (!(!seekFirst ? products.insertOrUpdate({number}) : rowid ? products.update(*rowid) : products.insert()))
        showError(suffix());
    return true;
}

bool CatalogImport::importArticles(const QString& fileName, bool updateMode)
{
    const qint64 lines = ArticleFile::countLines(fileName);
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        msgBox(QStringLiteral("Het artikelbestand \"%1\" kan niet worden gelezen. Er is niets ingelezen.")
                   .arg(QDir::toNativeSeparators(fileName)),
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        return false;
    }
    auto products = KeyedWriter::open(db_, QStringLiteral("Products"), ArticleReadAhead::articleColumns());
    if (!products) {
        msgBox(engineErrorText(), MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        PendingError::clear();
        return false;
    }
    // A record the server refuses when the held-back rows are sent, named as at once.
    products->onRefusedRow([this](const std::vector<qint64>& key, const EngineError& error) {
        PendingError::set(error);
        showError(key.empty() ? QString() : QStringLiteral(" bij artikel ") + QString::number(key.front()));
    });
    const auto empty = products->tableIsEmpty();
    productsWereEmpty_ = empty && *empty;
    numbersStored_.clear();
    // Rows are stored unmarked, and the import that ends with clearing the marks notes
    // "finished" only after it: marks can only remain after an import that never finished,
    // in rows this import did not write.
    const auto last = ImportRecord::read(db_);
    const bool marksMayRemain = (!last || !last->finished) && !productsWereEmpty_;
    PendingError::clear();
    if (!ImportRecord::markStarted(db_, directory_, updateMode)) {
        // Not fatal by itself (an old database opened read-only shows it at once below),
        // but a database that cannot even take the note stops here.
        showError(QString());
        if (stopped_)
            return true;
    }
    // The note "under way" is committed; the import itself is one transaction on the server.
    if (!whole_.begin(!productsWereEmpty_ && lines <= OfficeImportTransaction::wholeRecordLimit)) {
        stop();
        return true;
    }
    // After the note "under way": a catalog cut off from here on gets the indexes back
    // at its next opening. Where they cannot be dropped they are simply filled as before.
    indexesLeftOut_ = productsWereEmpty_ && !whole_.active() && dropProductSecondaryIndexesForImport(db_);
    PendingError::clear();
    window_.progress().open(QStringLiteral("Product update"), QStringLiteral("Verwerken artikelgegevens..."));
    window_.setMainWindowEnabled(false);

    QString endField;
    bool overlong = false;
    qint64 count = 0;
    {
        WaitCursor wait;
        ArticleReadAhead articles(std::move(file), *products);
        writing_ = products.get();
        const auto written = qScopeGuard([this] { writing_ = nullptr; });
        const std::function<void()> whileWaiting = pumpEvents;
        db_.beginTrans();
        while (!stopped_ && !cancelledNow()) {
            PreparedArticle* article = articles.next(whileWaiting);
            if (!article) {
                endField = articles.endField();
                overlong = articles.overlong();
                break;
            }
            if (storeArticle(*products, *article))
                afterRecord(++count, lines);
        }
    }
    if (!stopped_ && !db_.commitTrans())
        showError(QString());
    db_.idle();
    products.reset(); // the last batch's answer read
    if (overlong && !stopped_)
        reportOverlong(fileName, count);
    counts_.articles = count;
    if (stopped_)
        return true;

    if (updateMode) {
        const QString last = endField.startsWith(QLatin1String("9999999")) ? endField.mid(7) : QString();
        if (!PrivateProfile::writeString(QStringLiteral("Updates"), QStringLiteral("LastProducts"), last, settingsFile_))
            msgBox(soundsave::failureMessage(settingsFile_, PrivateProfile::lastWriteError()), MsgIcon::Warning);
        // On the office server the update is the office's: so is its date.
        if (!OfficeValues(&db_).write(OfficeValues::lastProducts, last))
            msgBox(QStringLiteral("De datum van deze update kon niet op de server worden bewaard: ") + PendingError::get().text,
                   MsgIcon::Warning);
        programState().lastProducts = last;
    }

    window_.progress().setLabel(QStringLiteral("Verwerken databasegegevens..."));
    window_.progress().refresh();
    // Only rows still marked (by an import cut short in an older version): the mark was
    // only ever cleared here, so the import now stores it cleared at once instead of
    // rewriting every row it has just written, and looks for marks only where one can be.
    if (marksMayRemain
        && !db_.execute(QStringLiteral("UPDATE Products SET Flagged = FALSE WHERE Flagged <> FALSE OR Flagged IS NULL")))
        showError(QString());
    db_.idle();
    return true;
}

qint64 CatalogImport::importPairs(const QString& fileName, const QString& table, const QString& label,
                                  const QString& secondKey, bool withAantal)
{
    if (stopped_ || cancelledNow())
        return 0;
    if (!db_.execute(QStringLiteral("DELETE * FROM ") + table))
        showError(QString());
    if (qp::Exist(fileName) == 0)
        return 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QStringList columns{QStringLiteral("ArtikelNr"), secondKey};
    if (withAantal)
        columns << QStringLiteral("Aantal");
    auto rs = KeyedWriter::open(db_, table, columns);
    if (!rs) {
        showError(QString());
        return 0;
    }
    const qint64 lines = ArticleFile::countLines(fileName);
    window_.progress().open(QStringLiteral("Product update"), label);
    window_.setMainWindowEnabled(false);

    rs->onRefusedRow([this](const std::vector<qint64>&, const EngineError& error) {
        PendingError::set(error);
        showError(QString());
    });
    ArticleFile reader(file);
    qint64 count = 0;
    {
        WaitCursor wait;
        writing_ = rs.get();
        const auto written = qScopeGuard([this] { writing_ = nullptr; });
        db_.beginTrans();
        QByteArray line;
        FieldViews fields;
        while (!stopped_ && !cancelledNow() && reader.readLine(line)) {
            splitFields(line, fields, 3);
            // The end record ("9999999|20240131|") closes the file; it is no pair.
            if (!fields.isEmpty() && cp1252::trimmed(fields.at(0)) == "9999999")
                break;
            if (fields.size() < 2)
                continue;
            const auto article = wholeNumber(fields.at(0));
            const auto second = wholeNumber(fields.at(1));
            if (!article || !second)
                continue; // not a record
            if (!rs->writable()) {
                showError(QString());
                continue;
            }
            // The table was emptied: a pair is inserted at once, and only a pair that
            // comes twice updates the first.
            rs->startRow();
            bool ok = rs->setNumber(0, *article) && rs->setNumber(1, *second);
            if (ok && withAantal)
                ok = rs->setNumber(2, fields.size() > 2 ? Val(cp1252::toUnicode(fields.at(2).toByteArray())) : 0.0);
            if (!ok || !rs->insertOrUpdate({*article, *second}))
                showError(QString());
            afterRecord(++count, lines);
        }
    }
    if (!stopped_ && !db_.commitTrans())
        showError(QString());
    rs.reset(); // the last batch's answer read
    if (reader.overlong() && !stopped_)
        reportOverlong(fileName, count);
    db_.idle();
    return count;
}

void CatalogImport::rebuildScanFile()
{
    const QString scan = productFile_ + scanFileName;
    const int error = RebuildScanFile(db_, scan, &window_.progress());
    if (error < 0)
        showError(QString());
    else if (error > 0)
        msgBox(QStringLiteral("Het zoekbestand \"%1\" kan niet worden aangemaakt: %2")
                   .arg(QDir::toNativeSeparators(scan), qp::ErrorMsg(error)),
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
}

// The indexes are built on a second connection in a worker thread; meanwhile this thread
// writes the scan file (whileBuilding's first call), so both cores work. The scan file's
// one read transaction begins before the first index is committed, so it still reads
// the rows from this connection's page cache. Without indexes to build, or where they
// are built on this connection, it is written before or after.
void CatalogImport::buildLeftOutIndexes(const std::function<void()>& alongside)
{
    if (!indexesLeftOut_ || stopped_)
        return;
    window_.progress().setLabel(QStringLiteral("Verwerken databasegegevens..."));
    window_.progress().refresh();
    bool started = false;
    const auto whileBuilding = [this, &alongside, &started] {
        if (!started) {
            started = true;
            alongside();
            window_.progress().setLabel(QStringLiteral("Verwerken databasegegevens..."));
        }
        window_.progress().refresh();
        pumpEvents();
    };
    if (!restoreProductSecondaryIndexes(db_, whileBuilding))
        showError(QString());
}

void CatalogImport::endBulkWriting()
{
    if (bulkWriting_)
        db_.setBulkWriting(false);
    bulkWriting_ = false;
}

void CatalogImport::finish(const QString& directory, bool updateMode)
{
    // On the server the catalog is whole now: it becomes everybody's before this seat
    // builds its own scan file.
    bool finishedNoted = false;
    if (whole_.active() && !stopped_ && !cancelledNow()) {
        if (!ImportRecord::markFinished(db_, counts_.articles))
            stop();
        else if (!whole_.commit())
            stop(true);
        else
            finishedNoted = true;
    }
    whole_.rollback();
    {
        bool scanBuilt = false;
        const auto buildScan = [this, &scanBuilt] {
            if (!scanBuilt)
                rebuildScanFile();
            scanBuilt = true;
        };
        // A cancelled import ends at once; the next one builds what it would have.
        if (!cancelled_) {
            buildLeftOutIndexes(buildScan);
            buildScan();
        }
        window_.progress().close();
        window_.setMainWindowEnabled(true);
    }
    // The notes below move the server's change count on; they do not touch the scan file
    // just built, which stays current for this seat.
    const QString scan = productFile_ + scanFileName;
    const bool scanCurrent = !finishedNoted && !stopped_ && !cancelled_ && scanFileCurrent(db_, scan);
    // The note "finished" still goes into the log that the end of bulk writing truncates.
    if (!finishedNoted && !stopped_ && !cancelledNow()) {
        if (!ImportRecord::markFinished(db_, counts_.articles))
            showError(QString());
        // Imported in batches on the server: the seats follow now. Without the version
        // they follow at the next import only; that is no reason to stop this one.
        else if (!whole_.commit())
            PendingError::clear();
        if (scanCurrent && !stopped_)
            restampScanFile(db_, scan);
    }
    endBulkWriting();
    if (stopped_)
        return;

    if (updateMode) {
        const QString update = fileIn(directory, QStringLiteral("CDUPDATE.EXE"));
        if (qp::Exist(update) != 0) {
            const QString marker = fileIn(directory, QStringLiteral("CDUPDATE.DEL"));
            if (qp::Exist(marker) != 0) {
                qp::KillFile(update);
                qp::KillFile(marker);
            } else {
                msgBox(QStringLiteral("Er is nieuwe update van de Vandrel Showrom zojuist gedownload naar uw computer. "
                                      "Klik op 'OK' om de update te installeren."),
                       MsgIcon::None, MsgButtons::Ok, QStringLiteral("Software upgrade"));
                if (actions_.startProgram)
                    actions_.startProgram(update);
            }
        }
        return;
    }
    if (counts_.articles == 0) {
        // Restarting would find the same empty catalog and import again, for ever.
        msgBox(QStringLiteral("Er zijn geen artikelen ingelezen: het bestand \"%1\" bevat geen geldige artikelregels.")
                       .arg(QDir::toNativeSeparators(fileIn(directory, QStringLiteral("ARTINFO.TXT"))))
                   + QStringLiteral("\r\n\r\n")
                   + QStringLiteral("Controleer het bestand en lees het opnieuw in via Bestand, Update."),
               MsgIcon::Warning, MsgButtons::Ok, messageTitle);
        return;
    }
    msgBox(QStringLiteral("De aanmaak van artikelinformatie is gereed. Klik op OK om het programma opnieuw op te starten"),
           MsgIcon::None, MsgButtons::Ok, QStringLiteral("De eerste keer opstarten..."));
    if (actions_.closeDatabase)
        actions_.closeDatabase();
    if (actions_.restartProgram)
        actions_.restartProgram();
}

} // namespace vandrel
