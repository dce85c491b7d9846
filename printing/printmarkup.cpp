/*
 * Turns print markup into a list of tokens: runs of text and brace-delimited commands such as
 * "{boldon}" or "{memo:40mm,3,text}". parse walks the markup, where a backslash escapes a brace or
 * backslash, hands each closed "{...}" to command, and keeps the unescaped text between commands
 * as Text tokens. Every token keeps its exact source, so joining the sources gives the markup
 * back. command first looks for a whole match in a table, then tries prefixes whose arguments are
 * read by leadingNumber, roundHalfEven, moveDistance and parseMemo. literal escapes text so that
 * parse returns it as one text token.
 */
#include "printing/printmarkup.h"

#include <cmath>
#include <limits>

namespace vandrel {

// Reads the number at the start of text: spaces, an optional sign, then digits with at most one
// point, stopping at the first other character. "  -12.5cm" gives -12.5, "1.2.3" gives 1.2, and
// text with no digit gives 0.
double PrintMarkup::leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    QString number;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        number += text[i++];
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += c;
            digits = true;
        } else if (c == QLatin1Char('.') && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    // A bare sign or point, such as "-" or ".", has no digit and reads as 0.
    if (!digits)
        return 0;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return 0;
    // A digit string too long for a double becomes infinity; it is clamped to the largest finite
    // double of the same sign.
    if (!std::isfinite(value))
        return value < 0 ? -std::numeric_limits<double>::max()
                         : std::numeric_limits<double>::max();
    return value;
}

// Turns a double into an int with ties to even, so 2.5 gives 2 and 3.5 gives 4. NaN gives 0, and
// values outside the int range saturate at its limits.
int PrintMarkup::roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    // The clamps come before the cast because converting an out-of-range double to int is
    // undefined behaviour.
    if (value <= lo)
        return std::numeric_limits<int>::min();
    if (value >= hi)
        return std::numeric_limits<int>::max();
    // nearbyint follows the default rounding mode: to nearest, ties to even.
    return int(std::nearbyint(value));
}

int PrintMarkup::moveDistance(QStringView argument)
{
    // Every "." is read as "," first, so the number stops at it.
    QString arg = argument.toString();
    arg.replace(QLatin1Char('.'), QLatin1Char(','));
    // So "12.9" becomes "12,9" and reads as 12, and "-2.5" reads as -2: a distance is its whole
    // part and is never rounded.
    const double value = leadingNumber(arg);
    return roundHalfEven(std::trunc(value));
}

// Splits "width,lines,text" at the first two commas; text keeps everything after the second comma,
// commas included. "40mm,3,Hello, world" gives width 40 in millimetres, 3 lines and text "Hello,
// world".
PrintMarkup::Memo PrintMarkup::parseMemo(QStringView argument)
{
    Memo memo;
    const qsizetype first = argument.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : argument.indexOf(QLatin1Char(','), first + 1);
    QStringView widthField = first < 0 ? argument : argument.left(first);
    // With fewer than two commas, lines and text keep their Memo defaults, and anything after a
    // single comma is dropped.
    if (second >= 0) {
        memo.lines = roundHalfEven(leadingNumber(argument.mid(first + 1, second - first - 1)));
        memo.text = argument.mid(second + 1).toString();
    }
    // Trimming before the suffix test lets "40 mm " still end in "mm"; leadingNumber skips the
    // space left after chopping.
    widthField = widthField.trimmed();
    if (widthField.endsWith(QLatin1String("mm"), Qt::CaseInsensitive)) {
        memo.unit = MemoUnit::Millimetres;
        widthField.chop(2);
    } else if (widthField.endsWith(QLatin1String("tw"), Qt::CaseInsensitive)) {
        memo.unit = MemoUnit::Twips;
        widthField.chop(2);
    }
    // Without a suffix the unit stays the Memo default; "12.5mm" rounds to a width of 12.
    memo.width = roundHalfEven(leadingNumber(widthField));
    return memo;
}

namespace {

// One row of the whole-command table. number is copied to Token::number, and only the FontSize
// rows set it.
struct Exact {
    const char* command;
    PrintMarkup::Op op;
    double number;
};

// The commands without argument, matched whole; they come before the prefixes.
const Exact exactCommands[] = {
    {"{storex}", PrintMarkup::Op::StoreX, 0},
    {"{storey}", PrintMarkup::Op::StoreY, 0},
    {"{restorex}", PrintMarkup::Op::RestoreX, 0},
    {"{restorey}", PrintMarkup::Op::RestoreY, 0},
    {"{portrait}", PrintMarkup::Op::Portrait, 0},
    {"{landscape}", PrintMarkup::Op::Landscape, 0},
    {"{elite}", PrintMarkup::Op::FontSize, 12},
    {"{fsize:12}", PrintMarkup::Op::FontSize, 12},
    {"{pica}", PrintMarkup::Op::FontSize, 10},
    {"{fsize:10}", PrintMarkup::Op::FontSize, 10},
    {"{faton}", PrintMarkup::Op::BoldOn, 0},
    {"{boldon}", PrintMarkup::Op::BoldOn, 0},
    {"{empon}", PrintMarkup::Op::BoldOn, 0},
    {"{fatoff}", PrintMarkup::Op::BoldOff, 0},
    {"{boldoff}", PrintMarkup::Op::BoldOff, 0},
    {"{empoff}", PrintMarkup::Op::BoldOff, 0},
    {"{unlon}", PrintMarkup::Op::UnderlineOn, 0},
    {"{unloff}", PrintMarkup::Op::UnderlineOff, 0},
    {"{cndon}", PrintMarkup::Op::FontSize, 7},
    {"{fsize:7}", PrintMarkup::Op::FontSize, 7},
    {"{cndoff}", PrintMarkup::Op::FontSize, 12},
    {"{widon}", PrintMarkup::Op::WideOn, 0},
    {"{wideon}", PrintMarkup::Op::WideOn, 0},
    {"{fsize:18}", PrintMarkup::Op::WideOn, 0},
    {"{widoff}", PrintMarkup::Op::WideOff, 0},
    {"{wideoff}", PrintMarkup::Op::WideOff, 0},
    {"{itaon}", PrintMarkup::Op::ItalicOn, 0},
    {"{itaoff}", PrintMarkup::Op::ItalicOff, 0},
    {"{crlf}", PrintMarkup::Op::CrLf, 0},
    {"{ff}", PrintMarkup::Op::FormFeed, 0},
    {"{formfeed}", PrintMarkup::Op::FormFeed, 0},
    {"{eod}", PrintMarkup::Op::EndOfDocument, 0},
    {"{eof}", PrintMarkup::Op::EndOfDocument, 0},
    {"{tod}", PrintMarkup::Op::TopOfPage, 0},
    {"{tof}", PrintMarkup::Op::TopOfPage, 0},
    {"{cr}", PrintMarkup::Op::CarriageReturn, 0},
    {"{lf}", PrintMarkup::Op::LineFeed, 0},
    {"{datum,t}", PrintMarkup::Op::DateLong, 0},
    {"{datum,n}", PrintMarkup::Op::DateShort, 0},
    {"{tijd}", PrintMarkup::Op::Time, 0},
};

// On a case-insensitive prefix match, sets argument to the text between the prefix and the last
// character, which parse makes the closing brace: "{tab:8}" with "{tab:" gives "8". On no match,
// argument is left as it was.
bool startsWith(const QString& command, const char* prefix, QStringView& argument)
{
    const QLatin1String p(prefix);
    if (!command.startsWith(p, Qt::CaseInsensitive))
        return false;
    // Between the prefix and the closing brace.
    argument = QStringView(command).mid(p.size(), command.size() - p.size() - 1);
    return true;
}

} // namespace

PrintMarkup::Token PrintMarkup::command(const QString& command)
{
    Token token;
    // Ignored and table tokens keep the whole command as text; only FontName replaces it with its
    // argument.
    token.text = command;
    token.source = command;
    // Whole matches win over prefixes, so "{fsize:18}" is WideOn, while "{fsize:14}" falls through
    // to the prefix below.
    for (const Exact& e : exactCommands) {
        if (command.compare(QLatin1String(e.command), Qt::CaseInsensitive) == 0) {
            token.op = e.op;
            token.number = e.number;
            return token;
        }
    }
    QStringView arg;
    if (startsWith(command, "{fsize:", arg)) {
        token.op = Op::FontSize;
        token.number = leadingNumber(arg);
    } else if (startsWith(command, "{fname:", arg)) {
        token.op = Op::FontName;
        token.text = arg.toString();
    } else if (startsWith(command, "{tab:", arg)) {
        token.op = Op::Tab;
        token.whole = roundHalfEven(leadingNumber(arg));
    } else if (startsWith(command, "{ftab:", arg)) {
        token.op = Op::FixedTab;
        token.whole = roundHalfEven(leadingNumber(arg));
    } else if (startsWith(command, "{move", arg)) {
        static const struct {
            const char* prefix;
            Op op;
        } moves[] = {{"{moveu:", Op::MoveUp},
                     {"{moved:", Op::MoveDown},
                     {"{movel:", Op::MoveLeft},
                     {"{mover:", Op::MoveRight}};
        token.op = Op::Ignored;
        for (const auto& m : moves) {
            if (startsWith(command, m.prefix, arg)) {
                token.op = m.op;
                token.whole = moveDistance(arg);
                break;
            }
        }
    } else if (startsWith(command, "{lwidth:", arg)) {
        token.op = Op::LineWidth;
        token.whole = roundHalfEven(leadingNumber(arg));
    } else if (startsWith(command, "{hline:", arg)) {
        token.op = Op::HLine;
        token.whole = roundHalfEven(leadingNumber(arg));
    } else if (startsWith(command, "{vline:", arg)) {
        token.op = Op::VLine;
        token.whole = roundHalfEven(leadingNumber(arg));
    } else if (startsWith(command, "{memo:", arg)) {
        token.op = Op::Memo;
        token.memo = parseMemo(arg);
        // Unescaping comes after the comma split, so escaped braces in the text become plain
        // braces. A comma cannot be escaped, so the first two always split.
        token.memo.text = unescape(token.memo.text);
    } else {
        // "{header:" and every word in braces that matches nothing.
        token.op = Op::Ignored;
    }
    return token;
}

namespace {

bool escapable(QChar c)
{
    // Only these three characters can be escaped. literal, unescape, findClose and parse all use
    // this one set, which keeps them in agreement.
    return c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}');
}

// The first "}" at or after from that is not written as "\}".
qsizetype findClose(const QString& markup, qsizetype from)
{
    // An escaped pair is stepped over as one, so "\}" never closes. "{" does not nest here, so
    // "{a{b}" closes at the last brace and forms a single command.
    for (qsizetype j = from; j < markup.size(); ++j) {
        if (markup[j] == QLatin1Char('\\') && j + 1 < markup.size() && escapable(markup[j + 1]))
            ++j;
        else if (markup[j] == QLatin1Char('}'))
            return j;
    }
    return -1;
}

} // namespace

// Puts a backslash before each backslash and brace, so "a{b}" becomes "a\{b\}", which parse reads
// back as one Text token equal to the input.
QString PrintMarkup::literal(QStringView text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (escapable(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Drops a backslash only when it stands before a backslash or brace: "a\{b\c" becomes "a{b\c". A
// trailing backslash stays.
QString PrintMarkup::unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size() && escapable(text[i + 1]))
            ++i;
        out += text[i];
    }
    return out;
}

QList<PrintMarkup::Token> PrintMarkup::parse(const QString& markup)
{
    QList<Token> tokens;
    // Empty runs are skipped, so adjacent commands and empty markup add no Text token. source
    // keeps the escapes so the joined sources rebuild the markup.
    const auto addText = [&tokens](QStringView source) {
        if (source.isEmpty())
            return;
        Token t;
        t.op = Op::Text;
        t.text = unescape(source);
        t.source = source.toString();
        tokens.append(t);
    };
    qsizetype at = 0;   // start of the pending text
    qsizetype scan = at;
    while (scan < markup.size()) {
        const QChar c = markup[scan];
        // Stepping over escaped pairs keeps "\{" from opening a command and stops the second
        // backslash of "\\" from escaping the next character.
        if (c == QLatin1Char('\\') && scan + 1 < markup.size() && escapable(markup[scan + 1])) {
            scan += 2; // an escaped brace or backslash is text
            continue;
        }
        if (c != QLatin1Char('{')) {
            ++scan;
            continue;
        }
        const qsizetype close = findClose(markup, scan + 1);
        if (close < 0)
            break; // an unclosed command is no command: the rest prints as it stands
        addText(QStringView(markup).mid(at, scan - at));
        tokens.append(command(markup.mid(scan, close - scan + 1)));
        at = scan = close + 1;
    }
    // Whatever follows the last command, or everything from an unclosed "{" on, becomes the final
    // Text token.
    addText(QStringView(markup).mid(at));
    return tokens;
}

} // namespace vandrel
