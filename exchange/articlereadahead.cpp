#include "exchange/articlereadahead.h"

#include "app/core/cp1252.h"
#include "exchange/articlefile.h"

#include <array>
#include <chrono>

namespace vandrel {

namespace {

// Enough to keep the writer busy while the worker waits for the processor, little
// enough to bound the memory: a batch closes at this many records or bytes.
constexpr size_t batchArticles = 256;
constexpr qsizetype batchBytes = qsizetype(1) << 20;
constexpr size_t readyBatches = 8;

enum class Conversion { Text, Price, Date };

struct Column {
    const char* name;
    Conversion conversion;
};

// Fields 2..26 of an article record, by position.
constexpr std::array<Column, 25> fieldColumns{{
    {"KortingGroep", Conversion::Text},
    {"ProduktGroep", Conversion::Text},
    {"TekeningNummer", Conversion::Text},
    {"TekeningRangVolgorde", Conversion::Text},
    {"LijnTekeningNummer", Conversion::Text},
    {"ArtNummerLev", Conversion::Text},
    {"EANNummer", Conversion::Text},
    {"FabrikantKode", Conversion::Text},
    {"Omschrijving", Conversion::Text},
    {"EenheidKode", Conversion::Text},
    {"BrutoPrijs", Conversion::Price},
    {"SerieKode", Conversion::Text},
    {"VerpaktPer", Conversion::Text},
    {"BestelbaarPer", Conversion::Text},
    {"Per", Conversion::Text},
    {"NettoPrijs", Conversion::Price},
    {"Beschikbaarheid", Conversion::Text},
    {"StatusKode", Conversion::Text},
    {"Mutatiedatum", Conversion::Date},
    {"Klassificatie_1", Conversion::Text},
    {"Klassificatie_2", Conversion::Text},
    {"Klassificatie_3", Conversion::Text},
    {"Klassificatie_4", Conversion::Text},
    {"Beschrijving", Conversion::Text},
    {"OfferteOms", Conversion::Text},
}};
// 0-based field positions, which are also the row's column numbers.
constexpr int beschrijvingField = 24;
constexpr int offerteField = 25;
constexpr int flaggedColumn = 26;
constexpr int deletedColumn = 27;

// An empty field reads as the number 0.
QByteArrayView fieldText(QByteArrayView field) { return field.isEmpty() ? QByteArrayView("0") : field; }

// One article field as its column takes it.
std::optional<EngineError> setField(KeyedWriter::Row& row, int column, QByteArrayView field, Conversion conversion)
{
    switch (conversion) {
    case Conversion::Price:
        if (const auto amount = priceFromCents(field))
            return row.setNumber(column, amount->toDouble());
        return row.setText(column, field); // too large: the engine reports it on writing
    case Conversion::Date:
        if (const auto date = changeDate(field))
            return row.setDateTime(column, *date);
        return row.setValue(column, QVariant());
    case Conversion::Text:
        break;
    }
    return row.setText(column, fieldText(field));
}

void prepare(PreparedArticle& article, const FieldViews& fields, qint32 number)
{
    article.number = number;
    article.refusal.reset();
    article.row.clear();
    article.withdrawn = isWithdrawn(fields.at(beschrijvingField));
    if (article.withdrawn)
        return;
    std::optional<EngineError> e = article.row.setNumber(ArticleReadAhead::articleNumberColumn, number);
    for (int i = 1; i < offerteField && !e; ++i)
        e = setField(article.row, i, fields.at(i), fieldColumns[size_t(i) - 1].conversion);
    if (!e) {
        // A record without a field 26, or with an empty one, quotes the description.
        const bool own = fields.size() > offerteField && !cp1252::trimmed(fields.at(offerteField)).isEmpty();
        e = article.row.setText(offerteField, own ? fields.at(offerteField) : fieldText(fields.at(beschrijvingField)));
    }
    if (!e)
        e = article.row.setNumber(flaggedColumn, 0);
    if (!e)
        e = article.row.setNumber(deletedColumn, 0);
    article.refusal = std::move(e);
}

} // namespace

QStringList ArticleReadAhead::articleColumns()
{
    QStringList columns{QStringLiteral("ArtikelNr")};
    for (const Column& c : fieldColumns)
        columns << QLatin1String(c.name);
    columns << QStringLiteral("Flagged") << QStringLiteral("Deleted");
    return columns;
}

ArticleReadAhead::ArticleReadAhead(std::unique_ptr<QIODevice> file, const KeyedWriter& writer)
    : file_(std::move(file)), reader_(*file_), emptyRow_(writer.newRow())
{
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: next() reads every batch itself.
    }
}

ArticleReadAhead::~ArticleReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

ArticleReadAhead::Batch ArticleReadAhead::takeSpare()
{
    std::lock_guard lock(mutex_);
    if (spare_.empty())
        return {};
    Batch b = std::move(spare_.back());
    spare_.pop_back();
    b.count = 0;
    return b;
}

bool ArticleReadAhead::fillBatch(Batch& batch)
{
    qsizetype bytes = 0;
    while (reader_.readRecord(record_)) {
        splitFields(record_, fields_);
        const auto number = articleNumber(fields_.at(0));
        if (!number) {
            endField_ = cp1252::toUnicode(cp1252::trimmed(fields_.at(0)).toByteArray());
            return false;
        }
        if (fields_.size() < 25)
            continue;
        if (batch.count == batch.articles.size())
            batch.articles.push_back({0, false, std::nullopt, emptyRow_});
        prepare(batch.articles[batch.count++], fields_, *number);
        bytes += record_.size();
        if (batch.count >= batchArticles || bytes >= batchBytes)
            return true;
    }
    return false;
}

void ArticleReadAhead::work()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || finished_ || ready_.size() < readyBatches; });
            if (stopping_ || finished_)
                return;
        }
        Batch batch = takeSpare();
        // The batch is read and handed over under the reader's lock, so batches come out
        // in the order of the file whoever reads them.
        std::lock_guard reading(readerMutex_);
        {
            std::lock_guard lock(mutex_);
            if (finished_)
                return; // the caller's thread read the rest
        }
        const bool more = fillBatch(batch);
        {
            std::lock_guard lock(mutex_);
            if (batch.count > 0)
                ready_.push_back(std::move(batch));
            if (!more) {
                overlong_ = reader_.overlong();
                finished_ = true;
            }
        }
        changed_.notify_all();
        if (!more)
            return;
    }
}

PreparedArticle* ArticleReadAhead::next(const std::function<void()>& whileWaiting)
{
    if (nextIndex_ < current_.count)
        return &current_.articles[nextIndex_++];
    nextIndex_ = 0;
    {
        std::lock_guard lock(mutex_);
        if (!current_.articles.empty())
            spare_.push_back(std::move(current_));
        current_ = {};
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (!ready_.empty()) {
                current_ = std::move(ready_.front());
                ready_.pop_front();
            } else if (finished_) {
                return nullptr;
            }
        }
        if (current_.count > 0) {
            changed_.notify_all(); // room for the worker
            return &current_.articles[nextIndex_++];
        }
        // Nothing ready: rather than wait for a worker that gets no processor, read the
        // next batch here, unless the worker is reading it right now.
        std::unique_lock reading(readerMutex_, std::try_to_lock);
        if (reading.owns_lock()) {
            {
                std::lock_guard lock(mutex_);
                if (!ready_.empty() || finished_)
                    continue; // the worker handed one over meanwhile
            }
            Batch batch = takeSpare();
            const bool more = fillBatch(batch);
            if (!more) {
                std::lock_guard lock(mutex_);
                overlong_ = reader_.overlong();
                finished_ = true;
            }
            changed_.notify_all();
            current_ = std::move(batch);
            if (current_.count > 0)
                return &current_.articles[nextIndex_++];
            continue;
        }
        {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return !ready_.empty() || finished_; }))
                continue;
        }
        if (whileWaiting)
            whileWaiting();
    }
}

} // namespace vandrel
