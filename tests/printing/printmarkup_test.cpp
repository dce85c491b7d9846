/*
 * Checks how PrintMarkup parses print markup. It reads leading numbers and rounds them half to
 * even, maps single brace commands to Op tokens with their number, whole and text arguments, and
 * splits markup into tokens whose source pieces rebuild the input exactly. It also escapes literal
 * text so it parses back whole, and splits memo arguments into width, unit, line count and text.
 * Every test is table-driven and streams the input into its failure message.
 */
#include "printing/printmarkup.h"

#include <gtest/gtest.h>

#include <climits>

namespace vandrel {
namespace {

using Op = PrintMarkup::Op;

TEST(PrintMarkupTest, NumbersReadAsALeadingNumberAndRoundHalvesToEven)
{
    const struct {
        const char* text;
        double value;
    } numbers[] = {{" 12.5x", 12.5}, {"-3", -3},  {"+7", 7},   {"1.2.3", 1.2},
                   {"abc", 0},       {"", 0},     {"  .5", .5}, {"- 5", 0},
                   {"8,5", 8},       {"5mm", 5}};
    // Reading stops at the first character that can't continue the number: "1.2.3" stops at the
    // second dot and gives 1.2, "8,5" stops at the comma and gives 8, and "5mm" gives 5. A sign
    // cut off from its digits, as in "- 5", gives 0, as does empty or non-numeric text.
    for (const auto& n : numbers)
        EXPECT_DOUBLE_EQ(PrintMarkup::leadingNumber(QString::fromLatin1(n.text)), n.value) << n.text;

    const struct {
        double value;
        int rounded;
    } roundings[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.51, 3}, {0.5, 0}, {1.5, 2},
                     {1e20, INT_MAX}, {-1e20, INT_MIN}};
    // An exact half goes to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2), and
    // anything past a half rounds away. Values beyond int's range clamp to INT_MAX or INT_MIN.
    for (const auto& r : roundings)
        EXPECT_EQ(PrintMarkup::roundHalfEven(r.value), r.rounded) << r.value;

    // moveDistance drops the fraction: 12.9 gives 12, where roundHalfEven would give 13. A comma
    // ends the number, so "12,9" also gives 12.
    EXPECT_EQ(PrintMarkup::moveDistance(u"12.9"), 12);
    EXPECT_EQ(PrintMarkup::moveDistance(u"12,9"), 12);
    EXPECT_EQ(PrintMarkup::moveDistance(u"-5"), -5);
    EXPECT_EQ(PrintMarkup::moveDistance(u"x"), 0);
}

TEST(PrintMarkupTest, CommandsMatchWithoutRegardToCaseAndExactRowsComeFirst)
{
    // In these rows only FontSize fills number; integer arguments land in whole, rounded half to
    // even, as {tab:2.5} giving 2 and {tab:3.5} giving 4 show, and fields an op doesn't use stay
    // 0.
    const struct {
        const char* command;
        Op op;
        double number;
        int whole;
    } cases[] = {
        {"{FatOn}", Op::BoldOn, 0, 0},          {"{BOLDOFF}", Op::BoldOff, 0, 0},
        {"{RestoreY}", Op::RestoreY, 0, 0},     {"{FTab:5}", Op::FixedTab, 0, 5},
        {"{MoveR:3}", Op::MoveRight, 0, 3},     {"{moveu:-5}", Op::MoveUp, 0, -5},
        {"{movex:5}", Op::Ignored, 0, 0},       {"{move}", Op::Ignored, 0, 0},
        {"{fsize:18}", Op::WideOn, 0, 0},       {"{fsize:18.0}", Op::FontSize, 18, 0},
        {"{FSize:8.5}", Op::FontSize, 8.5, 0},  {"{elite}", Op::FontSize, 12, 0},
        {"{pica}", Op::FontSize, 10, 0},        {"{cndon}", Op::FontSize, 7, 0},
        {"{cndoff}", Op::FontSize, 12, 0},      {"{wideoff}", Op::WideOff, 0, 0},
        {"{tab:2.5}", Op::Tab, 0, 2},           {"{tab:3.5}", Op::Tab, 0, 4},
        {"{lwidth:250}", Op::LineWidth, 0, 250}, {"{hline:0}", Op::HLine, 0, 0},
        {"{VLine:12.5}", Op::VLine, 0, 12},     {"{header:Blad 1}", Op::Ignored, 0, 0},
        {"{xyz}", Op::Ignored, 0, 0},           {"{}", Op::Ignored, 0, 0},
        {"{Datum,T}", Op::DateLong, 0, 0},      {"{datum,n}", Op::DateShort, 0, 0},
        {"{EOF}", Op::EndOfDocument, 0, 0},     {"{formfeed}", Op::FormFeed, 0, 0},
        {"{tof}", Op::TopOfPage, 0, 0},         {"{lf}", Op::LineFeed, 0, 0},
    };
    // Exact rows win over general forms: {fsize:18} matches its own row and becomes WideOn, while
    // {fsize:18.0} falls to the general fsize form and gives FontSize 18. An unknown suffix such
    // as {movex:5}, or a bare {move}, is Ignored rather than matched to MoveRight.
    for (const auto& c : cases) {
        const PrintMarkup::Token t = PrintMarkup::command(QString::fromLatin1(c.command));
        EXPECT_EQ(t.op, c.op) << c.command;
        EXPECT_DOUBLE_EQ(t.number, c.number) << c.command;
        EXPECT_EQ(t.whole, c.whole) << c.command;
    }
    // A text argument goes to Token::text with its inner space and case kept.
    EXPECT_EQ(PrintMarkup::command(QStringLiteral("{fname:Courier New}")).text,
              QStringLiteral("Courier New"));
}

TEST(PrintMarkupTest, OnlyAnOpeningBraceStartsACommandAndAnUnclosedOnePrintsAsText)
{
    // The first "}" closes a command, so "{{faton}}" is the ignored command "{{faton}" followed by
    // the text "}". A brace left open runs to the end as text, and in "C:\dir\{" the "\d" is no
    // escape and keeps its backslash.
    const struct {
        const char* markup;
        QList<Op> ops;
        QStringList texts; // of the text pieces
    } cases[] = {
        {"a}b", {Op::Text}, {"a}b"}},
        {"{xyz}text", {Op::Ignored, Op::Text}, {"text"}},
        {"ab{fsize:8", {Op::Text}, {"ab{fsize:8"}},
        {"x{faton}y{", {Op::Text, Op::BoldOn, Op::Text}, {"x", "y{"}},
        {"{{faton}}", {Op::Ignored, Op::Text}, {"}"}},
        {"", {}, {}},
        // Escapes: a brace or backslash after a backslash is text.
        {R"(a\{ff\}b)", {Op::Text}, {"a{ff}b"}},
        {R"(\\{faton}x)", {Op::Text, Op::BoldOn, Op::Text}, {"\\", "x"}},
        {R"(C:\dir\{)", {Op::Text}, {R"(C:\dir{)"}},
        {R"({memo:5,1,a\}b}c)", {Op::Memo, Op::Text}, {"c"}},
    };
    // However the markup splits, the tokens' source pieces joined together must give it back
    // unchanged, ignored commands and escapes included.
    for (const auto& c : cases) {
        const QString markup = QString::fromLatin1(c.markup);
        QList<Op> ops;
        QStringList texts;
        QString rebuilt;
        for (const PrintMarkup::Token& t : PrintMarkup::parse(markup)) {
            ops << t.op;
            if (t.op == Op::Text)
                texts << t.text;
            rebuilt += t.source;
        }
        EXPECT_EQ(ops, c.ops) << c.markup;
        EXPECT_EQ(texts, c.texts) << c.markup;
        EXPECT_EQ(rebuilt, markup);
    }
}

TEST(PrintMarkupTest, LiteralTextComesBackWholeAsOneTextPieceOrAsATextBoxText)
{
    // The texts hold braces, a lone backslash, escapes already present and a whole command;
    // literal() must escape each so that none of it acts as markup.
    for (const QString& text : {QStringLiteral("Project {ff} Noord"), QStringLiteral("}{"), QStringLiteral("\\"),
                                QStringLiteral("a\\}b\\\\{c"), QStringLiteral("{memo:1,1,x}")}) {
        // Escaped and parsed, the text must come back as exactly one Text token, and unescape must
        // undo literal() on its own.
        const QList<PrintMarkup::Token> piece = PrintMarkup::parse(PrintMarkup::literal(text));
        ASSERT_EQ(piece.size(), 1) << text.toStdString();
        EXPECT_EQ(piece[0].op, Op::Text);
        EXPECT_EQ(piece[0].text, text);
        EXPECT_EQ(PrintMarkup::unescape(PrintMarkup::literal(text)), text);

        // Inside a memo command, an escaped closing brace must not end the command early, and the
        // text must come back as memo.text.
        const QList<PrintMarkup::Token> box =
            PrintMarkup::parse(QStringLiteral("{memo:9,2,") + PrintMarkup::literal(text) + QStringLiteral("}"));
        ASSERT_EQ(box.size(), 1) << text.toStdString();
        EXPECT_EQ(box[0].op, Op::Memo);
        EXPECT_EQ(box[0].memo.text, text);
    }
}

TEST(PrintMarkupTest, MemoArgumentsWithUnitsLinesAndText)
{
    using Unit = PrintMarkup::MemoUnit;
    // Units match in any case and around spaces ("20 Mm "), and both numbers round half to even
    // ("2.5,1.5" gives 2 and 2). Two fields, as in "12,3", give 0 lines, the same as one field or
    // none.
    const struct {
        const char* argument;
        PrintMarkup::Memo memo;
    } cases[] = {
        {"60mm,3,hallo, wereld", {60, Unit::Millimetres, 3, "hallo, wereld"}},
        {"4000TW,2,x", {4000, Unit::Twips, 2, "x"}},
        {"20 Mm ,1,", {20, Unit::Millimetres, 1, ""}},
        {"2.5,1.5,t", {2, Unit::Characters, 2, "t"}},
        {"12,3", {12, Unit::Characters, 0, ""}},
        {"12", {12, Unit::Characters, 0, ""}},
        {"", {0, Unit::Characters, 0, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintMarkup::parseMemo(QString::fromLatin1(c.argument)), c.memo) << c.argument;
    // Everything after the second comma is the memo's text, commas included.
    EXPECT_EQ(PrintMarkup::command(QStringLiteral("{Memo:10,2,a,b}")).memo.text, QStringLiteral("a,b"));
}

} // namespace
} // namespace vandrel
