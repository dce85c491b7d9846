/*
 * Tests the three outputs built from one QuotationOutputSource: the tab-separated export, the RTF
 * text, and the printed pages. For the pages, the markup from printQuotation goes through
 * FormatPrint onto a recording device. The Fixture provides a catalog and a line list that covers
 * text, article, calculation, page-break and empty lines. Each test switches options such as
 * printValues, printCodes, printOfferte, printHeader and margins in millimetres held as strings.
 * The RTF is checked against the program's own reader and, when one is installed, an external
 * office converter. Formatter state is global, so every print run resets it first.
 */
#include "app/core/settings.h"
#include "documents/quotationline.h"
#include "documents/quotationoutput.h"
#include "printing/formatprint.h"
#include "printing/recordingprintdevice.h"
#include "printing/rtfreader.h"
#include "quotationfixture.h"
#include "testdir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Article 1 has a quotation text of its own, article 2 a blank one, and article 999 is not in the
// catalog at all. The last line writes its amount with a point ("12.50") instead of a comma.
struct Fixture {
    test::FakeQuotationCatalog catalog;
    QuotationOutputSource source;
    Fixture()
    {
        catalog.add(1, "10.00", 1, QStringLiteral("Kraan"), QStringLiteral("Luxe kraan"));
        catalog.add(2, "5.00", 1, QStringLiteral("Sifon"), QStringLiteral("   "));
        source.reference = QStringLiteral("offerte van 09-12-2026");
        source.date = QStringLiteral("09-12-2026");
        source.catalog = &catalog;
        source.lines = {QStringLiteral("Badkamer"),
                        QStringLiteral("2\t0000001\t20,00\tKraan"),
                        QStringLiteral("1\t0000002\t5,00\tSifon eigen"),
                        QStringLiteral("\tSubtot:\t25,00\t "),
                        QStringLiteral("\tKorting:\t10%\t "),
                        QStringLiteral("19%\tBTW:\t4,75\t "),
                        QStringLiteral("\tTotaal:\t29,75\t "),
                        quotation::pageBreakLine(),
                        QString(),
                        QStringLiteral("3\t0000999\t12.50\tOnbekend artikel")};
    }
};

// The page-break line as it appears in the byte output: 80 copies of a single byte.
const QByteArray kDashes(80, char(151));

} // namespace

TEST(QuotationOutput, TabFileWithEachOptionSwitched)
{
    Fixture f;
    QuotationPrintOptions all;
    QuotationPrintOptions noValues;
    noValues.printValues = false;
    QuotationPrintOptions noCodes;
    noCodes.printCodes = false;
    QuotationPrintOptions texts;
    texts.printOfferte = true;
    texts.printHeader = true;
    const QByteArray tail = "\t\tTotaal:\t \t29,75\r\n" + kDashes + "\r\n\r\n";
    const struct {
        const char* name;
        QuotationPrintOptions options;
        QByteArray expected;
    } cases[] = {
        {"all", all,
         "Badkamer\r\n2\t0000001\tKraan\t20,00\r\n1\t0000002\tSifon eigen\t5,00\r\n"
         "\tSubtot:\t \t25,00\r\n\tKorting:\t \t10%\r\n19%\tBTW:\t \t4,75\r\n\tTotaal:\t \t29,75\r\n" +
             kDashes + "\r\n\r\n3\t0000999\tOnbekend artikel\t12,50\r\n"},
        {"no values", noValues,
         "Badkamer\r\n2\t0000001\tKraan\t     \r\n1\t0000002\tSifon eigen\t     \r\n"
         "\tSubtot:\t \t25,00\r\n\tKorting:\t \t10%\r\n19%\tBTW:\t \t4,75\r\n\tTotaal:\t \t29,75\r\n" +
             kDashes + "\r\n\r\n3\t0000999\tOnbekend artikel\t     \r\n"},
        {"no codes", noCodes,
         "Badkamer\r\n2\t\tKraan\t20,00\r\n1\t\tSifon eigen\t5,00\r\n"
         "\tSubtot:\t \t25,00\r\n\tKorting:\t \t10%\r\n19%\tBTW:\t \t4,75\r\n\tTotaal:\t \t29,75\r\n" +
             kDashes + "\r\n\r\n3\t\tOnbekend artikel\t12,50\r\n"},
        {"header and quotation texts", texts,
         "Offerte:\r\n\r\nReferentie: \tofferte van 09-12-2026\r\nOffertedatum: \t09-12-2026\r\n\r\n"
         "Badkamer\r\n2\t0000001\tLuxe kraan\t20,00\r\n1\t0000002\tSifon\t5,00\r\n"
         "\tSubtot:\t \t25,00\r\n\tKorting:\t \t10%\r\n19%\tBTW:\t \t4,75\r\n\tTotaal:\t \t29,75\r\n" +
             kDashes + "\r\n\r\n3\t0000999\tOnbekend artikel\t12,50\r\n"},
    };
    // In the tab export the amount moves behind the description. Without values, article amounts
    // become five blanks, while calculation lines keep theirs. Without codes the number column
    // stays empty. With quotation texts, the description becomes the catalog text, and the blank
    // text of article 2 falls back to its catalog name "Sifon". The point amount "12.50" comes out
    // as "12,50".
    for (const auto& c : cases)
        EXPECT_EQ(quotationTabText(f.source, c.options), c.expected) << c.name;
}

namespace {

QString rtfOf(const QuotationOutputSource& source, const QuotationPrintOptions& options)
{
    QString rtf;
    // The writer hands over the RTF in pieces through the callback, and these are joined into one
    // string.
    writeQuotationRtf(source, options, [&](const QString& piece) { rtf += piece; });
    return rtf;
}

// The document's paragraphs with runs of blanks and tabs made one blank.
QStringList simplifiedParagraphs(const QString& text)
{
    QStringList out;
    for (const QString& p : text.split(QLatin1Char('\n')))
        out << p.simplified();
    // Trailing empty paragraphs are dropped, so the final newline a reader or converter may add
    // does not count.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QStringList expectedRtfText(bool header)
{
    // Each header line then sits two entries further on. With the header, the article line is
    // entry 9: two empty entries, six header entries, then "Badkamer".
    QStringList lines = {QString(), QString()}; // the head's paragraph and the first \par
    if (header)
        lines << "Offerte:" << "" << "Referentie: offerte van 09-12-2026" << "Offertedatum: 09-12-2026" << "" << "";
    lines << "Badkamer" << QString::fromUtf8("2 0000001 Kraan {chroom} \\ één € ő") << "1 0000002 Sifon eigen 5,00"
          << "Subtot: 25,00" << "Korting: 10%" << "19% BTW: 4,75" << "Totaal: 29,75"
          << quotation::pageBreakLine() << "" << "3 0000999 Onbekend artikel 12.50";
    return lines;
}

} // namespace

TEST(QuotationOutput, RtfKeepsEveryCharacterOfTheText)
{
    Fixture f;
    // Braces and backslashes must not break the document; accented letters, the euro sign
    // and a letter outside the code page survive.
    f.source.lines[1] = QStringLiteral("2\t0000001\t20,00\tKraan {chroom} \\ \xE9\xE9n \u20AC \u0151");
    QuotationPrintOptions options;
    options.printValues = false;
    options.printHeader = true;
    const QString rtf = rtfOf(f.source, options);
    for (QChar c : rtf)
        ASSERT_LT(c.unicode(), 128) << "RTF is 7-bit";
    EXPECT_TRUE(rtf.contains(QStringLiteral("Kraan \\{chroom\\} \\\\ \\'e9\\'e9n \\'80 \\u337?")));
    EXPECT_TRUE(rtf.endsWith(QStringLiteral("\\par }\r\n")));

    QTextDocument document;
    readRtf(rtf.toLatin1(), document);
    QStringList expected = expectedRtfText(true);
    expected[9] = QString::fromUtf8("2 0000001 Kraan {chroom} \\ één € ő"); // value left out
    expected[10] = "1 0000002 Sifon eigen";
    // Without values the amounts go. The reference list keeps "12.50" as typed, because the RTF
    // repeats amounts as they stand in the line.
    expected.last() = "3 0000999 Onbekend artikel";
    EXPECT_EQ(simplifiedParagraphs(document.toPlainText()), expected);
}

TEST(QuotationOutput, RtfOpensInLibreOfficeWithTheSameText)
{
    const QString office = !QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty()
                               ? QStandardPaths::findExecutable(QStringLiteral("libreoffice"))
                               : QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    Fixture f;
    f.source.lines[1] = QStringLiteral("2\t0000001\t20,00\tKraan {chroom} \\ \xE9\xE9n \u20AC \u0151");
    test::TestDir dir;
    const QString rtfFile = dir.file(QStringLiteral("Offerte.rtf"));
    QFile out(rtfFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(rtfOf(f.source, QuotationPrintOptions()).toLatin1());
    out.close();

    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    QStringList env = QProcess::systemEnvironment();
    // A home folder inside the test folder gives the converter a fresh profile, so it leaves the
    // user's own profile alone.
    env << QStringLiteral("HOME=") + dir.path(); // a profile of its own
    convert.setEnvironment(env);
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                           dir.path(), rtfFile});
    // The converter gets up to 180000 ms, three minutes, because its first start with a new
    // profile can be slow.
    ASSERT_TRUE(convert.waitForFinished(180000));
    QFile text(dir.file(QStringLiteral("Offerte.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    QString converted = QString::fromUtf8(text.readAll());
    // The byte-order mark and CRs are removed, so only the paragraph text is compared.
    converted.remove(QChar(0xFEFF));
    converted.remove(QLatin1Char('\r'));
    QStringList expected = expectedRtfText(false);
    // With no header the article line is entry 3. Its amount is printed here, but the shared list
    // leaves it out.
    expected[3] += " 20,00";
    EXPECT_EQ(simplifiedParagraphs(converted), expected);

    // The program's own editor reads the same text.
    QTextDocument document;
    readRtf(rtfOf(f.source, QuotationPrintOptions()).toLatin1(), document);
    EXPECT_EQ(simplifiedParagraphs(document.toPlainText()), expected);
}

namespace {

struct PrintRun {
    RecordingPrintDevice device;
    QStringList markup;
    void run(const QuotationOutputSource& source, const QuotationPrintOptions& options)
    {
        // Markup state carries over between runs, so each run starts from a fresh FormatterState.
        formatterState() = FormatterState();
        printQuotation(source, options, device, [this](const QString& m) {
            markup << m;
            FormatPrint(device, m);
        });
        // printQuotation ends no job itself, so the run ends it here, and the tests expect exactly
        // one ended job.
        device.endDoc();
    }
    // The right edge the text must stay inside (printable coordinates, twips).
    double rightEdge(int rightMm) const
    {
        const PageGeometry g = RecordingPrintDevice::a4(240);
        // Item positions are measured from the printable area, so the edge is the paper width less
        // that area's left offset and the right margin.
        return g.paper.width() - g.printable.left() - rightMm * kTwipsPerMm;
    }
};

} // namespace

TEST(QuotationOutput, PrintedPagesFollowTheMarginsAndTheOptions)
{
    Fixture f;
    QuotationPrintOptions options;
    options.firstPageTopMargin = QStringLiteral("40");
    options.topMargin = QStringLiteral("15");
    options.leftMargin = QStringLiteral("25");
    options.rightMargin = QStringLiteral("30");
    f.source.lines[0] = QStringLiteral("Een lange tekstregel die over de hele breedte van het papier loopt en dan "
                                       "netjes binnen de marges moet worden afgebroken, op drie regels na.");
    f.source.lines[2] = QStringLiteral("1\t0000002\t5,00\tEen omschrijving die zo lang is dat zij in het vak naast "
                                       "het bedrag over meer dan een regel moet worden verdeeld");
    PrintRun run;
    run.run(f.source, options);
    // The first page moves down by the first-page top margin of 40 rather than by the top margin
    // of 15.
    EXPECT_EQ(run.markup.mid(0, 2), (QStringList{"{Tof}{MoveD:40}{fname:Arial}{fatoff}", "{fatoff}{pica}"}));
    EXPECT_TRUE(run.markup[2].startsWith("{Cr}{MoveR:25}{Memo:"));
    const int article = int(run.markup.indexOf("{Cr}{MoveR:25}2"));
    ASSERT_GT(article, 0);
    EXPECT_TRUE(run.markup[article + 1].startsWith("{MoveR:"));
    EXPECT_EQ(run.markup[article + 2], "0000001");
    // The description goes into a Memo box, so a long one wraps inside its column.
    EXPECT_TRUE(run.markup[article + 4].startsWith("{Memo:") && run.markup[article + 4].endsWith(",3,Kraan}"));
    EXPECT_TRUE(run.markup[article + 5].endsWith("20,00{RestoreY}"));

    // The page break starts page 2 at the top margin; page 1 began at the first-page one.
    ASSERT_EQ(run.device.pageCount(), 2);
    const QList<PrintPage>& pages = run.device.pages();
    EXPECT_NEAR(pages[0].items.first().pos.y(), 40 * kTwipsPerMm, 1);
    RecordingPrintDevice body; // 10-point Arial
    // The empty line after the break is one line of space.
    EXPECT_NEAR(pages[1].items.first().pos.y(), 15 * kTwipsPerMm + body.lineHeightTwips(), 1);
    EXPECT_EQ(pages[1].items.first().text, "3");
    // Every text stays between the left and right margins.
    for (const PrintItem& item : run.device.items(PrintItem::Kind::Text)) {
        RecordingPrintDevice measure;
        measure.setFont(item.font);
        // Each item is measured in its own font, so bold or italic runs are checked at their real
        // width.
        const double width = measure.textWidthTwips(item.text);
        EXPECT_GE(item.pos.x(), 25 * kTwipsPerMm - 1) << item.text.toStdString();
        EXPECT_LE(item.pos.x() + width, run.rightEdge(30) + 1) << item.text.toStdString();
    }
    // The long text line wrapped onto the three lines of its box.
    EXPECT_NEAR(pages[0].items[1].pos.x(), pages[0].items[0].pos.x(), 1);
    EXPECT_GT(pages[0].items[1].pos.y(), pages[0].items[0].pos.y());
    // The article line comes after the wrapped lines, so its quantity is the third or fourth item.
    EXPECT_TRUE(pages[0].items[2].text == "2" || pages[0].items[3].text == "2");
}

TEST(QuotationOutput, PrintedColumnsFollowTheOptions)
{
    Fixture f;
    QuotationPrintOptions options;
    options.printValues = false;
    options.printCodes = false;
    options.printOfferte = true;
    options.printHeader = true;
    PrintRun run;
    run.run(f.source, options);
    // With no margins set, the default of 20 shows up in both MoveD and MoveR.
    EXPECT_EQ(run.markup[0], "{Tof}{MoveD:20}{fname:Arial}{fatoff}");
    EXPECT_EQ(run.markup[1], "{Cr}{MoveR:20}{widon}Offerte:{widoff}{crlf}");
    EXPECT_EQ(run.markup[4], "{Cr}{MoveR:20}{itaon}Referentie: {itaoff}{faton}offerte van 09-12-2026{fatoff}{crlf}");
    const QStringList texts = run.device.texts();
    EXPECT_FALSE(texts.contains("0000001"));  // article numbers left out ...
    EXPECT_TRUE(texts.contains("Subtot:"));   // ... but calculation labels stay
    EXPECT_FALSE(texts.join(' ').contains("20,00"));
    EXPECT_TRUE(texts.join(' ').contains("25,00")); // the subtotal keeps its amount
    EXPECT_TRUE(texts.contains("Luxe kraan"));
    // Unlike the tab export, the print leaves a blank quotation text empty instead of falling back
    // to the catalog name.
    EXPECT_FALSE(texts.join(' ').contains("Sifon")); // blank quotation text prints empty
    EXPECT_TRUE(texts.join(' ').contains("Onbekend artikel"));

    // Margins of 0 stay at the edge instead of jumping to the far side.
    options.leftMargin = options.topMargin = options.firstPageTopMargin = QStringLiteral("0");
    PrintRun zero;
    zero.run(f.source, options);
    for (const QString& m : zero.markup)
        EXPECT_FALSE(m.contains("{MoveR:0}") || m.contains("{MoveD:0}")) << m.toStdString();
    // A margin of 0 writes no Move at all, so the first text lies within 10 twips of the printable
    // edge.
    EXPECT_LT(zero.device.items(PrintItem::Kind::Text).first().pos.x(), 10);
}

TEST(QuotationOutput, MarginsFromTheSettingsFileEnterTheMarkupAsNumbers)
{
    // The PDF and e-mail paths take the margins from the settings file, not through the
    // options dialog that checks what is typed.
    test::TestDir dir;
    ASSERT_TRUE(test::writeFile(settingsFileName(), "[PrintSettings]\r\nLeftMargin=20}{eod}{\r\n"
                                                    "FirstPageTopMargin=12.7\r\nTopMargin= 15 \r\n"
                                                    "RightMargin=x\r\nBotMargin=-5}{FF}\r\n"));
    // load() keeps each setting as written, so the junk after the number is still there when the
    // margins are converted.
    const QuotationPrintOptions options = QuotationPrintOptions::load();
    ASSERT_EQ(options.leftMargin, "20}{eod}{");
    Fixture f;
    PrintRun run;
    run.run(f.source, options);
    // Only the leading digits count as the margin: "12.7" gives 12, " 15 " gives 15 and
    // "20}{eod}{" gives 20. The rest of the text never reaches the markup.
    EXPECT_EQ(run.markup[0], "{Tof}{MoveD:12}{fname:Arial}{fatoff}");
    EXPECT_TRUE(run.markup[2].startsWith("{Cr}{MoveR:20}{Memo:")) << run.markup[2].toStdString();
    EXPECT_TRUE(run.markup.contains("{Tof}{MoveD:15}")); // the page after the page break
    for (const QString& m : run.markup)
        EXPECT_FALSE(m.contains("eod", Qt::CaseInsensitive) || m.contains("{FF}")) << m.toStdString();
    // One job holding every line: the setting ended nothing early.
    EXPECT_EQ(run.device.jobsEnded(), 1);
    EXPECT_EQ(run.device.pageCount(), 2);
    EXPECT_TRUE(run.device.texts().contains("Onbekend artikel"));
}

TEST(QuotationOutput, LongQuotationsRunOntoNewPagesAtTheBottomMargin)
{
    Fixture f;
    f.source.lines.clear();
    for (int i = 0; i < 150; ++i)
        f.source.lines << QStringLiteral("1\t0000001\t10,00\tRegel %1").arg(i);
    QuotationPrintOptions options;
    options.botMargin = QStringLiteral("30");
    PrintRun run;
    run.run(f.source, options);
    ASSERT_GE(run.device.pageCount(), 3);
    // The lowest allowed position is the paper height less 240 and the 30 mm bottom margin. Each
    // of the three or more pages must start at the 20 mm default top margin and stay above it.
    const double bottom = RecordingPrintDevice::a4(240).paper.height() - 240 - 30 * kTwipsPerMm;
    for (const PrintPage& page : run.device.pages()) {
        EXPECT_NEAR(page.items.first().pos.y(), 20 * kTwipsPerMm, 1);
        for (const PrintItem& item : page.items)
            EXPECT_LT(item.pos.y(), bottom);
    }
}

TEST(QuotationOutput, TypedBracesPrintLiterallyAndAnEmptyDescriptionKeepsItsLine)
{
    Fixture f;
    QuotationPrintOptions options;
    options.printHeader = true;
    f.source.reference = QStringLiteral("Project {ff} Noord");
    f.source.date = QStringLiteral("{eod}");
    f.source.lines = {QStringLiteral("Tekst } met {crlf} en \\ erin"),
                      QStringLiteral("2\t{ff}\t20,00\tKraan {eod} rest"),
                      QStringLiteral("1\t0000002\t5,00\t"),
                      QStringLiteral("1\t0000003\t7,00\tNa de lege"),
                      QStringLiteral("{\tSubtot:\t32,00\t }")};
    PrintRun run;
    // The reference, the date, a free text line, an article number field, a description and a line
    // wrapped in braces all carry markup-like text. One page and one job show that none of it
    // acted as a code.
    run.run(f.source, options);
    EXPECT_EQ(run.device.pageCount(), 1);
    EXPECT_EQ(run.device.jobsEnded(), 1); // only the end of the run
    const QStringList texts = run.device.texts();
    for (const char* typed : {"Project {ff} Noord", "{eod}", "Tekst } met {crlf} en \\ erin", "{ff}",
                              "Kraan {eod} rest", "{"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(typed))) << typed << "\n" << texts.join('|').toStdString();

    // The line after the one without description starts a line lower, not on top of it.
    const QList<PrintItem> items = run.device.items(PrintItem::Kind::Text);
    // Returns the height of the first item with this text, or -1 after recording a failure.
    const auto yOf = [&](const QString& text) {
        for (const PrintItem& i : items)
            if (i.text == text)
                return i.pos.y();
        ADD_FAILURE() << text.toStdString();
        return -1.0;
    };
    const double empty = yOf(QStringLiteral("0000002"));
    const double next = yOf(QStringLiteral("0000003"));
    RecordingPrintDevice body; // 10-point Arial
    // The line without a description still takes one line of height, so the next article is
    // exactly one body line lower.
    EXPECT_NEAR(next - empty, body.lineHeightTwips(), 1);
}
