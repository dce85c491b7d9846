#include "catalogdb/scanfile.h"

#include "app/core/cp1252.h"
#include "app/core/fileview.h"
#include "app/core/helpers.h"
#include "app/core/percform.h"
#include "app/core/quickpak.h"
#include "app/core/soundsave.h"
#include "catalogdb/database.h"
#include "catalogdb/recordset.h"
#include "catalogdb/connection.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

// Candidates are found a vector at a time: SSE2 on every x86-64, AVX2 where the processor
// has it (GCC and Clang pick the variant at run time).
#if defined(__SSE2__) || defined(_M_X64)
#define VANDREL_SCAN_SSE2 1
#include <emmintrin.h>
#else
#define VANDREL_SCAN_SSE2 0
#endif
#if VANDREL_SCAN_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define VANDREL_SCAN_AVX2 1
#include <immintrin.h>
#else
#define VANDREL_SCAN_AVX2 0
#endif

namespace vandrel {
namespace {

namespace qp = quickpak;

constexpr qsizetype writeSize = 1 << 20;
constexpr int maxWords = 99;

// How common a (folded) byte is in article descriptions: letters by their frequency in
// Dutch, then digits and the blank; anything else counts as rare.
int commonness(unsigned char b)
{
    static constexpr char byFrequency[] = " enatirodslgvhkmubpwjzcfxyq0123456789";
    const void* at = b ? std::memchr(byFrequency, b, sizeof byFrequency - 1) : nullptr;
    return at ? int(sizeof byFrequency - (static_cast<const char*>(at) - byFrequency)) : 0;
}

// A word prepared for case-blind search: its folded bytes, and two anchor positions, its
// rarest bytes, with the (at most two) bytes of the file that fold to each. Candidates
// are found 16 or 32 positions at a time by comparing both anchors at once, and then
// checked whole; a scan file is searched at nearly the speed of reading memory.
struct FoldedWord {
    QByteArray folded;
    qsizetype anchor[2] = {0, 0};
    unsigned char anchorBytes[2][2] = {{0, 0}, {0, 0}};

    explicit FoldedWord(const QByteArray& word)
    {
        const auto& f = cp1252::lowerCaseTable();
        folded.resize(word.size());
        for (qsizetype i = 0; i < word.size(); ++i)
            folded[i] = char(f[static_cast<unsigned char>(word[i])]);
        if (folded.isEmpty())
            return;
        const auto byteAt = [this](qsizetype i) { return static_cast<unsigned char>(folded[i]); };
        // The rarest byte first, then the rarest at another place (the last one for ties:
        // anchors far apart reject more candidates).
        for (qsizetype i = 0; i < folded.size(); ++i)
            if (commonness(byteAt(i)) <= commonness(byteAt(anchor[0])))
                anchor[0] = i;
        anchor[1] = anchor[0] == 0 ? folded.size() - 1 : 0;
        for (qsizetype i = 0; i < folded.size(); ++i)
            if (i != anchor[0] && commonness(byteAt(i)) <= commonness(byteAt(anchor[1])))
                anchor[1] = i;
        for (int k = 0; k < 2; ++k) {
            const unsigned char folds = byteAt(anchor[k]);
            anchorBytes[k][0] = anchorBytes[k][1] = folds;
            for (int b = 0; b < 256; ++b)
                if (f[b] == folds && b != folds)
                    anchorBytes[k][1] = static_cast<unsigned char>(b);
        }
    }

    bool matchesAt(const unsigned char* p) const
    {
        const auto& f = cp1252::lowerCaseTable();
        const auto* w = reinterpret_cast<const unsigned char*>(folded.constData());
        for (qsizetype j = 0; j < folded.size(); ++j)
            if (f[p[j]] != w[j])
                return false;
        return true;
    }

    // 0-based position of the first match at or after from in [data, data+size); -1 if none.
    qsizetype find(const char* data, qsizetype size, qsizetype from) const
    {
        const qsizetype m = folded.size();
        if (m == 0)
            return from <= size ? from : -1;
        if (from < 0 || size - from < m)
            return -1;
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        qsizetype i = from;
#if VANDREL_SCAN_AVX2
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) {
            if (const qsizetype at = findWide(p, size, i); at != noMatchYet)
                return at;
        } else
#endif
        {
#if VANDREL_SCAN_SSE2
            if (const qsizetype at = findSse2(p, size, i); at != noMatchYet)
                return at;
#endif
        }
        for (const qsizetype end = size - m; i <= end; ++i)
            if (matchesAt(p + i))
                return i;
        return -1;
    }

private:
    static constexpr qsizetype noMatchYet = -2;

    // The vector passes check candidates while a whole block still fits; they return the
    // match, or noMatchYet with i moved to where the byte-wise tail begins.
#if VANDREL_SCAN_SSE2
    qsizetype findSse2(const unsigned char* p, qsizetype size, qsizetype& i) const
    {
        const qsizetype m = folded.size();
        const qsizetype end = size - m;
        const __m128i f0 = _mm_set1_epi8(char(anchorBytes[0][0])), f1 = _mm_set1_epi8(char(anchorBytes[0][1]));
        const __m128i l0 = _mm_set1_epi8(char(anchorBytes[1][0])), l1 = _mm_set1_epi8(char(anchorBytes[1][1]));
        for (; i + 15 <= end; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + anchor[0]));
            const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + anchor[1]));
            const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)),
                                              _mm_or_si128(_mm_cmpeq_epi8(z, l0), _mm_cmpeq_epi8(z, l1)));
            for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
                const int bit = std::countr_zero(mask);
                if (matchesAt(p + i + bit))
                    return i + bit;
            }
        }
        return noMatchYet;
    }
#endif
#if VANDREL_SCAN_AVX2
    __attribute__((target("avx2"))) qsizetype findWide(const unsigned char* p, qsizetype size, qsizetype& i) const
    {
        const qsizetype m = folded.size();
        const qsizetype end = size - m;
        const __m256i f0 = _mm256_set1_epi8(char(anchorBytes[0][0])), f1 = _mm256_set1_epi8(char(anchorBytes[0][1]));
        const __m256i l0 = _mm256_set1_epi8(char(anchorBytes[1][0])), l1 = _mm256_set1_epi8(char(anchorBytes[1][1]));
        for (; i + 31 <= end; i += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + anchor[0]));
            const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + anchor[1]));
            const __m256i hit =
                _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, f0), _mm256_cmpeq_epi8(a, f1)),
                                 _mm256_or_si256(_mm256_cmpeq_epi8(z, l0), _mm256_cmpeq_epi8(z, l1)));
            for (unsigned mask = unsigned(_mm256_movemask_epi8(hit)); mask; mask &= mask - 1) {
                const int bit = std::countr_zero(mask);
                if (matchesAt(p + i + bit))
                    return i + bit;
            }
        }
        return noMatchYet;
    }
#endif
};

// The process-wide scan state: one search at a time. The file is searched as a whole
// through a view of it (no chunks, so no entry is ever cut at a chunk boundary), kept
// between searches while the file stays the same.
struct ScanState {
    qp::FileView view;
    int viewHandle = 0;
    qint64 floor = 0;       // 0-based: where reading began; an entry whose "@" lies before it is not seen
    qint64 searchStart = 0; // 0-based offset of the next search
    QList<QByteArray> words;
    std::vector<FoldedWord> folded; // the words prepared, first = the longest
    bool loaded = false;
};

ScanState& scanState()
{
    static ScanState s;
    return s;
}

void prepareWords(ScanState& s, const QList<QByteArray>& words, int wordCount)
{
    const int n = std::clamp(wordCount, 0, int(words.size()));
    if (s.words.size() == n && std::equal(s.words.begin(), s.words.end(), words.begin())
        && qsizetype(s.folded.size()) == n)
        return;
    s.words = words.mid(0, n);
    s.folded.clear();
    for (const QByteArray& w : s.words)
        s.folded.emplace_back(w);
}

// Appends a value of the scan file's key or text column as the file holds it: the text
// of the value as a recordset reads it (a whole number for the key column), white space
// around it dropped, in the code page. Plain ASCII text, nearly every row, is copied as
// it is. False when nothing was appended.
bool appendEngineText(Statement* s, int column, int type, QByteArray& out)
{
    const qsizetype before = out.size();
    switch (s->columnType(column)) {
    case Statement::Null:
        return false;
    case Statement::Integer: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, s->columnInt64(column)).ptr;
        out.append(digits, end - digits);
        return true;
    }
    case Statement::Float: {
        const double d = s->columnDouble(column);
        out += type == Field::Text ? cp1252::fromUnicode(QVariant(d).toString().trimmed()) : QByteArray::number(qint64(d));
        return out.size() > before;
    }
    default:
        break;
    }
    const auto* p = static_cast<const char*>(s->columnBlob(column));
    const QByteArrayView bytes(p, s->columnBytes(column));
    unsigned char high = 0;
    for (char b : bytes)
        high |= static_cast<unsigned char>(b);
    if (high & 0x80)
        out += cp1252::fromUnicode(QString::fromUtf8(bytes).trimmed());
    else
        out.append(cp1252::trimmed(bytes));
    return out.size() > before;
}

class BuildMeter {
public:
    explicit BuildMeter(ProgressMeter* given)
        : meter_(given)
    {
        if (!meter_) {
            own_ = std::make_unique<PercFormMeter>();
            meter_ = own_.get();
        }
    }
    ProgressMeter* operator->() const { return meter_; }

private:
    std::unique_ptr<PercFormMeter> own_;
    ProgressMeter* meter_;
};

} // namespace

// ---------------------------------------------------------------------------------------

PercFormMeter::PercFormMeter() = default;
PercFormMeter::~PercFormMeter() = default;

void PercFormMeter::open(const QString& caption, const QString& label)
{
    if (!form_)
        form_ = std::make_unique<PercForm>();
    form_->setCaption(caption);
    form_->setLabel(label);
    form_->setPercent(0);
    form_->show();
    form_->refresh();
}

void PercFormMeter::setLabel(const QString& label)
{
    if (form_)
        form_->setLabel(label);
}

void PercFormMeter::setPercent(int percent)
{
    if (form_)
        form_->setPercent(percent);
}

void PercFormMeter::refresh()
{
    if (form_)
        form_->refresh();
}

void PercFormMeter::close()
{
    if (form_)
        form_->hide();
}

// ---------------------------------------------------------------------------------------

int BuildScanFile(const QString& fileName, Recordset& recordset, const QString& keyColumn,
                  const QString& textColumn, ProgressMeter* meter)
{
    // Written beside the old file: a search meanwhile, or a build cut off, still has the
    // previous complete file.
    const QString partial = fileName + QStringLiteral(".new");
    qp::FCreate(partial);
    if (qp::WhichError() != 0)
        return qp::WhichError();
    int handle = 0;
    qp::FOpenAll(partial, qp::AccessReadWrite, qp::ShareDenyWrite, handle);
    if (qp::WhichError() != 0 || handle == 0) {
        const int error = qp::WhichError() ? qp::WhichError() : qp::fileerror::BadFileNumber;
        qp::KillFile(partial);
        return error;
    }

    recordset.moveFirst();
    const qint64 rows = recordset.hasCurrent() ? recordset.recordCount() : 0;

    BuildMeter progress(meter);
    progress->open(QStringLiteral("ZT-Scanfile v2.0"), QStringLiteral("Building scanfile..."));
    progress->refresh();
    recordset.moveFirst();

    const int keyIndex = recordset.fieldIndex(keyColumn);
    const int textIndex = recordset.fieldIndex(textColumn);
    const qint64 step = std::max<qint64>(1, std::llround(double(rows) / 100.0));

    QByteArray batch;
    batch.reserve(writeSize + 4096);
    qint64 done = 0;
    int writeError = 0; // the first failed write; later ones would only repeat it
    const auto put = [&](const QByteArray& bytes) {
        if (writeError != 0)
            return;
        qp::FPut(handle, bytes);
        writeError = qp::WhichError();
    };
    // The entry's text runs from textAt to the end of the batch.
    const auto endEntry = [&](qsizetype textAt) {
        // An "@" inside a text would start a false entry.
        for (char* at = batch.data() + textAt; (at = static_cast<char*>(
                                                   std::memchr(at, '@', size_t(batch.data() + batch.size() - at))));)
            *at++ = ' ';
        if (batch.size() >= writeSize) {
            put(batch);
            batch.resize(0);
        }
    };
    const auto rowDone = [&] {
        ++done;
        if (done % step == 0) {
            progress->setPercent(int(done / step));
            progress->refresh();
        }
    };
    if (recordset.type() == Recordset::Table) {
        // One statement over the rows, each value taken as SQLite holds it.
        recordset.forEachRowRaw({keyIndex, textIndex}, [&](Statement* s) {
            const qsizetype entryAt = batch.size();
            batch += '@';
            if (appendEngineText(s, 1, Field::Long, batch)) {
                batch += '|';
                const qsizetype textAt = batch.size();
                appendEngineText(s, 2, Field::Text, batch);
                endEntry(textAt);
            } else {
                batch.resize(entryAt); // a row without a key has no entry
            }
            rowDone();
            return true;
        });
    } else {
        recordset.forEachRow({keyIndex, textIndex}, [&] {
            const QVariant key = recordset.value(keyIndex);
            const QByteArray keyBytes = key.isNull() ? QByteArray() : cp1252::fromUnicode(key.toString().trimmed());
            if (!keyBytes.isEmpty()) {
                const QVariant text = recordset.value(textIndex);
                batch += '@' + keyBytes + '|';
                const qsizetype textAt = batch.size();
                if (!text.isNull())
                    batch += cp1252::fromUnicode(text.toString().trimmed());
                endEntry(textAt);
            }
            rowDone();
            return true;
        });
    }
    batch += QByteArray(512, '@');
    put(batch);
    qp::FClose(handle);
    progress->close();
    if (writeError != 0) {
        qp::KillFile(partial);
        return writeError;
    }
    // On the disk before it takes the name, so a power cut leaves the old file or the
    // new one whole.
    if (const int error = soundsave::syncFile(partial)) {
        qp::KillFile(partial);
        return error;
    }
    // One step: the old file stays until the new one is whole.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(partial.toStdU16String()),
                            std::filesystem::path(fileName.toStdU16String()), ec);
    if (ec) {
        qp::KillFile(partial);
        return qp::fileerror::PathFileAccessError;
    }
    soundsave::syncFolder(QFileInfo(fileName).absolutePath());
    return 0;
}

namespace {
QString stampFile(const QString& scanFile) { return qp::localPath(scanFile) + QStringLiteral(".stamp"); }
} // namespace

int RebuildScanFile(Database& catalog, const QString& fileName, ProgressMeter* meter)
{
    // Taken before reading: a change made during the build makes the next check rebuild.
    const auto stamp = catalog.changeStamp();
    auto products = catalog.openRecordset(QStringLiteral("Products"), Recordset::Table);
    if (!products || !products->setIndex(QStringLiteral("PrimaryKey")))
        return -1;
    // One read transaction: without it every row step locks and checks the file anew. It
    // only reads, so a writer beside it (an index built aside) does not hold it up.
    const bool inTransaction = catalog.beginReadTrans();
    const int error =
        BuildScanFile(fileName, *products, QStringLiteral("ArtikelNr"), QStringLiteral("Beschrijving"), meter);
    if (inTransaction)
        catalog.commitTrans();
    QFile::remove(stampFile(fileName));
    // A stamp that cannot be written only costs a rebuild at the next check.
    if (error == 0 && stamp)
        soundsave::replaceFile(stampFile(fileName), QByteArray::number(*stamp));
    return error;
}

void restampScanFile(Database& catalog, const QString& fileName)
{
    if (const auto stamp = catalog.changeStamp())
        soundsave::replaceFile(stampFile(fileName), QByteArray::number(*stamp));
}

bool scanFileCurrent(Database& catalog, const QString& fileName)
{
    if (!scanFileComplete(fileName))
        return false;
    const auto stamp = catalog.changeStamp();
    if (!stamp)
        return true;
    QFile in(stampFile(fileName));
    return in.open(QIODevice::ReadOnly) && in.readAll().trimmed().toLongLong() == *stamp;
}

bool scanFileComplete(const QString& fileName)
{
    QFile file(qp::localPath(fileName));
    if (!file.open(QIODevice::ReadOnly) || file.size() < 512)
        return false;
    if (!file.seek(file.size() - 512))
        return false;
    return file.read(512) == QByteArray(512, '@');
}

QList<QByteArray> scanWords(const QString& searchText)
{
    const QStringList split = Conv2Word(searchText, maxWords, QLatin1Char(' '));
    QList<QByteArray> words;
    for (const QString& w : split)
        words << cp1252::fromUnicode(w);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        for (qsizetype j = i + 1; j < words.size(); ++j) {
            if (words[i].size() < words[j].size())
                std::swap(words[i], words[j]);
        }
    }
    return words;
}

qint32 ScanNext(int fileHandle, const QList<QByteArray>& words, int wordCount, qint32& state,
                QByteArray& entry)
{
    ScanState& s = scanState();
    const qint64 fileLength = qp::FLof(fileHandle);
    if (fileLength <= 0)
        return -1;
    prepareWords(s, words, wordCount);
    if (s.folded.empty() || s.folded.front().folded.isEmpty())
        return -1;

    if (!(state == 0 && s.loaded && s.viewHandle == fileHandle)) {
        qint64 from = state == -1 ? 1 : state;
        if (state == -1)
            state = 1;
        if (from <= 0)
            from = 1;
        if (from > fileLength)
            return -1;
        // The view of the last search serves again while the file is the same one (a
        // rebuild renames a new file over it): mapping 36 MB anew costs more than the scan.
        // A port to a system that cannot replace a mapped file lets the view go instead.
        if (!s.view.isMapped() || !(s.view.identity() == qp::FIdentity(fileHandle)))
            s.view = qp::FView(fileHandle);
        s.viewHandle = fileHandle;
        s.loaded = !s.view.isEmpty();
        if (!s.loaded || from > s.view.size())
            return -1;
        s.floor = s.searchStart = from - 1;
    }

    const char* data = s.view.data();
    const qsizetype size = qsizetype(s.view.size());
    qsizetype match;
    while ((match = s.folded.front().find(data, size, qsizetype(s.searchStart))) >= 0) {
        qsizetype at = match;
        while (at >= s.floor && data[at] != '@')
            --at;
        if (at < s.floor) {
            // Reading began inside this entry: it has no key.
            s.searchStart = match + 1;
            continue;
        }
        const auto* nextPtr = static_cast<const char*>(memchr(data + at + 1, '@', size_t(size - at - 1)));
        const qsizetype next = nextPtr ? nextPtr - data : -1;
        const qsizetype end = next < 0 ? size : next + 1; // the next "@" included
        // Resume at the next entry's "@", so that entry is searched whole.
        s.searchStart = next < 0 ? size : next;
        bool all = true;
        for (size_t w = 1; w < s.folded.size() && all; ++w)
            all = s.folded[w].find(data + at + 1, end - at - 1, 0) >= 0;
        if (all) {
            entry = QByteArray(data + at + 1, end - at - 1);
            return qint32(at + 1);
        }
    }
    // The end of the file; the view is kept for the next search of the same file.
    s.loaded = false;
    return -1;
}

bool ScanFind(int fileHandle, Recordset& recordset, qint32& state, const QString& searchText)
{
    static QList<QByteArray> words;
    // The hits are read from the file a page ahead of the seeks, and the page's seeks asked
    // of the recordset at once (Recordset::seekAhead: on the office server one round trip
    // per page instead of one per hit). A new search or a restart at a position drops the
    // page read ahead. Pages grow from 64 to 512 hits: a narrow search needs one, a wide one
    // that the caller stops at 500 articles reads little more than it uses.
    struct Ahead {
        int handle = 0;
        QList<qint64> keys;
        qsizetype next = 0;
        bool ended = true;
        qsizetype pageSize = 64;
    };
    static Ahead ahead;
    if (state < 0) {
        words = scanWords(searchText);
        if (words.isEmpty())
            return false;
    }
    if (state != 0 || ahead.handle != fileHandle) {
        ahead = Ahead{};
        ahead.handle = fileHandle;
        ahead.ended = false;
    }
    for (;;) {
        if (ahead.next >= ahead.keys.size()) {
            if (ahead.ended) {
                state = -1;
                return false;
            }
            ahead.keys.clear();
            ahead.next = 0;
            while (ahead.keys.size() < ahead.pageSize) {
                QByteArray entry;
                if (ScanNext(fileHandle, words, int(words.size()), state, entry) < 0) {
                    ahead.ended = true;
                    break;
                }
                state = 0;
                const qsizetype bar = entry.indexOf('|');
                bool ok = false;
                const qint64 key = (bar < 0 ? entry : entry.left(bar)).trimmed().toLongLong(&ok);
                if (ok)
                    ahead.keys.append(key);
            }
            ahead.pageSize = std::min<qsizetype>(ahead.pageSize * 2, 512);
            if (ahead.keys.size() > 1)
                recordset.seekAhead(ahead.keys);
            continue;
        }
        state = 0;
        const qint64 key = ahead.keys[ahead.next++];
        if (recordset.seek(QStringLiteral(">="), QVariant(key)) && !recordset.noMatch())
            return true;
    }
}

} // namespace vandrel
