// The order printout: the markup handed to the formatter, and what reaches the page.
#include "documents/orderprint.h"

#include "catalogdb/scanfile.h"
#include "printing/recordingprintdevice.h"

#include <gtest/gtest.h>

using namespace vandrel;

namespace {

// Two articles come from the catalog and one, 4242, is unknown to lookup. The address holds a
// CRLF, so the memo prints it as two page texts. pickUp switches the "Ja"/"Nee" field and whether
// the address is printed at all.
OrderFileContent sampleOrder(bool pickUp)
{
    OrderFileContent o;
    o.reference = "order van 09-12-2026";
    o.deliveryDate = "10-12-2026";
    o.address = "Dorpsstraat 1\r\n1234 AB Ergens";
    o.pickUp = pickUp;
    o.lines << OrderFileLine{2, 1001, "Knie 22 mm", Currency::fromCents(750), Currency::fromCents(510)}
            << OrderFileLine{1, 1003, "Kraan", Currency::fromCents(1999), Currency::fromCents(1500)}
            << OrderFileLine{10, 4242, "Niet in de catalogus", Currency::fromCents(1000), Currency::fromCents(800)};
    return o;
}

// Only 1001 and 1003 are found. Their fifth field, 1 or 3, comes back as the "1 week" or "3 weken"
// delivery time.
std::optional<CatalogArticle> lookup(qint32 number)
{
    if (number == 1001)
        return CatalogArticle{"Knie", {}, {}, 1, 1, {}};
    if (number == 1003)
        return CatalogArticle{"Kraan", {}, {}, 1, 3, {}};
    return std::nullopt;
}

// Records what a long printout tells the progress window.
class RecordingMeter final : public ProgressMeter {
public:
    void open(const QString&, const QString&) override {}
    void setLabel(const QString&) override {}
    void setPercent(int p) override { percents << p; }
    void refresh() override { ++refreshes; }
    // Saves how many jobs the device had ended at this moment, so a test can see the meter closes
    // before the job goes out. It stays -1 when no device is attached.
    void close() override { jobsEndedAtClose = device ? device->jobsEnded() : -1; }
    const RecordingPrintDevice* device = nullptr;
    QList<int> percents;
    int refreshes = 0;
    int jobsEndedAtClose = -1;
};

} // namespace

// The same order is printed once without a meter, which gives the markup and page text the metered
// run must match.
TEST(OrderPrint, ALongOrderMovesTheMeterAndPrintsTheSame)
{
    OrderFileContent order = sampleOrder(false);
    // The 117 extra lines bring the order to 120. i % 10 == 0 gives quantity 0 for i = 0, 10, …,
    // 110, which is 12 lines.
    for (int i = 0; i < 117; ++i) // 120 lines; every tenth without a quantity
        order.lines << OrderFileLine{i % 10 == 0 ? 0 : i, 1001, "Knie 22 mm", Currency::fromCents(750),
                                     Currency::fromCents(510)};
    RecordingPrintDevice quiet;
    const QStringList expected = printOrder(quiet, order, lookup);
    RecordingMeter meter;
    RecordingPrintDevice device;
    meter.device = &device;
    EXPECT_EQ(printOrder(device, order, lookup, &meter), expected);
    EXPECT_EQ(device.texts(), quiet.texts());
    EXPECT_EQ(device.jobsEnded(), 1);
    EXPECT_EQ(meter.jobsEndedAtClose, 0); // closed before the job went out
    // 120 lines do not fit one page; none is lost.
    EXPECT_GE(device.pageCount(), 2);
    // The sample adds one line for article 1001 and the loop 117 − 12 = 105 with a quantity,
    // giving 106. Lines without a quantity print no article number.
    EXPECT_EQ(device.texts().count("0001001"), 106);
    // After lines 25, 50, 75 and 100, and at the end.
    EXPECT_EQ(meter.percents, (QList<int>{20, 41, 62, 83, 100}));
    EXPECT_EQ(meter.refreshes, 5);

    RecordingMeter empty;
    // Even an order with no lines reports 100 once, so the meter always ends full.
    printOrder(device, OrderFileContent(), lookup, &empty);
    EXPECT_EQ(empty.percents, QList<int>{100});
}

TEST(OrderPrint, MarkupOfAnOrderDelivered)
{
    RecordingPrintDevice device;
    const QStringList m = printOrder(device, sampleOrder(false), lookup);
    ASSERT_GE(m.size(), 20);
    EXPECT_EQ(m[0], "{fname:Arial}{fatoff}");
    EXPECT_EQ(m[1], "{ftab:5}{widon}Vandrel bestelling:{widoff}{crlf}");
    EXPECT_EQ(m[4], "{ftab:5}{itaon}Referentie: {itaoff}{faton}order van 09-12-2026{fatoff}{crlf}");
    EXPECT_EQ(m[5], "{ftab:5}{itaon}Leverdatum: {itaoff}{faton}10-12-2026{fatoff}");
    EXPECT_EQ(m[6], "{itaon} Goederen afhalen: {itaoff}{faton}Nee{fatoff}{crlf}");
    EXPECT_EQ(m[7], "{ftab:5}{itaon}Leveradres: {itaoff}{faton}{memo:50,2,Dorpsstraat 1\r\n1234 AB Ergens}{fatoff}{crlf}{crlf}");
    EXPECT_TRUE(m.contains("{fatoff}{itaon}   Levertijd ca. 1 week{itaoff}"));
    EXPECT_TRUE(m.contains("{fatoff}{itaon}   Levertijd ca. 3 weken{itaoff}"));
    // The article outside the catalog gets no availability step: its description is
    // followed directly by the amounts.
    const int unknown = int(m.indexOf("{cndon}Niet in de catalogus"));
    ASSERT_GT(unknown, 0);
    EXPECT_EQ(m[unknown + 1], "{cndoff}{pica}{faton}{ftab:63}");
    EXPECT_TRUE(m[unknown - 1].startsWith("{ftab:5}"));
    // Article number 4242 is padded to seven digits before the description column.
    EXPECT_TRUE(m[unknown - 1].endsWith("{ftab:9}0004242{ftab:15}"));
    // Totals: 7,50 + 19,99 + 10,00 and 5,10 + 15,00 + 8,00, padded to seven digits.
    EXPECT_TRUE(m[m.size() - 3].startsWith("{ftab:63}"));
    EXPECT_TRUE(m[m.size() - 3].trimmed().endsWith("37,49"));
    EXPECT_TRUE(m[m.size() - 2].contains("28,10{crlf}"));
    EXPECT_EQ(m.last(), "{ftab:5}{itaon}prijzen zijn in Euro.{itaoff}{crlf}");

    EXPECT_EQ(device.jobsEnded(), 1);
    const QStringList texts = device.texts();
    EXPECT_TRUE(texts.contains("Vandrel bestelling:"));
    EXPECT_TRUE(texts.contains("Dorpsstraat 1"));
    EXPECT_TRUE(texts.contains("0001003"));
}

TEST(OrderPrint, PickUpAndEmptyOrders)
{
    RecordingPrintDevice device;
    const QStringList m = printOrder(device, sampleOrder(true), lookup);
    // A pick-up order prints "Ja" and leaves out the delivery address line entirely.
    EXPECT_EQ(m[6], "{itaon} Goederen afhalen: {itaoff}{faton}Ja{fatoff}{crlf}");
    for (const QString& s : m)
        EXPECT_FALSE(s.contains("Leveradres")) << s.toStdString();

    OrderFileContent empty;
    const QStringList e = printOrder(device, empty, lookup);
    EXPECT_FALSE(e.join("").contains("{cndon}"));
    // With no lines, both totals still print as 0,00.
    EXPECT_TRUE(e[e.size() - 3].endsWith("0,00"));
    EXPECT_TRUE(e[e.size() - 2].endsWith("0,00{crlf}"));
    // The device is shared by both printouts, and each one ends its own job.
    EXPECT_EQ(device.jobsEnded(), 2);
}

TEST(OrderPrint, AvailabilityTexts)
{
    // One week takes the singular and any higher count the plural. Zero, a negative count or no
    // value gives the in-stock text.
    EXPECT_EQ(availabilityText(3), "   Levertijd ca. 3 weken");
    EXPECT_EQ(availabilityText(1), "   Levertijd ca. 1 week");
    EXPECT_EQ(availabilityText(0), "   Standaard voorradig");
    EXPECT_EQ(availabilityText(-2), "   Standaard voorradig");
    EXPECT_EQ(availabilityText(std::nullopt), "   Standaard voorradig");
}

TEST(OrderPrint, TypedBracesAndBackslashesPrintLiterally)
{
    OrderFileContent order = sampleOrder(false);
    order.reference = "Project {ff} Noord";
    order.deliveryDate = "z.s.m. }";
    order.address = "Straat {1}\r\n{eod} \\ Ergens";
    order.lines[0].description = "Kraan {eod} rest";
    order.lines[1].description = "{";
    RecordingPrintDevice device;
    printOrder(device, order, lookup);
    // Typed text that looks like markup codes must reach the page as plain text. One page and one
    // job show that none of it acted as a code.
    EXPECT_EQ(device.pageCount(), 1);
    EXPECT_EQ(device.jobsEnded(), 1); // one job, ended by the printout itself
    const QStringList texts = device.texts();
    for (const char* typed : {"Project {ff} Noord", "z.s.m. }", "Straat {1}", "{eod} \\ Ergens", "Kraan {eod} rest", "{"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(typed))) << typed << "\n" << texts.join('|').toStdString();
    // The article lines still follow one another below the header.
    EXPECT_TRUE(texts.contains("0001003"));
}
