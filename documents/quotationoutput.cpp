/*
 * Turns a quotation's list lines into three outputs: printer markup, an RTF document and a
 * Windows-1252 tab-separated file. forEachQuotationOutputLine sorts each line by its tab count
 * into a QuotationOutputLine and applies the code, value and catalog-text options once, so each
 * writer only lays that line out in its own format. The printer path sends markup through a sink
 * and reads the page, position and text widths back from the device to place columns and start
 * pages. The RTF and tab outputs have no printer, so they pad values against a recording device
 * that holds the body font.
 */
#include "documents/quotationoutput.h"

#include "app/core/cp1252.h"
#include "app/core/currency.h"
#include "app/core/events.h"
#include "app/core/helpers.h"
#include "documents/quotationcatalog.h"
#include "documents/quotationline.h"
#include "printing/formatprint.h"
#include "printing/printdevice.h"
#include "printing/printmarkup.h"
#include "printing/recordingprintdevice.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace vandrel {

namespace {

// Both file outputs end every line with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");
// Written as the value of an article line when printValues is off, so the value column holds five
// characters of blanks rather than nothing.
const QString kNoValue = QStringLiteral("     ");

// Typed and stored text prints as it stands, braces included.
QString literal(const QString& text)
{
    return PrintMarkup::literal(text);
}

// True for text that parses as a currency amount in the current locale or as a C-locale number,
// e.g. "1234" or "12.50"; text of only blanks is never numeric. This is what tells an article code
// in field 2 from free text.
bool isNumeric(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (Currency::parse(t, QLocale()))
        return true;
    bool ok = false;
    QLocale::c().toDouble(t, &ok);
    return ok;
}

// Everything after the tabs-th tab: for "a\tb\tc" and 2, indexOf finds tabs at 1 and then 3, and
// mid(4) gives "c". Callers pass a count the line already has.
QString afterTabs(const QString& line, int tabs)
{
    qsizetype at = -1;
    for (int i = 0; i < tabs; ++i)
        at = line.indexOf(QLatin1Char('\t'), at + 1);
    return line.mid(at + 1);
}

// Whole millimetres of a margin box ("20", " 15 "); no number reads as 0.
int marginMm(const QString& text)
{
    // Zero, negative values and values of 10000 or more all give 0, so the int cast cannot
    // overflow and 0 always means no move; a fraction is cut, so 12.7 gives 12.
    const double v = Val(text);
    return v > 0 && v < 10000 ? int(v) : 0;
}

// A move to a margin. A margin of 0 moves nothing: "{MoveR:0}" would go to the page's
// right edge and "{MoveD:0}" to its bottom. The markup takes the number read from the
// setting, never its text: a settings file reaches this without the options dialog (PDF,
// e-mail), and "20}{eod}{" must not end the print job.
QString marginMove(const char* command, const QString& margin)
{
    const int mm = marginMm(margin);
    // A margin of "20" gives "{MoveR:20}" for the left margin; a margin that reads as 0 gives an
    // empty string and no command.
    if (mm <= 0)
        return QString();
    return QStringLiteral("{%1:%2}").arg(QLatin1String(command)).arg(mm);
}

// PrintPadLeft for the outputs that do not print: measured in the body font (10-point
// Arial), as the printed page measures it.
QString padLeftInBodyFont(const QString& text, int n)
{
    // Built on the first call and kept for the program's run, so every later RTF or tab export
    // pads with the same device and font.
    static RecordingPrintDevice* measure = [] {
        auto* d = new RecordingPrintDevice();
        PrintFont font;
        font.name = QStringLiteral("Arial");
        font.size = 10;
        d->setFont(font);
        return d;
    }();
    return PrintPadLeft(*measure, text, n);
}

} // namespace

void forEachQuotationOutputLine(const QuotationOutputSource& source,
                                const QuotationPrintOptions& options, QuotationTextRule rule,
                                const std::function<void(const QuotationOutputLine&)>& write)
{
    // Each field is read only when the line's shape needs it: a OneField line never reads field 2,
    // and only Full lines read the value and description or consult the catalog.
    for (const QString& line : source.lines) {
        QuotationOutputLine out;
        const int tabs = quotation::tabCount(line);
        // A line without tabs passes through whole. isPageBreak marks the lines that the printer
        // turns into a new page; the RTF and tab outputs write them as plain text.
        if (tabs == 0) {
            out.shape = QuotationOutputLine::Shape::Text;
            out.text = line;
            out.pageBreak = quotation::isPageBreak(line);
            write(out);
            continue;
        }
        out.field1 = quotation::field(line, 1);
        if (tabs == 1) {
            out.shape = QuotationOutputLine::Shape::OneField;
            out.rest = afterTabs(line, 1);
            write(out);
            continue;
        }
        out.code = quotation::field(line, 2);
        // An article line has a numeric code without a percent sign: "1234" counts, while "10%"
        // and "Vracht" do not. printCodes hides codes only on article lines, and other codes are
        // always written.
        const bool article = isNumeric(out.code) && !out.code.contains(QLatin1Char('%'));
        out.codeWritten = options.printCodes || !article;
        if (tabs == 2) {
            out.shape = QuotationOutputLine::Shape::TwoFields;
            out.rest = afterTabs(line, 2);
            write(out);
            continue;
        }
        out.shape = QuotationOutputLine::Shape::Full;
        // With printValues off, only article lines lose field 3; lines with any other code keep
        // their value.
        out.value = (!options.printValues && article) ? kNoValue : quotation::field(line, 3);
        out.description = quotation::field(line, 4);
        // The catalog lookup uses the article number parsed from the line's second field. A line
        // whose number does not parse, or is not in the catalog, keeps its own field 4.
        if (options.printOfferte && source.catalog) {
            const auto number = quotation::articleNumber(quotation::GetLineField(line, 2));
            if (const auto found = number ? source.catalog->find(*number) : std::nullopt) {
                if (rule == QuotationTextRule::AsStored || !found->offerteOms.trimmed().isEmpty())
                    out.description = found->offerteOms;
                else
                    out.description = found->beschrijving;
            }
        }
        write(out);
    }
}

// ---------------------------------------------------------------------------------------
// Printer
// ---------------------------------------------------------------------------------------

void printQuotation(const QuotationOutputSource& source, const QuotationPrintOptions& options,
                    PrintDevice& device, const MarkupSink& formatPrint)
{
    // Every line starts with a carriage return and a move to the left margin. The first page's top
    // uses firstPageTopMargin, and later pages use topMargin.
    const QString indent = QStringLiteral("{Cr}") + marginMove("MoveR", options.leftMargin);
    const QString topMarkup = QStringLiteral("{Tof}") + marginMove("MoveD", options.topMargin);
    const QString firstTopMarkup =
        QStringLiteral("{Tof}") + marginMove("MoveD", options.firstPageTopMargin);

    // Positions are twips from the printable area's top-left; margins are from the
    // paper's edges.
    const QSizeF paper = device.pageSizeTwips();
    // Margins are measured from the paper's edge but positions from the printable area, so the
    // physical offset is subtracted to bring both into the same coordinates.
    const QPointF offset = device.physicalOffsetTwips();
    const double leftX = marginMm(options.leftMargin) * kTwipsPerMm;
    // rightEdge is whichever comes first, the right margin or the end of the printable width, so
    // boxes never reach past the printable area.
    const double rightEdge = std::min(paper.width() - offset.x() - marginMm(options.rightMargin) * kTwipsPerMm,
                                      device.toTwips(device.printableWidth()));
    // A line is checked against pageBottom before it is written, so a line that starts above the
    // bottom may still run past it.
    const double pageBottom = paper.height() - offset.y() - marginMm(options.botMargin) * kTwipsPerMm;
    // A box always gets a positive width; it stays inside the margins whenever they
    // leave room at all.
    const auto boxWidth = [](double room) { return QString::number(std::max(1, int(std::floor(room)))); };
    const auto moveRight = [&](double twips) {
        // Twips are cut to whole millimetres: 850 twips at about 56.7 per mm moves 14 mm, and the
        // remaining fraction is not moved.
        const int mm = int(twips / kTwipsPerMm);
        // Under one millimetre there is nothing to move ("{MoveR:0}" is the right edge).
        if (mm >= 1)
            formatPrint(QStringLiteral("{MoveR:%1}").arg(mm));
    };

    // Holds the page the last line was written on. If the device's page has changed by the time
    // the next line comes, printing has already gone on to a new page, and only the top markup is
    // added, with no extra newPage.
    int recordedPage = device.page();
    if (options.printHeader) {
        // The heading block (title, then reference and date between two rules) opens the first
        // page. Reference and date are user text, so they go through literal.
        formatPrint(firstTopMarkup + QStringLiteral("{fname:Arial}{fatoff}"));
        formatPrint(indent + QStringLiteral("{widon}Offerte:{widoff}{crlf}"));
        formatPrint(QStringLiteral("{hline:0}{crlf}"));
        formatPrint(QStringLiteral("{fname:Arial}{fatoff}"));
        formatPrint(indent + QStringLiteral("{itaon}Referentie: {itaoff}{faton}") + literal(source.reference) +
                    QStringLiteral("{fatoff}{crlf}"));
        formatPrint(indent + QStringLiteral("{itaon}Offertedatum: {itaoff}{faton}") + literal(source.date) +
                    QStringLiteral("{fatoff}{crlf}"));
        formatPrint(QStringLiteral("{hline:0}{crlf}"));
    } else {
        formatPrint(firstTopMarkup + QStringLiteral("{fname:Arial}{fatoff}"));
        // Only above something: an empty quotation stays an empty page (and makes no PDF).
        const bool anyText = std::any_of(source.lines.begin(), source.lines.end(),
                                         [](const QString& l) { return !l.trimmed().isEmpty(); });
        if (source.titleLine && anyText)
            formatPrint(indent + QStringLiteral("{faton}Offerte: {fatoff}") + literal(source.reference) +
                        QStringLiteral("{itaon}  ") + literal(source.date) + QStringLiteral("{itaoff}{crlf}{crlf}"));
    }
    // Bold is off and the pitch is reset before the list, whatever the heading left on.
    formatPrint(QStringLiteral("{fatoff}{pica}"));

    forEachQuotationOutputLine(source, options, QuotationTextRule::AsStored, [&](const QuotationOutputLine& line) {
        // A page-break line prints nothing itself: once the new page and its top margin are set,
        // it returns at 236.
        const bool due = line.pageBreak || device.page() != recordedPage ||
                         device.positionTwips().y() >= pageBottom;
        if (due) {
            if (device.page() == recordedPage)
                device.newPage();
            // Events get one chance to run per new page, so a long print does not freeze the
            // window.
            pumpEvents();
            recordedPage = device.page();
            formatPrint(topMarkup);
            if (line.pageBreak)
                return;
        }
        switch (line.shape) {
        case QuotationOutputLine::Shape::Text:
            // An empty line only advances by {crlf}. Other free text wraps in a Memo box that
            // fills the width between the left margin and rightEdge.
            if (line.text.isEmpty())
                formatPrint(QStringLiteral("{crlf}"));
            else
                formatPrint(indent + QStringLiteral("{Memo:") + boxWidth(rightEdge - leftX) +
                            QStringLiteral("tw,3,") + literal(line.text) + QStringLiteral("}{RestoreY}{RestoreX}"));
            return;
        case QuotationOutputLine::Shape::OneField:
        case QuotationOutputLine::Shape::TwoFields:
        case QuotationOutputLine::Shape::Full:
            break;
        }
        formatPrint(indent + literal(line.field1));
        // field1 sits in a column as wide as "8888888" in the current font: the move after it is
        // that width less field1's own width, so the code column starts at the same x on every
        // line. A field1 wider than the column gives a negative width, and moveRight then moves
        // nothing.
        moveRight(device.textWidthTwips(QStringLiteral("8888888")) - device.textWidthTwips(line.field1));
        if (line.shape == QuotationOutputLine::Shape::OneField) {
            formatPrint(literal(line.rest) + QStringLiteral("{crlf}"));
            return;
        }
        // When the code is not written, the whole column width is still skipped, so descriptions
        // line up with those of lines that show a code.
        const QString codeColumn = QStringLiteral("8888888888");
        if (line.codeWritten) {
            formatPrint(literal(line.code));
            moveRight(device.textWidthTwips(codeColumn) - device.textWidthTwips(line.code));
        } else {
            moveRight(device.textWidthTwips(codeColumn));
        }
        if (line.shape == QuotationOutputLine::Shape::TwoFields) {
            // rest is right-aligned by padding to seven characters, measured on the printing
            // device itself.
            formatPrint(literal(PrintPadLeft(device, line.rest, 7)) + QStringLiteral("{crlf}"));
            return;
        }
        const QString value = PrintPadLeft(device, line.value, 7);
        // The description box gets what is left before rightEdge once the padded value's width is
        // set aside: with rightEdge 10000, x 4000 and a value 800 wide, the box is 5200 twips.
        const double room = rightEdge - device.positionTwips().x() - device.textWidthTwips(value);
        // A line without description still takes its line: an empty box would leave the
        // position where it was, and the next line would print over this one.
        const QString description = line.description.trimmed().isEmpty() ? QStringLiteral(" ") : line.description;
        formatPrint(QStringLiteral("{Memo:") + boxWidth(room) + QStringLiteral("tw,3,") + literal(description) +
                    QStringLiteral("}"));
        formatPrint(literal(value) + QStringLiteral("{RestoreY}"));
    });
}

// ---------------------------------------------------------------------------------------
// RTF
// ---------------------------------------------------------------------------------------

QString rtfEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (u < 32) {
            continue;
        } else if (u < 128) {
            out += c;
        } else {
            const QByteArray b = cp1252::fromUnicode(QString(c));
            // A one-byte result of '?' is read as the encoder's mark for a missing character. A
            // real '?' never comes here, because it is ASCII and is handled above.
            if (b.size() == 1 && b[0] != '?')
                out += QStringLiteral("\\'%1").arg(uchar(b[0]), 2, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
    return out;
}

void writeQuotationRtf(const QuotationOutputSource& source, const QuotationPrintOptions& options,
                       const std::function<void(const QString& piece)>& writeText)
{
    // A fixed preamble: the Windows-1252 code page, the font table, Dutch (1043) as the default
    // language, and the body in font 2 (Arial) at 10 points, since \fs counts half-points.
    writeText(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss MS Sans Serif;}"
                             "{\\f1\\froman\\fcharset2 Symbol;}{\\f2\\fswiss\\fprq2 Arial;}{\\f3\\fswiss Arial;}"
                             "{\\f4\\fswiss\\fprq2 System;}{\\f5\\fswiss Arial;}}") + kCrLf);
    writeText(QStringLiteral("{\\colortbl\\red0\\green0\\blue0;}") + kCrLf);
    writeText(QStringLiteral("\\deflang1043\\horzdoc{\\*\\fchars }{\\*\\lchars }\\pard\\plain\\f2\\fs20") + kCrLf);
    writeText(QStringLiteral("\\par ") + kCrLf);
    if (options.printHeader) {
        writeText(QStringLiteral("\\par {\\fs18 \\b Offerte:} ") + kCrLf);
        writeText(QStringLiteral("\\par ") + kCrLf);
        writeText(QStringLiteral("\\par {\\i Referentie: }{\\b ") + rtfEscaped(source.reference) +
                  QStringLiteral("}") + kCrLf);
        writeText(QStringLiteral("\\par {\\i Offertedatum: }{\\b ") + rtfEscaped(source.date) +
                  QStringLiteral("}") + kCrLf);
        writeText(QStringLiteral("\\par ") + kCrLf);
        writeText(QStringLiteral("\\par ") + kCrLf);
    }
    // Blank OfferteOms falls back to Beschrijving here, unlike on the printer.
    forEachQuotationOutputLine(source, options, QuotationTextRule::FallBackToDescription,
                               [&](const QuotationOutputLine& line) {
        if (line.shape == QuotationOutputLine::Shape::Text) {
            writeText(QStringLiteral("\\par ") + rtfEscaped(line.text) + kCrLf);
            return;
        }
        // Columns come from tab stops at 750, 2100 and 8100 twips, each set just before its \tab.
        // Values are padded to seven characters in the body font, not measured on a printer.
        writeText(QStringLiteral("\\par ") + rtfEscaped(line.field1) + QStringLiteral(" \\tx750 \\tab "));
        if (line.shape == QuotationOutputLine::Shape::OneField) {
            writeText(rtfEscaped(line.rest) + kCrLf);
            return;
        }
        writeText((line.codeWritten ? rtfEscaped(line.code) : QString()) + QStringLiteral(" \\tx2100 \\tab "));
        if (line.shape == QuotationOutputLine::Shape::TwoFields) {
            writeText(rtfEscaped(padLeftInBodyFont(line.rest, 7)) + kCrLf);
            return;
        }
        writeText(rtfEscaped(line.description) + QStringLiteral(" \\tx8100 \\tab "));
        writeText(rtfEscaped(padLeftInBodyFont(line.value, 7)) + kCrLf);
    });
    // The final brace closes the group that {\rtf1 opened.
    writeText(QStringLiteral("\\par }") + kCrLf);
}

// ---------------------------------------------------------------------------------------
// Tab-separated file
// ---------------------------------------------------------------------------------------

QByteArray quotationTabText(const QuotationOutputSource& source, const QuotationPrintOptions& options)
{
    QString out;
    // The whole file is built as one string and encoded to Windows-1252 only once, at the end.
    if (options.printHeader) {
        out += QStringLiteral("Offerte:") + kCrLf + kCrLf;
        out += QStringLiteral("Referentie: \t") + source.reference + kCrLf;
        out += QStringLiteral("Offertedatum: \t") + source.date + kCrLf + kCrLf;
    }
    const QChar tab = QLatin1Char('\t');
    forEachQuotationOutputLine(source, options, QuotationTextRule::FallBackToDescription,
                               [&](const QuotationOutputLine& line) {
        if (line.shape == QuotationOutputLine::Shape::Text) {
            out += line.text + kCrLf;
            return;
        }
        out += line.field1 + tab;
        if (line.shape == QuotationOutputLine::Shape::OneField) {
            out += line.rest + kCrLf;
            return;
        }
        out += (line.codeWritten ? line.code : QString()) + tab;
        if (line.shape == QuotationOutputLine::Shape::TwoFields) {
            out += padLeftInBodyFont(line.rest, 7) + kCrLf;
            return;
        }
        QString value = line.value;
        // Points in the value become commas, e.g. "12.50" becomes "12,50", whatever the locale.
        // Only TwoFields rest is padded; the description and value go out as they are.
        value.replace(QLatin1Char('.'), QLatin1Char(','));
        out += line.description + tab + value + kCrLf;
    });
    return cp1252::fromUnicode(out);
}

} // namespace vandrel
