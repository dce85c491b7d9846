#include "app/core/quickpak.h"
#include "app/core/soundsave.h"
#include "documents/documentdate.h"
#include "documents/documentfile.h"
#include "documents/quotationfile.h"
#include "documents/quotationline.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vandrel;

TEST(QuotationFile, SavesAndLoadsBackByteForByte)
{
    QuotationFileContent content;
    content.reference = QStringLiteral("offerte van 09-12-2026");
    content.date = QStringLiteral("9-12-2026");
    content.lines = {QStringLiteral("2\t0000001\t20,00\tKraan \xE9\xE9n"), // é
                     quotation::pageBreakLine(), quotation::subtotalLine(), QString(),
                     QStringLiteral("Slotregel"), QString()};
    const QByteArray bytes = quotationfile::encode(content);
    QByteArray expected = "offerte van 09-12-2026\r\n9-12-2026\r\n2\t0000001\t20,00\tKraan \xE9\xE9n\r\n";
    expected += QByteArray(80, char(151)) + "\r\n";
    expected += "\tSubtot:\t0\t \r\n\r\nSlotregel\r\n\r\n\r\x1a";
    EXPECT_EQ(bytes, expected);

    const QuotationFileContent back = quotationfile::decode(bytes);
    EXPECT_EQ(back.reference, content.reference);
    EXPECT_EQ(back.date, content.date);
    EXPECT_EQ(back.lines, content.lines); // the last empty line stays, the marker's CR adds none
    EXPECT_EQ(quotationfile::encode(back), bytes);
}

TEST(QuotationFile, ReadsLinesAsTheLineReaderDoes)
{
    const QByteArray longLine(600, 'x');
    const QByteArray longHeader(200, 'r');
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"ref\r\ndatum\r\n" + longLine + "\r\nna\r\n\r\x1a", {QString(512, QLatin1Char('x')), "na"}},
        {"ref\ndatum\neen\ntwee", {"een", "twee"}},                     // lone LF, no marker
        {"ref\r\ndatum\r\neen\r\n\x1avergeten\r\n", {"een"}},          // Ctrl-Z ends the file
        {"ref\r\ndatum\r\na\rb\r\n\r", {"a\rb"}},                      // lone CR kept; CR at end
        {"ref\r\ndatum\r\n\r\n\r\n\r\x1a", {"", ""}},
        {"ref\r\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const QuotationFileContent back = quotationfile::decode(c.bytes);
        EXPECT_EQ(back.lines, c.lines) << c.bytes.left(40).toStdString();
    }
    const QuotationFileContent header = quotationfile::decode(longHeader + "\r\n" + longHeader + "\r\n");
    EXPECT_EQ(header.reference.size(), 128);
    EXPECT_EQ(header.date.size(), 128);
}

TEST(QuotationFile, TheTabExportReplacesTheFileOrSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("offerte.tab"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("een langere oude inhoud die weg moet\r\n");
    }
    EXPECT_EQ(quotationfile::writeTabFile(path, "2\tKnie\r\n"), 0);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "2\tKnie\r\n");

    // A folder that does not exist: the error number of the file layer, not 0.
    EXPECT_NE(quotationfile::writeTabFile(dir.filePath(QStringLiteral("geen/offerte.tab")), "x"), 0);

    // A full disk: the error, and the previous export as it was.
    {
        const soundsave::ScopedDiskFull disk(3);
        EXPECT_EQ(quotationfile::writeTabFile(path, "1\tBuis\r\n"), quickpak::fileerror::DiskFull);
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "2\tKnie\r\n");
}

TEST(QuotationFile, AQuotationIsHeldWhileShownAndLetGoAfterASave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("klant.vdo"));
    QuotationFileContent content = quotationfile::newQuotation(QDate(2026, 12, 9));
    EXPECT_EQ(content.reference, "offerte van 09-12-2026");
    EXPECT_EQ(content.date, documentDateText(QDate(2026, 12, 9)));
    content.lines = {QStringLiteral("2\t0000001\t20,00\tKraan"), QString()};

    DocumentFile file;
    int error = 0;
    ASSERT_TRUE(quotationfile::save(file, path, content, error)) << error;
    EXPECT_FALSE(file.isHeld()); // a saved quotation is not held

    QuotationFileContent back;
    ASSERT_TRUE(quotationfile::load(file, path, back, error)) << error;
    EXPECT_TRUE(file.isHeld()); // the window holds what it shows
    EXPECT_EQ(back.reference, content.reference);
    EXPECT_EQ(back.date, content.date);
    EXPECT_EQ(back.lines, content.lines);
    // Saving over the held file itself works: the hold is let go first.
    back.lines << QStringLiteral("Slotregel");
    ASSERT_TRUE(quotationfile::save(file, path, back, error)) << error;
    QuotationFileContent again;
    DocumentFile other;
    ASSERT_TRUE(quotationfile::load(other, path, again, error));
    EXPECT_EQ(again.lines, back.lines);

    // A missing file: an error number, nothing held, the content untouched.
    QuotationFileContent untouched;
    untouched.reference = QStringLiteral("blijft");
    DocumentFile missing;
    error = 0;
    EXPECT_FALSE(quotationfile::load(missing, dir.filePath(QStringLiteral("weg.vdo")), untouched, error));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(missing.isHeld());
    EXPECT_EQ(untouched.reference, "blijft");
    // A save into a folder that does not exist fails and says why.
    error = 0;
    EXPECT_FALSE(quotationfile::save(missing, dir.filePath(QStringLiteral("geen/klant.vdo")), content, error));
    EXPECT_NE(error, 0);
}
