#pragma once

#include "catalogdb/engineerror.h"
#include "catalogdb/keyedwriter.h"
#include "exchange/articlefile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vandrel {

// One article record of the article file, its values converted as Products stores them.
struct PreparedArticle {
    qint32 number = 0;
    bool withdrawn = false; // field 25 says "*** VERVALLEN ***"; row is then empty
    // The first value a column refused (its columns after it are unset); the record is
    // then reported and not written.
    std::optional<EngineError> refusal;
    // ArtikelNr, fields 2..26, Flagged and Deleted, in the order of articleColumns().
    KeyedWriter::Row row;
};

// Reads the article file and converts its records on a worker thread, ahead of the
// thread that writes them: reading, splitting and converting (code page, prices, dates)
// then run on the second core while the writer stores earlier rows. When no batch is
// ready and the worker is not reading one (it gets no processor, or no thread could be
// started), the caller's thread reads the next batch itself instead of waiting, so the
// import is never slower than reading everything on one thread. The worker touches
// nothing but the file it was given and the rows it fills; the database, the pending
// error and the window stay with the caller's thread. What it keeps waiting is bounded
// (a few batches), so a file of any size takes little memory.
//
// The pass follows the import's reading rules: it ends at a record whose first field is
// no article number (that field is kept, see endField) or at an overlong line; a record
// of fewer than 25 fields is skipped.
class ArticleReadAhead {
public:
    // The Products columns of a prepared row, by position.
    static QStringList articleColumns();
    static constexpr int articleNumberColumn = 0;

    // Starts reading file (open for reading) at once; rows are made for writer's columns
    // (articleColumns()).
    ArticleReadAhead(std::unique_ptr<QIODevice> file, const KeyedWriter& writer);
    // Stops the worker and waits for it.
    ~ArticleReadAhead();
    ArticleReadAhead(const ArticleReadAhead&) = delete;
    ArticleReadAhead& operator=(const ArticleReadAhead&) = delete;

    // The next article, valid until the next call; null at the end of the pass. While the
    // worker has none ready, whileWaiting runs here about every 20 ms.
    PreparedArticle* next(const std::function<void()>& whileWaiting);

    // After next() returned null: the trimmed first field of the record that ended the
    // pass (empty when the text ended), and whether an overlong line ended it.
    QString endField() const { return endField_; }
    bool overlong() const { return overlong_; }

private:
    struct Batch {
        std::vector<PreparedArticle> articles;
        size_t count = 0;
    };

    void work();
    // Fills batch with the next records; false once the pass has ended (batch may still
    // hold the last ones). Called with readerMutex_ held.
    bool fillBatch(Batch& batch);
    Batch takeSpare();

    // The reading side, under readerMutex_: the worker reads ahead, and the caller's
    // thread reads the next batch itself when none is ready and the worker is not at it.
    std::mutex readerMutex_;
    std::unique_ptr<QIODevice> file_;
    ArticleFile reader_;
    QByteArray record_;
    FieldViews fields_;
    const KeyedWriter::Row emptyRow_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;
    std::vector<Batch> spare_;
    bool stopping_ = false;
    bool finished_ = false;
    QString endField_; // set by the reading side before finished_
    bool overlong_ = false;

    Batch current_; // being handed out by next(), on the caller's thread
    size_t nextIndex_ = 0;
    std::thread worker_;
};

} // namespace vandrel
