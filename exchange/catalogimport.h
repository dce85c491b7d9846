#pragma once

#include "exchange/articlefile.h"
#include "exchange/officeimporttransaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace vandrel {

class Database;
class ProgressMeter;
class KeyedWriter;
struct PreparedArticle;

// What the import drives of the main window.
class ImportWindow {
public:
    virtual ~ImportWindow() = default;
    // The progress window (PercForm); the scan file build uses it too.
    virtual ProgressMeter& progress() = 0;
    // The main window's status caption.
    virtual void setStatusCaption(const QString& text) = 0;
    virtual void setMainWindowEnabled(bool enabled) = 0;
};

// The steps that touch the program as a whole; the caller supplies them. Missing ones
// are skipped.
struct ImportActions {
    // Update mode: start the downloaded program update (full path of CDUPDATE.EXE).
    std::function<void(const QString& program)> startProgram;
    // File mode, at the end: close the catalog database, then start the program's own
    // executable again and end this copy.
    std::function<void()> closeDatabase;
    std::function<void()> restartProgram;
};

// The ASCII catalog import: the article file into Products, ADDIINFO.TXT into
// Additionals, ALTEINFO.TXT into Alternatives, then the scan file. Update mode reads
// "VDCDINFO" and stores the end record's date as LastProducts; file mode reads
// "ARTINFO.TXT" and restarts the program at the end.
//
// Rules where the delivered files leave a choice:
// - a record of exactly 25 fields (or an empty or blank field 26) gives OfferteOms the
//   record's own Beschrijving;
// - every line of ADDIINFO.TXT and ALTEINFO.TXT whose first two fields are whole
//   numbers is imported, the last line too; other lines (blank lines, a lone "9999999")
//   are skipped; an end record (first field 9999999, e.g. "9999999|20240131|") ends the
//   file and is never stored as a row;
// - Mutatiedatum is stored as a date (yyyymmdd, yyyy-mm-dd and dd-mm-yyyy forms are
//   read), so MAX(Mutatiedatum) is the latest date; an empty or unreadable date is
//   stored empty;
// - a database error on one article shows the error text + " bij artikel " + its
//   number and the import goes on with the next record; an error that says the
//   database itself cannot be written (damaged, read-only, locked by another copy)
//   stops the whole import with one message;
// - the catalog database notes that an import is under way and when it finished
//   (ImportRecord), so an import cut off is offered again at the next start;
// - file mode restarts the program only when articles were read: an article file
//   without one valid record says so and the program goes on;
// - Flagged, which nothing reads and the end of the import clears for every row, is
//   stored false at once: setting it and clearing it rewrote every imported row a second
//   time. The clearing statement still runs, for marks left by an older import, unless
//   the catalog's last import finished (it cleared them before noting so);
// - records are written through a KeyedWriter (prepared statements, the seek reads the
//   row id only; on the office server new rows go in bulk, by COPY, at each batch's
//   commit, and a record refused there gets its message as it would at once); an article whose values are all as stored is not written again, and
//   of one that changed only the changed columns are (the stored result is the same);
//   into a table that was empty (the first import, the emptied pair tables) a record is
//   inserted at once and only a key already taken is looked up;
// - the article file is read, split and converted on a worker thread a few batches ahead
//   of the writer (ArticleReadAhead); the database, the messages and the window stay on
//   this thread, in the same order as before;
// - into an empty Products table the articles go without its secondary indexes, which
//   are built once at the end on a second connection in a worker thread while this
//   thread writes the scan file (dropProductSecondaryIndexesForImport; on the office
//   server they stay and are filled as the rows go in), before the import notes
//   "gereed"; an import cut off before that leaves them to the catalog's next opening;
// - closing the main window during the import cancels it (cancel()); a cancel that comes
//   while the indexes or the scan file are being built lets that step end (seconds) and
//   only leaves "gereed" unnoted;
// - the write-ahead log stays bounded while importing (Database::setBulkWriting) and is
//   truncated at the end;
// - on the office server every import (update, file, first start) is one transaction
//   (OfficeImportTransaction): other seats read the old catalog until it commits, which
//   happens once the pairs are in, before this seat's scan file is built; the secondary
//   indexes are kept (dropping them would hold every reader until the commit); stopped
//   or cancelled, nothing of it stays, and the note "under way" has it offered again.
class CatalogImport {
public:
    CatalogImport(Database& catalog, ImportWindow& window, ImportActions actions = {});

    // Default: the ProductFile directory of the program state.
    void setProductFileDirectory(const QString& directory) { productFile_ = directory; }
    // Default: settingsFileName().
    void setSettingsFile(const QString& fileName) { settingsFile_ = fileName; }

    // directory: the import directory, ending in a separator. False when the article
    // file or the Products table cannot be opened (a message has been shown and nothing
    // changed), or when the import was stopped by a database that cannot be written.
    bool run(const QString& directory, bool updateMode);
    // The import was stopped part-way (its one message has been shown, unless it was
    // cancelled).
    bool stopped() const { return stopped_; }

    // Ends the import at its next record, as closing the main window does: the batches
    // committed so far stay (on the server: none, the old catalog stays whole), and so does
    // the note "under way", so the next start offers the import again; the reading thread
    // ends and nothing more is written. No message.
    // Called from the window's events while run() lets them run.
    void cancel() { cancelRequested_ = true; }
    bool cancelled() const { return cancelled_; }

    // Log checkpoint interval while importing, in pages (Database::setBulkWriting); tests
    // make it small to pass many checkpoints with few articles.
    void setLogCheckpointPages(int pages) { logCheckpointPages_ = pages; }

    struct Counts {
        qint64 articles = 0; // counted records, as the status caption shows them
        qint64 additionals = 0;
        qint64 alternatives = 0;
        int errors = 0; // messages shown for failed records
    };
    const Counts& counts() const { return counts_; }

    // "Vandrel Update": the title of the import's messages.
    static const QString messageTitle;

private:
    bool importArticles(const QString& fileName, bool updateMode);
    qint64 importPairs(const QString& fileName, const QString& table, const QString& label,
                       const QString& secondKey, bool withAantal);
    bool storeArticle(KeyedWriter& products, PreparedArticle& article);
    void afterRecord(qint64 count, qint64 lines);
    void showError(const QString& suffix);
    // undone: nothing of the import stays (on the server, where it is one transaction).
    void stop(bool undone = false);
    // True (and the import ended) once cancel() was called.
    bool cancelledNow();
    void finish(const QString& directory, bool updateMode);
    void rebuildScanFile();
    // alongside: work for this thread while the indexes are built (at most once).
    void buildLeftOutIndexes(const std::function<void()>& alongside);
    void endBulkWriting();

    Database& db_;
    ImportWindow& window_;
    ImportActions actions_;
    QString productFile_;
    QString settingsFile_;
    Counts counts_;
    QString directory_;
    bool stopped_ = false;
    bool cancelRequested_ = false;
    bool cancelled_ = false;
    int logCheckpointPages_;
    bool bulkWriting_ = false;
    bool productsWereEmpty_ = false; // when the article pass began
    // The article numbers this import stored into a table that was empty: a bit each for
    // numbers below 2^26 (8 MB at most, article numbers have seven digits); a larger
    // number may always be there.
    class NumberSet {
    public:
        void clear() { bits_.clear(); }
        void add(qint32 n)
        {
            if (n < 0 || n >= limit)
                return;
            if (size_t(n) >= bits_.size())
                bits_.resize(std::max<size_t>(size_t(n) + 1, bits_.size() * 2));
            bits_[size_t(n)] = true;
        }
        bool mayHold(qint32 n) const { return n < 0 || n >= limit || (size_t(n) < bits_.size() && bits_[size_t(n)]); }

    private:
        static constexpr qint32 limit = 1 << 26;
        std::vector<bool> bits_;
    };
    NumberSet numbersStored_;
    bool indexesLeftOut_ = false;    // Products' secondary indexes, built after the pass
    KeyedWriter* writing_ = nullptr; // the writer of the pass under way
    OfficeImportTransaction whole_{db_};
};

} // namespace vandrel
