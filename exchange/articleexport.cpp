#include "exchange/articleexport.h"

#include "exchange/catalogimport.h"

#include "app/core/celltext.h"
#include "app/core/cp1252.h"
#include "app/core/currency.h"
#include "app/core/events.h"
#include "app/core/sharedstate.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "catalogdb/columnbinding.h"
#include "catalogdb/database.h"
#include "catalogdb/recordset.h"
#include "catalogdb/scanfile.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>


namespace vandrel {

namespace {

const QString exportFilter = QStringLiteral("Tekstbestanden (*.txt)|*.txt|Alle bestanden (*.*)|*.*||");
// Repaint and let events run this often: a 500,000-row export stays responsive (no
// stretch over 0.1 s without events) without spending its time painting.
constexpr int pumpIntervalMs = 40;

void showFileError(int number)
{
    msgBox(QStringLiteral("Er is een DOS-fout opgetreden:") + QLatin1Char(' ') + QString::number(number),
           MsgIcon::Critical, MsgButtons::Ok, QStringLiteral("Exporteren"));
}

// The grid's move handlers stay quiet while the export reads the list.
class SuspendGridEvents {
public:
    SuspendGridEvents() : previous_(shared().ListWalkInProgress) { shared().ListWalkInProgress = true; }
    ~SuspendGridEvents() { shared().ListWalkInProgress = previous_; }
    SuspendGridEvents(const SuspendGridEvents&) = delete;
    SuspendGridEvents& operator=(const SuspendGridEvents&) = delete;

private:
    bool previous_;
};

// The main window accepts no input while the export runs (it repaints and shows the
// count); given back in every case.
class BusyWindow {
public:
    explicit BusyWindow(ImportWindow& w) : w_(w)
    {
        w_.setMainWindowEnabled(false);
        w_.progress().open(QStringLiteral("Exporteren"), QStringLiteral("Bezig met exporteren..."));
        w_.progress().refresh();
    }
    ~BusyWindow()
    {
        w_.progress().close();
        w_.setMainWindowEnabled(true);
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

private:
    ImportWindow& w_;
};

QByteArray line(const QString& text) { return cp1252::fromUnicode(text) + "\r\n"; }

// The file's bytes as the rows are made into them. Appends are inline, without
// QByteArray's checks per call: a 500,000-row export appends some ten million pieces,
// which through QByteArray took about a tenth of the export's time.
class ExportBuffer {
public:
    ExportBuffer() : storage_(1 << 17, Qt::Uninitialized), data_(storage_.data()) {}
    void append(const char* bytes, qsizetype n)
    {
        if (n <= 0) // an empty value may come as a null pointer
            return;
        reserve(n);
        std::memcpy(data_ + size_, bytes, size_t(n));
        size_ += n;
    }
    void append(qsizetype count, char c)
    {
        if (count <= 0)
            return;
        reserve(count);
        std::memset(data_ + size_, c, size_t(count));
        size_ += count;
    }
    ExportBuffer& operator+=(char c)
    {
        reserve(1);
        data_[size_++] = c;
        return *this;
    }
    ExportBuffer& operator+=(const char* text)
    {
        append(text, qsizetype(std::strlen(text)));
        return *this;
    }
    ExportBuffer& operator+=(const QByteArray& bytes)
    {
        append(bytes.constData(), bytes.size());
        return *this;
    }
    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    // The bytes so far, not copied: valid until the next append.
    QByteArray bytes() const { return QByteArray::fromRawData(data_, size_); }
    void clear() { size_ = 0; }

private:
    void reserve(qsizetype n)
    {
        if (size_ + n > storage_.size()) {
            storage_.resize(std::max(storage_.size() * 2, size_ + n));
            data_ = storage_.data();
        }
    }
    QByteArray storage_;
    char* data_;
    qsizetype size_ = 0;
};

// The locale's minus sign as the exports write numbers: a sign Windows-1252 has no byte
// for (U+2212 of some regions) is written "-", as amounts are anyway.
QString writableMinus(const QLocale& locale)
{
    const QString sign = locale.negativeSign();
    return cp1252::fromUnicode(sign).contains('?') ? QStringLiteral("-") : sign;
}

// A cell loses the blanks around it, and a line break at its ends that would break the
// line; tabs, no-break spaces and other characters stay.
bool isTrimmedByte(char c) { return c == ' ' || c == '\r' || c == '\n'; }

QString trimBlanks(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() < 0x80 && isTrimmedByte(char(text[from].unicode())))
        ++from;
    while (to > from && text[to - 1].unicode() < 0x80 && isTrimmedByte(char(text[to - 1].unicode())))
        --to;
    return text.sliced(from, to - from);
}

QByteArrayView trimBlanks(QByteArrayView bytes)
{
    qsizetype from = 0, to = bytes.size();
    while (from < to && isTrimmedByte(bytes[from]))
        ++from;
    while (to > from && isTrimmedByte(bytes[to - 1]))
        --to;
    return bytes.sliced(from, to - from);
}

// The database's text form of a value, with the locale read once per export.
class DatabaseText {
public:
    DatabaseText() : minus_(numbers_.negativeSign()), writableMinus_(writableMinus(numbers_))
    {
        numbers_.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    QString text(const QVariant& value) const
    {
        if (!value.isValid() || value.isNull())
            return QString();
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (d == std::floor(d) && std::abs(d) < 1e15)
                return withWritableMinus(numbers_.toString(qint64(d)));
            if (!std::isfinite(d))
                return numbers_.toString(d);
            // The fewest digits that read back as the stored value, at most four
            // decimals: a large amount gets no digits beyond what the value holds
            // (99999999999999.98, not .9844), and a whole one no separator.
            QString text = numbers_.toString(d, 'f', QLocale::FloatingPointShortest);
            const QString point = numbers_.decimalPoint();
            qsizetype at = text.indexOf(point);
            if (at >= 0 && text.size() - at - point.size() > 4) {
                text = numbers_.toString(d, 'f', 4);
                at = text.indexOf(point);
            }
            if (at >= 0) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(point))
                    text.chop(point.size());
            }
            return withWritableMinus(text);
        }

        case QMetaType::QDateTime: {
            const QDateTime t = value.toDateTime();
            return t.time() == QTime(0, 0) ? dates_.toString(t.date(), QLocale::ShortFormat)
                                           : dates_.toString(t, QLocale::ShortFormat);
        }
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("Waar") : QStringLiteral("Onwaar");
        default:
            return value.toString();
        }
    }

    QString withWritableMinus(QString text) const
    {
        if (minus_ != writableMinus_)
            text.replace(minus_, writableMinus_);
        return text;
    }

private:
    QLocale numbers_;
    QLocale dates_;
    QString minus_;
    QString writableMinus_;
};

// The database text of a row's values in Windows-1252, appended to the file's bytes.
// Plain text, whole numbers and amounts go from the stored value straight to bytes where
// that gives exactly what the text form gives (a test compares the two on awkward
// values); every other value, and a locale whose digits or signs are not plain bytes,
// takes the text form. This is what makes a 500,000-row export as quick as the engine.
class FieldBytes {
public:
    FieldBytes()
    {
        const QLocale& numbers = locale_;
        const QString minus = writableMinus(numbers), point = numbers.decimalPoint();
        direct_ = numbers.zeroDigit() == QStringLiteral("0") && minus.size() == 1 && point.size() == 1 &&
                  minus[0].unicode() < 0x80 && point[0].unicode() < 0x80 && !point[0].isDigit();
        if (direct_) {
            minus_ = char(minus[0].unicode());
            point_ = char(point[0].unicode());
        }
        // The "Standard" cells carry the thousands separator: written directly only when
        // it is one plain byte as well.
        const QString group = numbers.groupSeparator();
        if (direct_ && group.size() == 1 && group[0].unicode() < 0x80 && !group[0].isDigit() && group != point)
            group_ = char(group[0].unicode());
    }

    void append(ExportBuffer& out, const Recordset& rows, int column, int type) const
    {
        const Recordset::StoredValue v = rows.storedValue(column);
        switch (v.kind) {
        case Recordset::StoredValue::Null:
            return;
        case Recordset::StoredValue::Text:
            if (type != Field::DateTime && type != Field::LongBinary)
                return appendText(out, v.bytes);
            break;
        case Recordset::StoredValue::Whole:
            switch (type) {
            case Field::YesNo:
                out += v.whole != 0 ? "Waar" : "Onwaar";
                return;
            case Field::Currency:
            case Field::Single:
            case Field::Double:
                if (appendReal(out, roundedIfMoney(double(v.whole), type)))
                    return;
                break;
            default:
                return appendWhole(out, v.whole, '-');
            }
            break;
        case Recordset::StoredValue::Real:
            switch (type) {
            case Field::YesNo:
                out += v.real != 0 ? "Waar" : "Onwaar";
                return;
            case Field::Byte:
            case Field::Integer:
            case Field::Long:
                break; // cut to a whole number by the text form, rare enough to leave there
            default:
                if (appendReal(out, roundedIfMoney(v.real, type)))
                    return;
                break;
            }
            break;
        case Recordset::StoredValue::Binary:
            break;
        }
        out += cp1252::fromUnicode(form_.text(rows.value(column)));
    }

    // A cell of the current overview: its text as the grid shows it (cellText), padded to
    // the column's width, in front when right-aligned.
    void appendCell(ExportBuffer& out, const Recordset& rows, int column, int type, const ExportColumn& c) const
    {
        char digits[Currency::maxFormatted];
        QByteArrayView text;
        if (!directCell(rows.storedValue(column), type, c.numberFormat, digits, text)) {
            const QVariant value = rows.value(column);
            QString cell = cellText(value, c.numberFormat, locale_);
            if (isNumber(value))
                cell = form_.withWritableMinus(cell);
            out += cp1252::fromUnicode(c.alignRight ? ArticleExport::padLeft(cell, c.width)
                                                    : ArticleExport::padRight(cell, c.width));
            return;
        }
        text = trimBlanks(text);
        const qsizetype fill = std::max<qsizetype>(0, c.width - text.size());
        if (c.alignRight)
            out.append(fill, ' ');
        out.append(text.data(), text.size());
        if (!c.alignRight)
            out.append(fill, ' ');
    }

private:
    // The cell text in plain ASCII bytes where it can be made without the text form;
    // numbers are written into digits.
    bool directCell(const Recordset::StoredValue& v, int type, const QString& format, char* digits,
                    QByteArrayView& text) const
    {
        using Kind = Recordset::StoredValue::Kind;
        const bool wholeType = type == Field::Byte || type == Field::Integer || type == Field::Long;
        const bool realType = type == Field::Currency || type == Field::Single || type == Field::Double;
        if (v.kind == Kind::Null)
            return true;
        if (format.isEmpty()) {
            if (v.kind == Kind::Text && type != Field::DateTime && type != Field::LongBinary) {
                text = v.bytes;
                return std::all_of(text.begin(), text.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
            }
            if (v.kind == Kind::Whole && type != Field::YesNo && !realType) {
                text = QByteArrayView(digits, std::to_chars(digits, digits + Currency::maxFormatted, v.whole).ptr - digits);
                return true;
            }
            return false;
        }
        if (format == QLatin1String("0000000")) {
            if (v.kind != Kind::Whole || type == Field::YesNo || realType || v.whole < 0)
                return false;
            char* end = std::to_chars(digits, digits + Currency::maxFormatted, v.whole).ptr;
            if (const qsizetype short_ = 7 - (end - digits); short_ > 0) {
                std::memmove(digits + short_, digits, end - digits);
                std::memset(digits, '0', size_t(short_));
                end += short_;
            }
            text = QByteArrayView(digits, end - digits);
            return true;
        }
        if (format == QLatin1String("Standard") && direct_ && group_) {
            double d = 0;
            if (v.kind == Kind::Whole && type != Field::YesNo)
                d = roundedIfMoney(double(v.whole), type);
            else if (v.kind == Kind::Real && type != Field::YesNo && !wholeType)
                d = roundedIfMoney(v.real, type);
            else
                return false;
            if (!std::isfinite(d) || !(std::abs(d) < 1e14))
                return false;
            text = QByteArrayView(digits, Currency::shownFromDouble(d, 2).formatTo(digits, 2, point_, group_));
            return true;
        }
        return false;
    }

    static double roundedIfMoney(double d, int type) { return type == Field::Currency ? roundCurrency(d) : d; }

    static bool isNumber(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return true;
        default:
            return false;
        }
    }

    static void appendText(ExportBuffer& out, QByteArrayView utf8)
    {
        qsizetype ascii = 0;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.data(), ascii);
        if (ascii < utf8.size())
            out += cp1252::fromUnicode(QString::fromUtf8(utf8.sliced(ascii)));
    }

    static void appendWhole(ExportBuffer& out, qint64 v, char minus)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        if (v < 0)
            digits[0] = minus;
        out.append(digits, end - digits);
    }

    // The text form of a double: a whole number as such, else four decimals without the
    // trailing zeros. False where the product with 10,000 lies too near a half to round
    // as the exact value does, or the value is out of the plain range.
    bool appendReal(ExportBuffer& out, double d) const
    {
        if (!direct_ || !std::isfinite(d))
            return false;
        if (d == std::floor(d) && std::abs(d) < 1e15) {
            appendWhole(out, qint64(d), minus_);
            return true;
        }
        const double scaled = d * 10000.0;
        if (!(std::abs(scaled) < 1e15))
            return false;
        const double below = std::floor(scaled);
        if (std::abs(scaled - below - 0.5) <= std::abs(scaled) * 4 * std::numeric_limits<double>::epsilon() + 1e-9)
            return false;
        const qint64 units = qint64(scaled - below < 0.5 ? below : below + 1);
        if (units == 0)
            return false; // the sign of a value that rounds to zero is the text form's
        const quint64 magnitude = units < 0 ? quint64(-units) : quint64(units);
        if (units < 0)
            out += minus_;
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, magnitude / 10000).ptr;
        out.append(digits, end - digits);
        out += point_;
        char decimals[4];
        quint64 rest = magnitude % 10000;
        for (int i = 3; i >= 0; --i, rest /= 10)
            decimals[i] = char('0' + rest % 10);
        int kept = 4;
        while (kept > 0 && decimals[kept - 1] == '0')
            --kept;
        out.append(decimals, kept);
        return true;
    }

    QLocale locale_;
    DatabaseText form_;
    bool direct_ = false;
    char minus_ = '-';
    char point_ = ',';
    char group_ = 0; // the thousands separator of "Standard" cells; 0: through the text form
};

} // namespace

const QStringList& ArticleExport::standardFields()
{
    static const QStringList fields = {
        QStringLiteral("ArtikelNr"),   QStringLiteral("ProduktGroep"),  QStringLiteral("KortingGroep"),
        QStringLiteral("ArtNummerLev"), QStringLiteral("EANNummer"),    QStringLiteral("Omschrijving"),
        QStringLiteral("Eenheidkode"), QStringLiteral("Brutoprijs"),    QStringLiteral("VerpaktPer"),
        QStringLiteral("BestelbaarPer"), QStringLiteral("Per"),         QStringLiteral("NettoPrijs")};
    return fields;
}

QString ArticleExport::standardQuery(const QString& recordSource)
{
    const QString source = recordSource.simplified();
    if (source.compare(u"ScanTemp", Qt::CaseInsensitive) == 0 ||
        source.contains(QLatin1String(" FROM ScanTemp"), Qt::CaseInsensitive))
        return QStringLiteral("SELECT * FROM Products WHERE ArtikelNr IN (SELECT ArtikelNr FROM ScanTemp) "
                              "ORDER BY ArtikelNr");
    const qsizetype where = recordSource.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where < 0)
        return QStringLiteral("SELECT * FROM Products ORDER BY ArtikelNr");
    return QStringLiteral("SELECT * FROM Products ") + recordSource.mid(where);
}

QString ArticleExport::databaseText(const QVariant& value) { return DatabaseText().text(value); }

// Widths count characters: one beyond the first plane is two UTF-16 units but one
// character (and one byte in the file).
static qsizetype blanksToFill(const QString& text, int width)
{
    qsizetype characters = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --characters, ++i;
    return std::max<qsizetype>(0, width - characters);
}

QString ArticleExport::padRight(const QString& text, int width)
{
    const QString cell = trimBlanks(text);
    return cell + QString(blanksToFill(cell, width), QLatin1Char(' '));
}

QString ArticleExport::padLeft(const QString& text, int width)
{
    const QString cell = trimBlanks(text);
    return QString(blanksToFill(cell, width), QLatin1Char(' ')) + cell;
}

bool ArticleExport::runStandard(const ExportSource& source) { return run(Kind::Standard, source); }
bool ArticleExport::runOverview(const ExportSource& source) { return run(Kind::Overview, source); }

bool ArticleExport::run(Kind kind, const ExportSource& source)
{
    count_ = 0;
    if (!source.database || source.recordCount <= 0) {
        msgBox(QStringLiteral("Er zijn geen records geselecteerd"), MsgIcon::Critical);
        return false;
    }
    FileDialogRequest request;
    request.title = kind == Kind::Standard ? QStringLiteral("Exporteren artikelgegevens")
                                           : QStringLiteral("Exporteren huidig overzicht");
    request.filter = exportFilter;
    request.fileName = QStringLiteral("Vandrel.txt");
    const std::optional<QString> chosen = askSaveFileName(request, QStringLiteral("txt"));
    if (!chosen)
        return false;

    soundsave::StreamedFile file(QDir::fromNativeSeparators(*chosen));
    if (const int error = file.open()) {
        showFileError(error);
        return false;
    }

    WaitCursor hourglass;
    SuspendGridEvents suspended;
    // The progress window shows before the selection is read: reading a large sorted
    // selection takes a while before its first row.
    std::optional<BusyWindow> busy(std::in_place, window_);
    // The export reads the selection on its own recordset, so the grid keeps its row and
    // nothing the user sees moves underneath; streamed, so the rows come as they are
    // read, without a key list of the whole selection first.
    const QString statement = kind == Kind::Standard ? standardQuery(source.recordSource) : source.recordSource;
    const auto open = [&](const QString& sql) {
        PendingError::clear();
        return source.database->openRecordset(sql, Recordset::ForwardOnly, Recordset::ReadOnly | Recordset::Streamed);
    };
    std::unique_ptr<Recordset> recordset;
    // The standard export reads the twelve fields it writes and not the whole row; a
    // catalog without one of them is read whole (that field stays empty).
    const QString everything = QStringLiteral("SELECT * FROM Products ");
    if (kind == Kind::Standard && statement.startsWith(everything))
        recordset = open(QStringLiteral("SELECT ") + standardFields().join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM Products ") + statement.mid(everything.size()));
    if (!recordset)
        recordset = open(statement);
    if (!recordset) {
        busy.reset();
        const QString why = PendingError::isSet() ? PendingError::get().text : QString();
        PendingError::clear();
        file.cancel();
        msgBox(QStringLiteral("De geselecteerde artikelen kunnen niet worden gelezen.") +
                   (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
               MsgIcon::Critical, MsgButtons::Ok, QStringLiteral("Exporteren"));
        return false;
    }

    const qint64 count = write(kind, source, *recordset, file);
    recordset.reset();
    busy.reset();
    if (count < 0) {
        showFileError(file.error());
        return false;
    }
    count_ = count;
    msgBox(QStringLiteral("Export van") + QLatin1Char(' ') + QString::number(count) +
               QStringLiteral(" artikelgegevens is gereed"),
           MsgIcon::Information);
    return true;
}

qint64 ArticleExport::write(Kind kind, const ExportSource& source, Recordset& rows, soundsave::StreamedFile& file)
{
    QList<int> fieldColumns;
    QString text;
    if (kind == Kind::Standard) {
        for (const QString& name : standardFields()) {
            text += name + QLatin1Char('|');
            fieldColumns << rows.fieldIndex(name);
        }
    } else {
        for (qsizetype i = 0; i < source.columns.size(); ++i) {
            const ExportColumn& c = source.columns[i];
            text += c.caption.leftJustified(c.width, QLatin1Char(' '), true) + QLatin1Char('|');
            fieldColumns << (c.field >= 0 ? c.field : int(i));
        }
    }
    ExportBuffer out;
    out += line(text);

    const FieldBytes bytes;
    const int fieldCount = rows.fieldCount();
    QList<int> fieldTypes;
    for (const int column : std::as_const(fieldColumns))
        fieldTypes << (column >= 0 && column < fieldCount ? rows.fieldType(column) : 0);
    // Events also run once the selection is open and once more before the file is
    // committed, so neither the opening nor the final flush adds to a stretch of rows.
    window_.progress().refresh();
    QElapsedTimer sincePump;
    sincePump.start();
    qint64 count = 0;
    for (; rows.hasCurrent(); rows.moveNext()) {
        if (kind == Kind::Standard) {
            for (qsizetype i = 0; i < fieldColumns.size(); ++i) {
                const int column = fieldColumns[i];
                if (column >= 0 && column < fieldCount)
                    bytes.append(out, rows, column, fieldTypes[i]);
                out += '|';
            }
        } else {
            for (qsizetype i = 0; i < fieldColumns.size(); ++i) {
                const int column = fieldColumns[i];
                const ExportColumn& c = source.columns[i];
                if (column >= 0 && column < fieldCount)
                    bytes.appendCell(out, rows, column, fieldTypes[i], c);
                else
                    out.append(std::max(0, c.width), ' ');
                out += '|';
            }
        }
        out += "\r\n";
        ++count;
        if (out.size() >= (1 << 16)) {
            if (file.write(out.bytes()) != 0)
                return -1;
            out.clear();
        }
        if (count % 25 == 0) {
            window_.setStatusCaption(QStringLiteral("Bezig met exporteren:") + QLatin1Char(' ') +
                                     QString::number(count) + QStringLiteral(" records gereed..."));
            if (sincePump.elapsed() >= pumpIntervalMs) {
                window_.progress().setPercent(int(std::min<qint64>(100, count * 100 / source.recordCount)));
                window_.progress().refresh();
                sincePump.restart();
            }
        }
    }
    PendingError::clear();
    if (!out.isEmpty() && file.write(out.bytes()) != 0)
        return -1;
    window_.progress().setPercent(100);
    window_.progress().refresh();
    if (file.commit() != 0)
        return -1;
    return count;
}

} // namespace vandrel
