#include "app/core/celltext.h"
#include "app/core/currency.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vandrel;

namespace {
const QLocale dutch(QLocale::Dutch, QLocale::Netherlands);
}

TEST(Currency, ParsesAndFormatsWithTheRegionalDecimalSign)
{
    struct Case {
        const char* text;
        std::int64_t raw;
        const char* formatted;
    } cases[] = {
        {"12,50", 125000, "12,50"},   {"12.5", 125000, "12,50"},   {"-3", -30000, "-3,00"},
        {"1.234,56", 12345600, "1234,56"}, {"0,00005", 0, "0,00"},  {"0,00015", 2, "0,00"},
        {"0,000051", 1, "0,00"},     {"19,99", 199900, "19,99"},
    };
    for (const Case& c : cases) {
        const auto v = Currency::parse(QString::fromUtf8(c.text), dutch);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(v->raw(), c.raw) << c.text;
        EXPECT_EQ(v->toString(dutch), QString::fromUtf8(c.formatted)) << c.text;
    }
    EXPECT_FALSE(Currency::parse(QStringLiteral("abc"), dutch));
    EXPECT_FALSE(Currency::parse(QString(), dutch));
    EXPECT_FALSE(Currency::parse(QStringLiteral("1,2,3"), dutch));
}

TEST(Currency, ShowsTwoDecimalsRoundingHalvesAwayFromZero)
{
    // raw is value x 10000: 1250 is 0.125, half a cent above 0.12.
    const std::pair<std::int64_t, const char*> cases[] = {
        {1250, "0,13"},  {14250, "1,43"}, {150, "0,02"},   {250, "0,03"},  {350, "0,04"},
        {-1250, "-0,13"}, {-250, "-0,03"}, {249, "0,02"},  {149, "0,01"},  {14249, "1,42"},
        {-49, "0,00"},   {0, "0,00"},     {99995, "10,00"}};
    for (const auto& [raw, text] : cases) {
        EXPECT_EQ(Currency::fromRaw(raw).format(2, dutch), QString::fromUtf8(text)) << raw;
        // The shown amount is exactly the printed one.
        EXPECT_EQ(Currency::fromRaw(raw).shown(), *Currency::parse(QString::fromUtf8(text), dutch)) << raw;
    }
    // Carrying stays at four decimals, halves to even, as the currency type computes.
    EXPECT_EQ((Currency::fromRaw(1) / Currency::fromRaw(20000)).raw(), 0);     // 0.00005 -> 0.0000
    EXPECT_EQ((Currency::fromRaw(3) / Currency::fromRaw(20000)).raw(), 2);     // 0.00015 -> 0.0002
    EXPECT_EQ(Currency::parse(QStringLiteral("0,00005"), dutch)->raw(), 0);
}

TEST(Currency, ArithmeticIsExact)
{
    const Currency price = *Currency::parse(QStringLiteral("10,05"), dutch);
    const Currency vat = *Currency::parse(QStringLiteral("1,19"), dutch);
    EXPECT_EQ((price * vat).raw(), 119595); // 11.9595 exactly
    EXPECT_EQ((price * 3).toString(dutch), QStringLiteral("30,15"));
    Currency sum;
    for (int i = 0; i < 10; ++i)
        sum += *Currency::parse(QStringLiteral("0,1"), dutch);
    EXPECT_EQ(sum, Currency::fromRaw(10000));
    EXPECT_EQ((Currency::fromRaw(10000) / Currency::fromRaw(30000)).raw(), 3333);
    EXPECT_EQ((price / Currency()).raw(), 0);
    EXPECT_EQ(Currency::fromDouble(0.1).raw(), 1000);
    EXPECT_EQ(Currency::fromDouble(19.99).raw(), 199900);
}

TEST(Currency, FromDoubleIsTheNearestAmountOfTheShortestDecimalText)
{
    // The definition: the value's text with eight decimals, read as an amount (halves to
    // even). The arithmetic shortcut must give the same amount everywhere, including
    // near halves of the fourth decimal, for negatives and for large values.
    const auto viaText = [](double v) { return Currency::parse(QString::number(v, 'f', 8), QLocale::c())->raw(); };
    std::vector<double> values = {0.1,      19.99,       -19.99,      0.00005,      0.00015,     0.000049999,
                                  0.000050001, -0.00005, 1.00005,     2.00015,      0.03125,     -0.03125,
                                  12.00001,  0.99999,    -0.0,        1e-300,       123456789.12345,
                                  99999999999.99995,     -99999999999.99995,        1e14 + 0.5,  5e10 / 3};
    // Amounts as the catalog holds them, and those divided by three (long decimals).
    for (std::int64_t raw = -200003; raw <= 200003; raw += 7) {
        values.push_back(double(raw) / 10000);
        values.push_back(double(raw) / 30000);
        values.push_back(double(raw) / 10000 + 0.00005);
    }
    for (double v : values)
        EXPECT_EQ(Currency::fromDouble(v).raw(), viaText(v)) << QString::number(v, 'f', 12).toStdString();
}

// One rule wherever a double becomes an amount: its decimal text, rounded once. Stored
// amounts go to four decimals with halves to even; a computed value that is shown goes
// straight to two decimals with halves away from zero (never first to four).
TEST(Currency, ADoubleIsRoundedOnceFromItsDecimalText)
{
    struct Row {
        double value;
        std::int64_t stored; // fromDouble, ten-thousandths
        std::int64_t shown;  // shownFromDouble(2), ten-thousandths
    };
    const Row rows[] = {
        {0.8445 * 1.19, 10050, 10000}, // 1.004955: 1,00 shown, not 1,0050 then 1,01
        {1.00005, 10000, 10000},       {1.00015, 10002, 10000},  {-1.00015, -10002, -10000},
        {0.125, 1250, 1300},           {-0.125, -1250, -1300},   {1.005, 10050, 10100},
        {0.00005, 0, 0},               {2.675, 26750, 26800},    {12.345, 123450, 123500},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Currency::fromDouble(r.value).raw(), r.stored) << r.value;
        EXPECT_EQ(Currency::shownFromDouble(r.value, 2).raw(), r.shown) << r.value;
    }
    EXPECT_EQ(Currency::shownFromDouble(0.8445 * 1.19, 2).toString(QLocale(QLocale::Dutch)), QStringLiteral("1,00"));
}

TEST(Currency, StandardFormatOfThePriceColumnsGroupsThousands)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        double value;
        const char* dutchText;
        const char* englishText;
    } cases[] = {
        {4157.1, "4.157,10", "4,157.10"},
        {999.995, "1.000,00", "1,000.00"}, // rounding carries into a new group
        {-1234567.891, "-1.234.567,89", "-1,234,567.89"},
        {100000, "100.000,00", "100,000.00"},
        {999.99, "999,99", "999.99"},
        {0.005, "0,01", "0.01"},
    };
    for (const auto& c : cases) {
        const Currency amount = Currency::fromDouble(c.value);
        EXPECT_EQ(amount.toStandardString(dutch), QString::fromLatin1(c.dutchText)) << c.value;
        EXPECT_EQ(amount.toStandardString(english), QString::fromLatin1(c.englishText)) << c.value;
        // The byte writer of the exports gives the same text.
        char bytes[Currency::maxFormatted];
        EXPECT_EQ(QByteArray(bytes, amount.formatTo(bytes, 2, ',', '.')), QByteArray(c.dutchText)) << c.value;
        // Grid, printed list and copied text take "Standard" cells from one place; the
        // "0.00" amounts of documents and files stay without grouping.
        EXPECT_EQ(cellText(c.value, QStringLiteral("Standard"), dutch), QString::fromLatin1(c.dutchText));
        EXPECT_FALSE(amount.toString(dutch).contains(QLatin1Char('.')));
    }
}
