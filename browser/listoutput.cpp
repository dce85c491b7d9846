/*
 * Prints, writes out and copies the article list. visibleColumns collects the visible grid columns
 * in screen order, converting their stored layout widths into character widths. widthTotal adds
 * those widths up, and printList uses that total to choose a font size before writing header, rows
 * and footers as markup through FormatPrint. Whenever a page fills up it ends that page and
 * repeats the header. seriesText gives the same columns as tab-separated text, and copySelection
 * turns the selected articles into clipboard rows plus matching text.
 */
#include "browser/listoutput.h"

#include "app/core/helpers.h"
#include "browser/articlegrid.h"
#include "browser/recordsetmodel.h"
#include "browser/selectedarticles.h"
#include "printing/formatprint.h"
#include "printing/printdevice.h"
#include "printing/printmarkup.h"

#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace vandrel::listoutput {

namespace {

// Twips per character of column width, used to turn layout pixels into characters.
constexpr double twipsPerChar = 120;
// A width of the layout strings is a pixel of the screens they were made on (96 dpi).
constexpr double twipsPerLayoutPixel = 15;
// printList ends a page once no more than this many twips remain below the current position; the
// footer starts footerTwips above the page bottom.
constexpr double pageEndTwips = 1250;
constexpr double footerTwips = 1200;

// The platform's plain number-to-text conversion: the regional decimal sign, no
// grouping of thousands ("1234,5"), no trailing zeros.
QString plainNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

// The time as the system's clock shows it (14:22:05): the locale's long time format
// without the time zone that QLocale adds to it.
QString systemTimeText(const QLocale& locale, const QTime& time)
{
    // Removes a time-zone token such as " t" or " tttt" together with the space before it, so
    // "HH:mm:ss t" becomes "HH:mm:ss".
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    return locale.toString(time, locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed());
}

} // namespace

// Returns nothing when the grid has no recordset model; otherwise one Column per visible section
// in visual order.
QList<Column> visibleColumns(const ArticleGrid& grid)
{
    QList<Column> columns;
    const RecordsetModel* model = grid.recordsetModel();
    if (!model)
        return columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (header->isSectionHidden(c))
            continue;
        Column col;
        col.modelColumn = c;
        col.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The layout's width, not the one on screen: that one is scaled to today's fonts.
        col.widthPixels = grid.storedWidth(c);
        // Example: a stored width of 80 px gives 80 * 15 / 120 = 10 characters.
        col.widthChars = col.widthPixels * twipsPerLayoutPixel / twipsPerChar;
        col.rightAligned = model->alignment(c) == columnlayout::AlignRight;
        col.numberFormat = model->numberFormat(c);
        columns << col;
    }
    return columns;
}

// Ten times the number of whole times the line of digits fits into the page width less eight
// digits, never below 5. Example: a = 10906 and b = 5000 give 10 * 2 = 20, while b = 12000 gives
// 0, so 5.
int fontSize(double pageWidthTwips, double eightsTwips, double digitsTwips)
{
    const qint64 a = std::llround(pageWidthTwips - eightsTwips);
    const qint64 b = std::llround(digitsTwips);
    if (b <= 0)
        return 10; // no visible column: nothing to fit
    const qint64 n = 10 * (a / b);
    return n < 5 ? 5 : int(n);
}

int widthTotal(const QList<Column>& listGridColumns)
{
    double t = 0;
    for (const Column& c : listGridColumns)
        t = std::nearbyint(t + c.widthChars + 2); // rounds halves to even
    return int(t);
}

QStringList printList(PrintDevice& device, const ListPrint& list)
{
    QStringList printed;
    const auto print = [&](const QString& text) {
        printed << text;
        FormatPrint(device, text);
    };
    print(QStringLiteral("{FName:Arial}{FatOff}{ItaOff}{FSize:10}"));
    // Measured at size 10, the size set by the first markup line, so fontSize compares like with
    // like.
    const double eights = device.textWidthTwips(QStringLiteral("88888888"));
    const double digits = device.textWidthTwips(QString(list.widthTotal, QLatin1Char('8')));
    const QString size =
        QStringLiteral("{FSize:%1}").arg(fontSize(device.pageSizeTwips().width(), eights, digits));

    // Page header: the title, the query as a memo, then the column captions bold and underlined,
    // padded to each column's width.
    const auto header = [&] {
        QString h = QStringLiteral("{FName:Arial}{FTab:5}{WidOn}") + PrintMarkup::literal(list.title) + QStringLiteral("{WidOff}{CrLf}{CrLf}");
        h += QStringLiteral("{FSize:12}{hline:0}");
        h += QStringLiteral("{FTab:5}{FatOn}Query: {FatOff}{ItaOn}{FSize:10}{Memo:65,3,") + PrintMarkup::literal(list.query) +
             QStringLiteral("}{ItaOff}");
        h += QStringLiteral("{CrLf}{CrLf}{CrLf}{CrLf}{hline:0}{CrLf}");
        h += QStringLiteral("{FTab:5}{FName:Arial}") + size + QStringLiteral("{FatOn}{UnlOn}");
        for (const Column& c : list.columns)
            h += QStringLiteral("{UnlOn}") +
                 PrintMarkup::literal(PrintPadRight(device, c.caption, int(std::nearbyint(c.widthChars)))) +
                 QStringLiteral("{UnlOff}  ");
        h += QStringLiteral("{CrLf}{FatOff}");
        print(h);
    };
    const auto footer = [&] {
        // The footer always starts at the same distance above the page bottom, wherever the rows
        // stopped, and prints date, time and page number.
        device.setCurrentY(device.fromTwips(device.pageSizeTwips().height() - footerTwips));
        const QLocale locale;
        print(QStringLiteral("{FSize:8}{hline:0}Wijzigingen voorbehouden") + QString(5, QLatin1Char(' ')) +
              locale.toString(QDate::currentDate(), QLocale::ShortFormat) + QString(5, QLatin1Char(' ')) +
              systemTimeText(locale, QTime::currentTime()) + QStringLiteral("{FTab:54}Blad: ") +
              QString::number(device.page()) + QStringLiteral("{FF}"));
    };

    header();
    for (int row = 0; row < list.rowCount; ++row) {
        QString line = QStringLiteral("{FTab:5}{FName:Arial}") + size;
        for (const Column& c : list.columns) {
            // Without a value function every cell prints empty but keeps its padded width.
            const QString v = list.value ? list.value(row, c) : QString();
            const int n = int(std::nearbyint(c.widthChars));
            line += PrintMarkup::literal(c.rightAligned ? PrintPadLeft(device, v, n) : PrintPadRight(device, v, n)) +
                    QStringLiteral("  ");
        }
        line += QStringLiteral("{CrLf}{FatOff}");
        print(line);
        // Checked after every row, so a page can end after any row, with footer and a fresh
        // header.
        if (device.pageSizeTwips().height() - device.positionTwips().y() <= pageEndTwips) {
            footer();
            header();
        }
        // Pumps events on rows 0, 25, 50 and so on, when a pump function is given.
        if (list.pump && row % 25 == 0)
            list.pump();
    }
    // The last page gets its footer too, and the document is ended here.
    footer();
    device.endDoc();
    // Every markup string sent to the device, in the order it was printed.
    return printed;
}

QString seriesText(const QString& seriesName, const QList<Column>& columns, int rowCount,
                   const std::function<QString(int row, const Column& column)>& value)
{
    QString text = QStringLiteral("Reeks:\t") + seriesName + QStringLiteral("\r\n");
    for (const Column& c : columns)
        text += (c.caption + QString(256, QLatin1Char(' '))).left(std::max(0, c.widthPixels)) + QLatin1Char('\t');
    text += QStringLiteral("\r\n");
    for (int row = 0; row < rowCount; ++row) {
        for (const Column& c : columns)
            text += (value ? value(row, c) : QString()) + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    return text;
}

// text is cleared first, so it always holds only this call's rows, one line per selected article.
QList<ClipboardArticle> copySelection(ArticleGrid& grid, QString& text)
{
    QList<ClipboardArticle> rows;
    text.clear();
    for (const SelectedArticle& a : readSelectedArticles(grid)) {
        ClipboardArticle c;
        // An article without a quantity counts as 1; gross and net are multiplied by the quantity,
        // and a price unit of 0 or less becomes 1.
        c.quantity = a.hasQuantity ? a.quantity : 1;
        c.articleNumber = a.articleNumber;
        c.description = a.description;
        c.gross = a.grossExcl * c.quantity;
        c.net = a.netExcl * c.quantity;
        c.priceUnit = a.priceUnit > 0 ? float(a.priceUnit) : 1.0f;
        rows << c;
        // Tab-separated in the order quantity, article number, description, gross, price unit,
        // net, each line ending in CR LF.
        text += QString::number(c.quantity) + QLatin1Char('\t') + QString::number(c.articleNumber) + QLatin1Char('\t') +
                c.description + QLatin1Char('\t') + plainNumber(c.gross.toDouble()) + QLatin1Char('\t') +
                plainNumber(c.priceUnit) + QLatin1Char('\t') + plainNumber(c.net.toDouble()) + QStringLiteral("\r\n");
    }
    return rows;
}

} // namespace vandrel::listoutput
