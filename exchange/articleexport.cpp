#include "exchange/articleexport.h"

#include "exchange/catalogimport.h"

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/sharedstate.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "catalogdb/database.h"
#include "catalogdb/scanfile.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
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

// The database's text form of a value, with the locale read once per export.
class DatabaseText {
public:
    DatabaseText() { numbers_.setNumberOptions(QLocale::OmitGroupSeparator); }
    QString text(const QVariant& value) const
    {
        if (!value.isValid() || value.isNull())
            return QString();
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            if (d == std::floor(d) && std::abs(d) < 1e15)
                return numbers_.toString(qint64(d));
            QString text = numbers_.toString(d, 'f', 4);
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            return text;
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

private:
    QLocale numbers_;
    QLocale dates_;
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

QString ArticleExport::padRight(const QString& text, int width)
{
    return text.trimmed().leftJustified(width, QLatin1Char(' '));
}

QString ArticleExport::padLeft(const QString& text, int width)
{
    return text.trimmed().rightJustified(width, QLatin1Char(' '));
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
    const std::optional<QString> chosen = Ui::instance().saveFileName(request);
    if (!chosen || chosen->trimmed().isEmpty())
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
    QByteArray out = line(text);

    const DatabaseText form;
    const int fieldCount = rows.fieldCount();
    QElapsedTimer sincePump;
    sincePump.start();
    qint64 count = 0;
    for (; rows.hasCurrent(); rows.moveNext()) {
        text.resize(0);
        for (qsizetype i = 0; i < fieldColumns.size(); ++i) {
            const int column = fieldColumns[i];
            const QVariant v = column >= 0 && column < fieldCount ? rows.value(column) : QVariant();
            if (kind == Kind::Standard) {
                text += form.text(v);
            } else {
                const ExportColumn& c = source.columns[i];
                const QString cell = source.formatCell ? source.formatCell(v, c.numberFormat) : form.text(v);
                text += c.alignRight ? padLeft(cell, c.width) : padRight(cell, c.width);
            }
            text += QLatin1Char('|');
        }
        out += cp1252::fromUnicode(text);
        out += "\r\n";
        ++count;
        if (out.size() >= (1 << 16)) {
            if (file.write(out) != 0)
                return -1;
            out.resize(0);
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
    if (!out.isEmpty() && file.write(out) != 0)
        return -1;
    if (file.commit() != 0)
        return -1;
    return count;
}

} // namespace vandrel
