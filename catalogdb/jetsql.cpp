/*
 * Translates the classic engine's SQL dialect, either a whole statement or a bare expression, into
 * SQL for SQLite or PostgreSQL. run drives the work: tokenize splits the input into Tokens that
 * keep their input offsets. run then keeps a single statement, strips DELETE *, turns TOP n into a
 * trailing LIMIT and rewrites tokens by type (bracketed names, quoted text, #date# literals,
 * TRUE/FALSE, MOD, dialect functions, DDL type names and IN 'file' tables). For PostgreSQL it also
 * adds the row id column and rewrites LIKE, and finally it turns & into jet_cat calls before
 * joining the token texts. simpleSelect uses translate only as a check, then tokenizes the
 * statement again and translates the select list and the WHERE/ORDER tail separately as
 * expressions.
 */
#include "catalogdb/jetsql.h"

#include "catalogdb/field.h"
#include "catalogdb/postgres/pgjetschema.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

namespace vandrel {

namespace {

// One lexical unit of the input. For Name, Text and Date tokens the tokenizer leaves text empty
// and puts the decoded content in value; run's main loop fills text by quoting value. pos and end
// are offsets into the input string, with end exclusive, which simpleSelect uses to cut the select
// list and tail out of the statement text.
struct Token {
    enum Type { Space, Word, Name, Text, Number, Date, Punct } type;
    QString text;  // output text
    QString value; // Name: the name; Text: the unescaped text; Date: stored form
    qsizetype pos = 0, end = 0; // place in the input
};

using Tokens = QList<Token>;

// A word begins with a letter or underscore, and digits and '$' may follow but not begin it, so
// 'a$1' is one Word while '1a' becomes a Number followed by a Word.
bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Parses the inside of a #...# literal into dateText's stored form. It accepts year first
// (2024-3-5, 2024/3/5), month first (3/5/24) or a time alone, and the first two may be followed by
// a time. Any part that does not match, or that gives an invalid date or time, yields nullopt.
// Example: '3/5/24 2:30 PM' gives year 24 < 30 so 2024, month 3, day 5 and hour 2 + 12 = 14, hence
// '2024-03-05 14:30:00'.
std::optional<QString> parseDate(const QString& body)
{
    const QString s = body.trimmed();
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:\s+(.*))?$)"));
    static const QRegularExpression us(
        QStringLiteral(R"(^(\d{1,2})[-/](\d{1,2})[-/](\d{2,4})(?:\s+(.*))?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^(\d{1,2}:\d{2}.*)$)"));
    // A time without a date keeps this date; both date branches replace it.
    QDate date(1899, 12, 30);
    QString timePart;
    if (auto m = iso.match(s); m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        timePart = m.captured(4);
    } else if (auto m = us.match(s); m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Only one- or two-digit years are widened: 0 to 29 become 2000 to 2029 and 30 to 99
        // become 1930 to 1999, so 29 gives 2029 and 30 gives 1930. Three or four digits are taken
        // as written.
        if (m.captured(3).size() <= 2)
            year += year < 30 ? 2000 : 1900;
        date = QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
        timePart = m.captured(4);
    } else if (timeOnly.match(s).hasMatch()) {
        timePart = s;
    } else {
        return std::nullopt;
    }
    // QDate rejects out-of-range parts instead of rolling them over, so #2023-02-30# fails here
    // rather than becoming a day in March.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    // An empty seconds capture converts to 0, so '9:05' gives 09:05:00. With AM/PM, 12 AM becomes
    // hour 0 and 1 to 11 PM gain 12. Without AM/PM, an hour such as 25 makes the QTime invalid and
    // the literal is rejected.
    if (!timePart.isEmpty()) {
        static const QRegularExpression tm(
            QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp][Mm])?$)"));
        auto m = tm.match(timePart.trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        int h = m.captured(1).toInt();
        const QString ampm = m.captured(4).toUpper();
        if (ampm == u"PM" && h < 12)
            h += 12;
        if (ampm == u"AM" && h == 12)
            h = 0;
        time = QTime(h, m.captured(2).toInt(), m.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return JetSql::dateText(QDateTime(date, time));
}

// Every syntax failure in the tokenizer and the rewrite passes is built here: the detail is
// appended to one fixed message under the SyntaxError code.
EngineError syntaxError(const QString& detail)
{
    return {EngineError::SyntaxError, QStringLiteral("Syntaxisfout in de SQL-instructie: %1").arg(detail)};
}

// Scans left to right and appends one token per loop pass, so the position stamp at the end of the
// loop can address out.last(). It stops with an error at the first unterminated quote, bracket or
// date, at an empty bracketed name or at an invalid date. Tokens already appended stay in out.
std::optional<EngineError> tokenize(const QString& s, Tokens& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            out.append({Token::Space, s.mid(start, i - start), {}});
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            out.append({Token::Word, s.mid(start, i - start), {}});
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && s[i].isDigit())
                ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            // The exponent is taken only when digits follow the optional sign. '1e5' is one
            // Number, while in '1e' the 'e' is left for the next pass and becomes a Word.
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && s[j].isDigit()) {
                    i = j;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
            }
            out.append({Token::Number, s.mid(start, i - start), {}});
        } else if (c == u'\'' || c == u'"') {
            QString value;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        value += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed)
                return syntaxError(QStringLiteral("tekst zonder afsluitend aanhalingsteken"));
            out.append({Token::Text, {}, value});
        } else if (c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : u'`';
            const qsizetype end = s.indexOf(close, i + 1);
            if (end < 0)
                return syntaxError(QStringLiteral("naam zonder afsluitend haakje"));
            const QString name = s.mid(i + 1, end - i - 1);
            if (name.isEmpty())
                return syntaxError(QStringLiteral("lege naam tussen haakjes"));
            out.append({Token::Name, {}, name});
            i = end + 1;
        } else if (c == u'#') {
            const qsizetype end = s.indexOf(u'#', i + 1);
            if (end < 0)
                return syntaxError(QStringLiteral("datum zonder afsluitend #-teken"));
            const auto date = parseDate(s.mid(i + 1, end - i - 1));
            if (!date)
                return syntaxError(QStringLiteral("ongeldige datum %1").arg(s.mid(i, end - i + 1)));
            out.append({Token::Date, {}, *date});
            i = end + 1;
        } else {
            // Two-character operators are matched before single characters so that '<>' is not
            // split into '<' and '>'. Any other character, including one the dialect does not
            // know, becomes a single-character Punct.
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="),
                                                QStringLiteral(">="), QStringLiteral("!="),
                                                QStringLiteral("=="), QStringLiteral("||")};
            const QString two = s.mid(i, 2);
            if (twoChar.contains(two)) {
                out.append({Token::Punct, two, {}});
                i += 2;
            } else {
                out.append({Token::Punct, QString(c), {}});
                ++i;
            }
        }
        // pos is the first input offset of the token and end is one past its last, so end - pos is
        // the input length even for a Text whose value differs from the raw form.
        out.last().pos = start;
        out.last().end = i;
    }
    return std::nullopt;
}

// Only Word tokens match, case-insensitively, so a bracketed [Select] name is never taken for a
// keyword.
bool isWord(const Token& t, const char* upper)
{
    return t.type == Token::Word && t.text.compare(QLatin1String(upper), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token& t, const char* p) { return t.type == Token::Punct && t.text == QLatin1String(p); }

// Index of the next/previous token that is not blank, or -1.
qsizetype nextSig(const Tokens& t, qsizetype i)
{
    // Passing -1 yields the first significant token; run and simpleSelect use this to find the
    // statement's first word.
    for (++i; i < t.size(); ++i)
        if (t[i].type != Token::Space)
            return i;
    return -1;
}
qsizetype prevSig(const Tokens& t, qsizetype i)
{
    for (--i; i >= 0; --i)
        if (t[i].type != Token::Space)
            return i;
    return -1;
}

// Functions of the dialect that run renames to jet_ plus the lower-case name when they are called.
// plainColumnBefore also uses them to refuse a word as a column.
const QSet<QString>& dialectFunctions()
{
    static const QSet<QString> names = {
        QStringLiteral("VAL"),  QStringLiteral("MID"),   QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("LEN"),  QStringLiteral("UCASE"),
        QStringLiteral("LCASE"), QStringLiteral("TRIM"), QStringLiteral("IIF"),
        QStringLiteral("NZ"),   QStringLiteral("LTRIM"), QStringLiteral("RTRIM"),
        QStringLiteral("INSTR"), QStringLiteral("CSTR"), QStringLiteral("CLNG"),
        QStringLiteral("CINT"), QStringLiteral("INT"),   QStringLiteral("FIX"),
        QStringLiteral("ABS"),  QStringLiteral("STR")};
    return names;
}

// Words that end an operand of &.
const QSet<QString>& operandStops()
{
    // Compared against the upper-cased word text.
    static const QSet<QString> words = {
        QStringLiteral("AND"),    QStringLiteral("OR"),     QStringLiteral("NOT"),
        QStringLiteral("XOR"),    QStringLiteral("LIKE"),   QStringLiteral("BETWEEN"),
        QStringLiteral("IS"),     QStringLiteral("IN"),     QStringLiteral("SELECT"),
        QStringLiteral("FROM"),   QStringLiteral("WHERE"),  QStringLiteral("AS"),
        QStringLiteral("ON"),     QStringLiteral("THEN"),   QStringLiteral("ELSE"),
        QStringLiteral("WHEN"),   QStringLiteral("CASE"),   QStringLiteral("END"),
        QStringLiteral("SET"),    QStringLiteral("VALUES"), QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("UNION"),  QStringLiteral("ALL"),
        QStringLiteral("DISTINCT"), QStringLiteral("ORDER"), QStringLiteral("GROUP"),
        QStringLiteral("ASC"),    QStringLiteral("DESC"),   QStringLiteral("COLLATE"),
        QStringLiteral("LIMIT")};
    return words;
}

// Besides the words above, a comma, a comparison operator, another '&' or ';' ends an operand.
// Arithmetic operators such as + and * do not, so in 'a + 1 & b' the whole 'a + 1' becomes the
// left operand.
bool isOperandStop(const Token& t)
{
    if (t.type == Token::Punct) {
        static const QSet<QString> ops = {QStringLiteral(","), QStringLiteral("="), QStringLiteral("<>"),
                                          QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                          QStringLiteral(">="), QStringLiteral("!="), QStringLiteral("=="),
                                          QStringLiteral("&"), QStringLiteral(";")};
        return ops.contains(t.text);
    }
    return t.type == Token::Word && operandStops().contains(t.text.toUpper());
}

// Rewrites a & b as jet_cat(a, b), left to right, honouring parentheses.
std::optional<EngineError> rewriteConcatenation(Tokens& t, SqlDialect dialect)
{
    for (qsizetype amp = 0; amp < t.size(); ++amp) {
        if (!isPunct(t[amp], "&"))
            continue;
        // Left operand: back to a stop at this depth.
        qsizetype left = amp;
        for (qsizetype i = amp - 1; i >= 0; --i) {
            if (t[i].type == Token::Space)
                continue;
            if (isPunct(t[i], ")")) {
                // Walking backwards, ')' raises the depth and '(' lowers it. The loop stops at the
                // '(' that brings the depth back to zero, which is the partner of the ')' at i.
                int depth = 0;
                qsizetype j = i;
                for (; j >= 0; --j) {
                    if (isPunct(t[j], ")"))
                        ++depth;
                    else if (isPunct(t[j], "(") && --depth == 0)
                        break;
                }
                if (j < 0)
                    return syntaxError(QStringLiteral("haakjes kloppen niet"));
                // The whole group becomes part of the operand; the outer loop's decrement then
                // moves to the token before its '('.
                i = j;
                left = i;
                continue;
            }
            // An unmatched '(' means the '&' sits inside parentheses, so the operand ends there.
            if (isPunct(t[i], "(") || isOperandStop(t[i]))
                break;
            left = i;
        }
        qsizetype right = amp;
        for (qsizetype i = amp + 1; i < t.size(); ++i) {
            if (t[i].type == Token::Space)
                continue;
            if (isPunct(t[i], "(")) {
                int depth = 0;
                qsizetype j = i;
                for (; j < t.size(); ++j) {
                    if (isPunct(t[j], "("))
                        ++depth;
                    else if (isPunct(t[j], ")") && --depth == 0)
                        break;
                }
                if (j >= t.size())
                    return syntaxError(QStringLiteral("haakjes kloppen niet"));
                i = j;
                right = i;
                continue;
            }
            if (isPunct(t[i], ")") || isOperandStop(t[i]))
                break;
            // A unary sign directly after & belongs to the operand.
            right = i;
        }
        // A side that gained no token, as in '& b' or 'a &)', has no operand.
        if (left == amp || right == amp)
            return syntaxError(QStringLiteral("& zonder operand"));
        // (PostgreSQL: each operand as the text the classic engine shows for it.)
        const bool server = dialect == SqlDialect::Postgres;
        // On PostgreSQL each operand is wrapped in jet_text(...). The opening of that call is one
        // Word token, while its closing ')' is a Punct token.
        Tokens rebuilt = t.mid(0, left);
        rebuilt.append({Token::Word, QStringLiteral("jet_cat"), {}});
        rebuilt.append({Token::Punct, QStringLiteral("("), {}});
        if (server)
            rebuilt.append({Token::Word, QStringLiteral("jet_text("), {}});
        rebuilt.append(t.mid(left, amp - left));
        if (server)
            rebuilt.append({Token::Punct, QStringLiteral(")"), {}});
        rebuilt.append({Token::Punct, QStringLiteral(","), {}});
        if (server)
            rebuilt.append({Token::Word, QStringLiteral("jet_text("), {}});
        rebuilt.append(t.mid(amp + 1, right - amp));
        if (server)
            rebuilt.append({Token::Punct, QStringLiteral(")"), {}});
        rebuilt.append({Token::Punct, QStringLiteral(")"), {}});
        // This is the index of the jet_cat call's closing ')'; the loop's increment continues just
        // after it.
        const qsizetype resume = rebuilt.size() - 1;
        rebuilt.append(t.mid(right + 1));
        t = rebuilt;
        amp = resume;
    }
    return std::nullopt;
}

// Declared types for the dialect's type names in CREATE/ALTER TABLE.
std::optional<QString> ddlType(const QString& word, bool sized)
{
    const QString w = word.toUpper();
    if (w == u"TEXT" || w == u"CHAR" || w == u"VARCHAR" || w == u"STRING")
        return sized ? QStringLiteral("VARCHAR") : QStringLiteral("VARCHAR(255) COLLATE NOCASE");
    if (w == u"MEMO" || w == u"LONGTEXT" || w == u"NOTE")
        return QStringLiteral("LONGTEXT COLLATE NOCASE");
    if (w == u"LONG" || w == u"INTEGER" || w == u"INT" || w == u"INTEGER4")
        return QStringLiteral("INTEGER");
    if (w == u"SHORT" || w == u"SMALLINT" || w == u"INTEGER2")
        return QStringLiteral("SMALLINT");
    if (w == u"BYTE" || w == u"TINYINT" || w == u"INTEGER1")
        return QStringLiteral("TINYINT");
    if (w == u"CURRENCY" || w == u"MONEY")
        return QStringLiteral("CURRENCY REAL");
    if (w == u"DATETIME" || w == u"DATE" || w == u"TIME" || w == u"TIMESTAMP")
        return QStringLiteral("DATETIME");
    if (w == u"YESNO" || w == u"BIT" || w == u"LOGICAL" || w == u"BOOLEAN")
        return QStringLiteral("YESNO");
    if (w == u"SINGLE" || w == u"REAL" || w == u"FLOAT4")
        return QStringLiteral("FLOAT");
    if (w == u"DOUBLE" || w == u"FLOAT" || w == u"NUMBER" || w == u"FLOAT8")
        return QStringLiteral("DOUBLE");
    if (w == u"LONGBINARY" || w == u"OLEOBJECT" || w == u"GENERAL" || w == u"IMAGE")
        return QStringLiteral("LONGBLOB");
    if (w == u"COUNTER" || w == u"AUTOINCREMENT")
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    return std::nullopt;
}

// The Field type of a dialect type name in CREATE/ALTER TABLE; nullopt when it is none.
struct DdlType {
    // A Field type constant.
    int type;
    bool autoIncrement = false;
};
// The PostgreSQL counterpart of ddlType. It uses the same word lists but yields a Field type for
// columnType; COUNTER and AUTOINCREMENT give Long with autoIncrement set.
std::optional<DdlType> ddlFieldType(const QString& word)
{
    const QString w = word.toUpper();
    if (w == u"TEXT" || w == u"CHAR" || w == u"VARCHAR" || w == u"STRING")
        return DdlType{Field::Text};
    if (w == u"MEMO" || w == u"LONGTEXT" || w == u"NOTE")
        return DdlType{Field::Memo};
    if (w == u"LONG" || w == u"INTEGER" || w == u"INT" || w == u"INTEGER4")
        return DdlType{Field::Long};
    if (w == u"SHORT" || w == u"SMALLINT" || w == u"INTEGER2")
        return DdlType{Field::Integer};
    if (w == u"BYTE" || w == u"TINYINT" || w == u"INTEGER1")
        return DdlType{Field::Byte};
    if (w == u"CURRENCY" || w == u"MONEY")
        return DdlType{Field::Currency};
    if (w == u"DATETIME" || w == u"DATE" || w == u"TIME" || w == u"TIMESTAMP")
        return DdlType{Field::DateTime};
    if (w == u"YESNO" || w == u"BIT" || w == u"LOGICAL" || w == u"BOOLEAN")
        return DdlType{Field::YesNo};
    if (w == u"SINGLE" || w == u"REAL" || w == u"FLOAT4")
        return DdlType{Field::Single};
    if (w == u"DOUBLE" || w == u"FLOAT" || w == u"NUMBER" || w == u"FLOAT8")
        return DdlType{Field::Double};
    if (w == u"LONGBINARY" || w == u"OLEOBJECT" || w == u"GENERAL" || w == u"IMAGE")
        return DdlType{Field::LongBinary};
    if (w == u"COUNTER" || w == u"AUTOINCREMENT")
        return DdlType{Field::Long, true};
    return std::nullopt;
}

// The prefix of an ILIKE pattern that is a fixed text followed by one "%" (such as the
// supplier number search's 'abc%'), or nothing.
std::optional<QString> fixedPrefix(const QString& ilike)
{
    QString prefix;
    for (qsizetype i = 0; i < ilike.size(); ++i) {
        const QChar c = ilike[i];
        if (c == u'\\' && i + 1 < ilike.size()) {
            prefix += c;
            prefix += ilike[++i];
        } else if (c == u'%' && i == ilike.size() - 1 && !prefix.isEmpty()) {
            return prefix;
        } else if (c == u'%' || c == u'_') {
            return std::nullopt;
        } else {
            prefix += c;
        }
    }
    return std::nullopt;
}

// Where the column tested by the LIKE at like starts (its qualifier included), when the
// left side is a plain column: the name alone between a clause word, "(", "," or the start
// and LIKE. -1 otherwise (an expression, whose operators may bind tighter).
qsizetype plainColumnBefore(const Tokens& t, qsizetype like)
{
    qsizetype start = prevSig(t, like);
    if (start < 0 || (t[start].type != Token::Word && t[start].type != Token::Name))
        return -1;
    if (t[start].type == Token::Word && dialectFunctions().contains(t[start].text.toUpper()))
        return -1;
    qsizetype before = prevSig(t, start);
    // For a qualified column, steps back over the '.' to the qualifier, so the start covers
    // 't.code'.
    if (before >= 0 && isPunct(t[before], ".")) {
        start = prevSig(t, before);
        if (start < 0 || (t[start].type != Token::Word && t[start].type != Token::Name))
            return -1;
        before = prevSig(t, start);
    }
    if (before < 0 || isPunct(t[before], "(") || isPunct(t[before], ","))
        return start;
    for (const char* w : {"WHERE", "AND", "OR", "ON", "HAVING", "WHEN", "THEN", "ELSE"})
        if (isWord(t[before], w))
            return start;
    return -1;
}

// "a LIKE b" for PostgreSQL, at the LIKE token like (NOT before it when negated).
// A column compared with a fixed prefix ('abc*': the supplier number and product group
// searches) becomes lower(column::text) LIKE lower('abc%'), which the server's own index
// on lower(column) answers; ILIKE on citext reads every row (160 ms for 500,000 articles
// against 0.3 ms, see the engine notes).
std::optional<EngineError> rewriteLikeForPostgres(Tokens& t, qsizetype like)
{
    const qsizetype before = prevSig(t, like);
    const bool negated = before >= 0 && isWord(t[before], "NOT");
    const qsizetype pat = nextSig(t, like);
    if (pat < 0)
        return syntaxError(QStringLiteral("LIKE zonder patroon"));
    if (t[pat].type == Token::Text) {
        const auto p = JetSql::likePattern(t[pat].value);
        if (!p)
            return syntaxError(QStringLiteral("ongeldig LIKE-patroon %1").arg(JetSql::quoteText(t[pat].value)));
        if (p->ilike && !negated) {
            if (const auto prefix = fixedPrefix(*p->ilike)) {
                if (const qsizetype column = plainColumnBefore(t, like); column >= 0) {
                    // Example: code LIKE 'ab*' becomes lower(code::text) LIKE lower('ab%'). The
                    // '::text)' is inserted after the column before 'lower(' is inserted at its
                    // start, so the earlier insertion point is not shifted by the later one.
                    t[pat] = {Token::Word, QStringLiteral("lower(") + JetSql::quoteText(*p->ilike) + u')', {}};
                    t[like].type = Token::Punct; // done: the caller's pass must not take it again
                    t.insert(prevSig(t, like) + 1, {Token::Word, QStringLiteral("::text)"), {}});
                    t.insert(column, {Token::Word, QStringLiteral("lower("), {}});
                    return std::nullopt;
                }
            }
        }
        if (p->ilike) {
            t[like].text = QStringLiteral("ILIKE");
            t[pat] = {Token::Word, JetSql::quoteText(*p->ilike), {}};
            return std::nullopt; // NOT ILIKE is valid as it stands
        }
        // Patterns using # or [...] have no ILIKE form. The anchored regex from likePattern is
        // matched case-insensitively with ~*, or with !~* when negated, which makes the NOT
        // redundant.
        t[like].text = negated ? QStringLiteral("!~*") : QStringLiteral("~*");
        t[pat] = {Token::Word, JetSql::quoteText(p->regex), {}};
    } else {
        // A pattern known only when the statement runs: converted by the server.
        qsizetype end = pat;
        // A parenthesised pattern runs to its matching ')'.
        if (isPunct(t[pat], "(")) {
            int depth = 0;
            for (; end < t.size(); ++end) {
                if (isPunct(t[end], "("))
                    ++depth;
                else if (isPunct(t[end], ")") && --depth == 0)
                    break;
            }
            if (end >= t.size())
                return syntaxError(QStringLiteral("haakjes kloppen niet"));
        } else {
            // A name, possibly qualified, or a function call.
            for (qsizetype n = nextSig(t, end); n >= 0 && (isPunct(t[n], ".") || isPunct(t[n], "("));
                 n = nextSig(t, end)) {
                // A '.' extends a qualified name to the following token, and a '(' ends the
                // operand at its matching ')', so 'a.b' and 'f(x)' are taken whole.
                if (isPunct(t[n], ".")) {
                    end = nextSig(t, n);
                    if (end < 0)
                        return syntaxError(QStringLiteral("naam ontbreekt na ."));
                    continue;
                }
                int depth = 0;
                for (end = n; end < t.size(); ++end) {
                    if (isPunct(t[end], "("))
                        ++depth;
                    else if (isPunct(t[end], ")") && --depth == 0)
                        break;
                }
                if (end >= t.size())
                    return syntaxError(QStringLiteral("haakjes kloppen niet"));
                break;
            }
        }
        t[like].text = negated ? QStringLiteral("!~*") : QStringLiteral("~*");
        // The ')' is inserted after the operand before 'jet_like_regex(' goes in front of it, so
        // pat still points at the operand's first token.
        t.insert(end + 1, {Token::Punct, QStringLiteral(")"), {}});
        t.insert(pat, {Token::Word, QStringLiteral("jet_like_regex("), {}});
    }
    // Every insertion on this path lies after the NOT token, so before still indexes it.
    if (negated) {
        t.remove(before);
    }
    return std::nullopt;
}

// Classifies by the first significant token. A leading '(' counts as a SELECT, and an empty or
// blank input is Other.
JetSql::Kind kindOf(const Tokens& t)
{
    const qsizetype first = t.isEmpty() ? -1 : (t[0].type == Token::Space ? nextSig(t, 0) : 0);
    if (first < 0)
        return JetSql::Kind::Other;
    const Token& w = t[first];
    if (isWord(w, "SELECT") || isPunct(w, "("))
        return JetSql::Kind::Select;
    if (isWord(w, "INSERT"))
        return JetSql::Kind::Insert;
    if (isWord(w, "UPDATE"))
        return JetSql::Kind::Update;
    if (isWord(w, "DELETE"))
        return JetSql::Kind::Delete;
    if (isWord(w, "CREATE"))
        return JetSql::Kind::Create;
    if (isWord(w, "ALTER"))
        return JetSql::Kind::Alter;
    if (isWord(w, "DROP"))
        return JetSql::Kind::Drop;
    return JetSql::Kind::Other;
}

// Shared by translate (statement true) and translateExpression (statement false). In expression
// mode the kind is fixed to Select, so dml holds and the DELETE and TOP handling is skipped. The
// passes run in a fixed order: token rewrites, then the PostgreSQL CREATE and LIKE changes, then
// concatenation, which therefore sees tokens already renamed and quoted.
JetSql::Result run(const QString& input, bool statement, const JetSql::SchemaForFile& schemaFor,
                   SqlDialect dialect)
{
    JetSql::Result r;
    Tokens t;
    if (auto e = tokenize(input, t)) {
        r.error = *e;
        return r;
    }

    // One statement only: a ";" may end it, nothing may follow.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!isPunct(t[i], ";"))
            continue;
        if (nextSig(t, i) >= 0) {
            r.error = {EngineError::CharactersAfterEnd,
                       QStringLiteral("Er staan tekens na het einde van de SQL-instructie.")};
            return r;
        }
        // Tokens from the ';' on are dropped; only blanks could have followed it.
        t = t.mid(0, i);
        break;
    }

    r.kind = statement ? kindOf(t) : JetSql::Kind::Select;
    // dml enables the TRUE/FALSE numbers and SQLite's COLLATE NOCASE on text literals; ddl enables
    // the type-name mapping.
    const bool dml = r.kind == JetSql::Kind::Select || r.kind == JetSql::Kind::Insert
                     || r.kind == JetSql::Kind::Update || r.kind == JetSql::Kind::Delete;
    const bool ddl = r.kind == JetSql::Kind::Create || r.kind == JetSql::Kind::Alter;

    // 'DELETE * FROM t' and 'DELETE t.* FROM t' both become 'DELETE FROM t'. Removing the '*'
    // leaves two Space tokens side by side, and one of them is removed; t[a - 1] exists because
    // DELETE precedes a.
    if (r.kind == JetSql::Kind::Delete && statement) {
        const qsizetype del = nextSig(t, -1);
        const qsizetype a = nextSig(t, del);
        if (a >= 0 && isPunct(t[a], "*")) {
            t.remove(a);
            if (a < t.size() && t[a].type == Token::Space && t[a - 1].type == Token::Space)
                t.remove(a);
        } else if (a >= 0 && (t[a].type == Token::Word || t[a].type == Token::Name)) {
            const qsizetype dot = nextSig(t, a);
            const qsizetype star = dot >= 0 ? nextSig(t, dot) : -1;
            // The qualified form is removed only when FROM follows, so 'DELETE t.*' without FROM
            // is left as written.
            if (dot >= 0 && isPunct(t[dot], ".") && star >= 0 && isPunct(t[star], "*")
                && nextSig(t, star) >= 0 && isWord(t[nextSig(t, star)], "FROM"))
                t.remove(a, star - a + 1);
        }
    }

    // Holds the TOP count, which is emitted as a trailing LIMIT. Example: 'SELECT DISTINCTROW TOP
    // 5 a FROM t' becomes 'SELECT DISTINCT  a FROM t LIMIT 5'. TOP, its blank and the number are
    // removed, which leaves two blanks.
    QString limit;
    if (r.kind == JetSql::Kind::Select && statement) {
        qsizetype i = nextSig(t, -1);
        if (i >= 0 && isWord(t[i], "SELECT")) {
            qsizetype j = nextSig(t, i);
            if (j >= 0 && (isWord(t[j], "DISTINCT") || isWord(t[j], "DISTINCTROW"))) {
                t[j].text = QStringLiteral("DISTINCT");
                j = nextSig(t, j);
            }
            if (j >= 0 && isWord(t[j], "TOP")) {
                const qsizetype num = nextSig(t, j);
                if (num < 0 || t[num].type != Token::Number) {
                    r.error = syntaxError(QStringLiteral("TOP zonder aantal"));
                    return r;
                }
                limit = t[num].text;
                t.remove(j, num - j + 1);
            }
        }
    }

    // Rewrites tokens one by one. qualified means the token follows '.', and call means '('
    // follows it. These flags keep a qualified t.True or t.Mod unchanged and limit function
    // renaming to calls.
    for (qsizetype i = 0; i < t.size(); ++i) {
        Token& tok = t[i];
        const qsizetype prev = prevSig(t, i);
        const qsizetype next = nextSig(t, i);
        const bool qualified = prev >= 0 && isPunct(t[prev], ".");
        const bool call = next >= 0 && isPunct(t[next], "(");
        switch (tok.type) {
        case Token::Word: {
            const QString upper = tok.text.toUpper();
            // In 'x IN 'file'', the table token x becomes schema.x with both parts quoted, and IN,
            // its blank and the file text are removed. --i makes the next pass look at the token
            // that now sits at i. When no resolver is given or it returns an empty schema, the
            // file is reported as a database that cannot be opened.
            if (isWord(tok, "IN") && next >= 0 && t[next].type == Token::Text) {
                // "table IN '<file>'": a table of another database.
                if (prev < 0 || (t[prev].type != Token::Word && t[prev].type != Token::Name)) {
                    r.error = syntaxError(QStringLiteral("IN '...' zonder tabelnaam"));
                    return r;
                }
                const QString file = t[next].value;
                const QString schema = schemaFor ? schemaFor(file) : QString();
                if (schema.isEmpty()) {
                    r.error = {EngineError::CannotOpen,
                               QStringLiteral("De database '%1' kan niet worden geopend.").arg(file)};
                    return r;
                }
                Token& table = t[prev];
                const QString name = table.type == Token::Name ? table.value : table.text;
                table = {Token::Word, JetSql::quoteName(schema) + u'.' + JetSql::quoteName(name), {}};
                t.remove(i, next - i + 1);
                --i;
                continue;
            }
            // TRUE and FALSE become -1 and 0, in DML only.
            if (!qualified && !call && (upper == u"TRUE" || upper == u"FALSE") && dml) {
                tok = {Token::Number, upper == u"TRUE" ? QStringLiteral("-1") : QStringLiteral("0"), {}};
            } else if (!qualified && upper == u"MOD" && !call) {
                tok.text = QStringLiteral("%");
            } else if (!qualified && call && dialectFunctions().contains(upper)) {
                tok.text = QStringLiteral("jet_") + upper.toLower();
            } else if (ddl && prev >= 0 && (t[prev].type == Token::Word || t[prev].type == Token::Name)) {
                static const QSet<QString> keywords = {
                    QStringLiteral("COLUMN"), QStringLiteral("ADD"), QStringLiteral("TABLE"),
                    QStringLiteral("DROP"), QStringLiteral("ALTER"), QStringLiteral("CONSTRAINT"),
                    QStringLiteral("EXISTS"), QStringLiteral("TO"), QStringLiteral("RENAME")};
                if (t[prev].type == Token::Name || !keywords.contains(t[prev].text.toUpper())) {
                    // sized needs a '(' and at least three tokens after it, which is room for a
                    // size and a ')'.
                    const bool sized = call && next + 3 < t.size();
                    if (dialect == SqlDialect::Postgres) {
                        if (auto type = ddlFieldType(tok.text)) {
                            int size = 0;
                            // The tokens from just after the type word through the ')' are
                            // removed, so TEXT(20) leaves only jet."VARCHAR(20)". A size that is
                            // not a Number followed by ')' is an error.
                            if (sized && type->type == Field::Text) {
                                // TEXT(n): the size goes into the domain's name.
                                const qsizetype num = nextSig(t, next);
                                const qsizetype close = num >= 0 ? nextSig(t, num) : -1;
                                if (num < 0 || t[num].type != Token::Number || close < 0 || !isPunct(t[close], ")")) {
                                    r.error = syntaxError(QStringLiteral("ongeldige tekstlengte"));
                                    return r;
                                }
                                size = t[num].text.toInt();
                                t.remove(i + 1, close - i);
                            }
                            tok.text = JetSql::columnType(dialect, type->type, size, type->autoIncrement);
                        }
                    } else if (auto type = ddlType(tok.text, call)) {
                        tok.text = *type;
                        if (sized && tok.text == u"VARCHAR") {
                            // Collation after the size: VARCHAR(n) COLLATE NOCASE.
                            for (qsizetype j = next; j < t.size(); ++j)
                                if (isPunct(t[j], ")")) {
                                    t[j].text += QStringLiteral(" COLLATE NOCASE");
                                    break;
                                }
                        }
                    }
                }
            }
            break;
        }
        // A bracketed name is emitted as a double-quoted identifier.
        case Token::Name:
            tok.text = JetSql::quoteName(tok.value);
            break;
        case Token::Text:
            // The classic engine compares text without regard to case, also where
            // neither side is a column.
            // (PostgreSQL: text is citext, so a literal compared with it ignores case.)
            tok.text = JetSql::quoteText(tok.value)
                       + (dml && dialect == SqlDialect::Sqlite ? QStringLiteral(" COLLATE NOCASE") : QString());
            break;
        // A date literal is emitted as quoted text in dateText's form.
        case Token::Date:
            tok.text = JetSql::quoteText(tok.value);
            break;
        default:
            break;
        }
    }

    if (dialect == SqlDialect::Postgres && r.kind == JetSql::Kind::Create) {
        // Every table gets the hidden row id the engine layer addresses rows by.
        const qsizetype create = nextSig(t, -1);
        const qsizetype table = nextSig(t, create);
        // Only CREATE TABLE gets the column, inserted right after the first '('. The token's text
        // ends with ', ' so it precedes the declared columns.
        if (table >= 0 && isWord(t[table], "TABLE"))
            for (qsizetype i = table; i < t.size(); ++i)
                if (isPunct(t[i], "(")) {
                    t.insert(i + 1, {Token::Word, PgJetSchema::rowidColumn() + QStringLiteral(", "), {}});
                    break;
                }
    }

    // Each LIKE is rewritten in place. A rewritten LIKE becomes ILIKE, ~* or !~*, or turns into a
    // Punct, so this loop does not match it again.
    if (dialect == SqlDialect::Postgres) {
        for (qsizetype i = 0; i < t.size(); ++i)
            if (isWord(t[i], "LIKE"))
                if (auto e = rewriteLikeForPostgres(t, i)) {
                    r.error = *e;
                    return r;
                }
    }

    // Runs last, so the operands it wraps already carry their quoted and renamed texts.
    if (auto e = rewriteConcatenation(t, dialect)) {
        r.error = *e;
        return r;
    }

    for (const Token& tok : t) {
        // The dialect has no comments: "--" is minus minus and "/*" divides, so they
        // must not reach SQLite as comment openers.
        if (!r.sql.isEmpty() && !tok.text.isEmpty()
            && ((r.sql.back() == u'-' && tok.text.front() == u'-') || (r.sql.back() == u'/' && tok.text.front() == u'*')))
            r.sql += u' ';
        r.sql += tok.text;
    }
    // Trimming happens before LIMIT is appended. An input of only blanks or a bare ';' is left
    // empty and reported below.
    r.sql = r.sql.trimmed();
    if (!limit.isEmpty())
        r.sql += QStringLiteral(" LIMIT ") + limit;
    if (r.sql.isEmpty()) {
        r.error = syntaxError(QStringLiteral("lege instructie"));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

// Translates a whole statement, with kind detection and the DELETE * and TOP handling.
JetSql::Result JetSql::translate(const QString& statement, const SchemaForFile& schemaFor, SqlDialect dialect)
{
    return run(statement, true, schemaFor, dialect);
}

// Translates a fragment such as a condition or a select list. It is treated as a SELECT, so on
// SQLite its text literals also get COLLATE NOCASE.
JetSql::Result JetSql::translateExpression(const QString& expression, const SchemaForFile& schemaFor,
                                           SqlDialect dialect)
{
    return run(expression, false, schemaFor, dialect);
}

// Splits a plain single-table SELECT into list, table, alias and tail, or returns nullopt.
// translate runs only to reject an invalid statement; the statement is then tokenized again. The
// list and tail are cut from the statement text by token positions and translated separately as
// expressions, while table and alias are returned as written, unquoted. Example: 'SELECT a, b FROM
// [My T] x WHERE a = 1' gives table 'My T', alias 'x', list 'a, b' and tail 'WHERE a = 1' after
// translation.
std::optional<JetSql::SimpleSelect> JetSql::simpleSelect(const QString& statement, const SchemaForFile& schemaFor,
                                                         SqlDialect dialect)
{
    if (!translate(statement, schemaFor, dialect).ok)
        return std::nullopt;
    Tokens t;
    if (tokenize(statement, t))
        return std::nullopt;
    // Drop a closing ";" (translate has checked nothing follows it).
    for (qsizetype i = 0; i < t.size(); ++i)
        if (isPunct(t[i], ";")) {
            t = t.mid(0, i);
            break;
        }
    qsizetype sel = nextSig(t, -1);
    if (sel < 0 || !isWord(t[sel], "SELECT"))
        return std::nullopt;
    static const QSet<QString> aggregates = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("MAX"),
                                             QStringLiteral("MIN"),   QStringLiteral("AVG"), QStringLiteral("FIRST"),
                                             QStringLiteral("LAST"),  QStringLiteral("STDEV"), QStringLiteral("VAR")};
    const qsizetype listStart = nextSig(t, sel);
    // DISTINCT, DISTINCTROW, TOP or ALL at the start of the list makes the statement not simple.
    if (listStart < 0 || isWord(t[listStart], "DISTINCT") || isWord(t[listStart], "DISTINCTROW")
        || isWord(t[listStart], "TOP") || isWord(t[listStart], "ALL"))
        return std::nullopt;
    int depth = 0;
    qsizetype from = -1;
    // Finds the FROM at parenthesis depth 0. An aggregate name called at depth 0, as in 'SELECT
    // COUNT(*) FROM t', rejects the statement.
    for (qsizetype i = listStart; i < t.size(); ++i) {
        if (isPunct(t[i], "("))
            ++depth;
        else if (isPunct(t[i], ")"))
            --depth;
        else if (depth == 0 && isWord(t[i], "FROM")) {
            from = i;
            break;
        } else if (depth == 0 && t[i].type == Token::Word && aggregates.contains(t[i].text.toUpper())) {
            const qsizetype n = nextSig(t, i);
            if (n >= 0 && isPunct(t[n], "("))
                return std::nullopt;
        }
    }
    if (from < 0)
        return std::nullopt;
    SimpleSelect r;
    const qsizetype tableTok = nextSig(t, from);
    if (tableTok < 0 || (t[tableTok].type != Token::Word && t[tableTok].type != Token::Name))
        return std::nullopt;
    r.table = t[tableTok].type == Token::Name ? t[tableTok].value : t[tableTok].text;
    qsizetype i = nextSig(t, tableTok);
    // After the table and its optional alias, only a WHERE or ORDER clause may follow.
    auto clauseWord = [&](qsizetype k) { return isWord(t[k], "WHERE") || isWord(t[k], "ORDER"); };
    if (i >= 0 && isWord(t[i], "AS"))
        i = nextSig(t, i);
    if (i >= 0 && !clauseWord(i)) {
        if (t[i].type != Token::Word && t[i].type != Token::Name)
            return std::nullopt;
        // Words that start a join, a grouping, a union or IN are refused rather than read as an
        // alias.
        static const QSet<QString> notAlias = {QStringLiteral("IN"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
                                               QStringLiteral("UNION"), QStringLiteral("INNER"), QStringLiteral("LEFT"),
                                               QStringLiteral("RIGHT"), QStringLiteral("JOIN"), QStringLiteral("CROSS"),
                                               QStringLiteral("NATURAL"), QStringLiteral("OUTER")};
        if (t[i].type == Token::Word && notAlias.contains(t[i].text.toUpper()))
            return std::nullopt;
        r.alias = t[i].type == Token::Name ? t[i].value : t[i].text;
        i = nextSig(t, i);
    }
    // A second token after the alias that is not WHERE or ORDER rejects the statement.
    if (i >= 0 && !clauseWord(i))
        return std::nullopt;
    depth = 0;
    // With no tail, the scan starts at the end and does nothing. Otherwise GROUP, HAVING, UNION or
    // JOIN at depth 0 anywhere in the tail rejects the statement.
    for (qsizetype k = i < 0 ? t.size() : i; k < t.size(); ++k) {
        if (isPunct(t[k], "("))
            ++depth;
        else if (isPunct(t[k], ")"))
            --depth;
        else if (depth == 0
                 && (isWord(t[k], "GROUP") || isWord(t[k], "HAVING") || isWord(t[k], "UNION") || isWord(t[k], "JOIN")))
            return std::nullopt;
    }
    // The list runs from its first token up to FROM, including the blank before FROM, which run
    // trims.
    const QString list = statement.mid(t[listStart].pos, t[from].pos - t[listStart].pos);
    auto lr = translateExpression(list, schemaFor, dialect);
    if (!lr.ok)
        return std::nullopt;
    r.list = lr.sql;
    if (i >= 0) {
        // The tail runs from the clause word to the end of the last token, so the dropped ';' is
        // not included.
        const QString tail = statement.mid(t[i].pos, t.last().end - t[i].pos);
        auto tr = translateExpression(tail, schemaFor, dialect);
        if (!tr.ok)
            return std::nullopt;
        r.tail = tr.sql;
    }
    return r;
}

// SQLite declarations come from Field::declaration, with the auto-increment attribute set when
// asked. PostgreSQL uses the jet schema's domains, except that Integer and Long map to the
// built-in smallint and integer types.
QString JetSql::columnType(SqlDialect dialect, int type, int size, bool autoIncrement)
{
    if (dialect == SqlDialect::Sqlite) {
        Field f(QString(), type, size);
        if (autoIncrement)
            f.setAttributes(Field::AutoIncrement);
        return f.declaration();
    }
    // The jet schema's domains carry the classic type in their name, so the stored table
    // tells its types back (and text compares without regard to case: citext).
    switch (type) {
    case Field::YesNo:
        return QStringLiteral("jet.yesno");
    case Field::Byte:
        return QStringLiteral("jet.tinyint");
    case Field::Integer:
        return QStringLiteral("smallint");
    case Field::Long:
        // (The table's own primary index is made apart, as on SQLite where the counter is
        // the row id and needs no index of its own.)
        return autoIncrement ? QStringLiteral("integer GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("integer");
    case Field::Currency:
        return QStringLiteral("jet.currency");
    case Field::Single:
        return QStringLiteral("jet.float");
    case Field::Double:
        return QStringLiteral("jet.double");
    case Field::DateTime:
        return QStringLiteral("jet.datetime");
    case Field::LongBinary:
        return QStringLiteral("jet.longblob");
    case Field::Memo:
        return QStringLiteral("jet.longtext");
    default:
        // Text and every type not listed take this branch. Sizes 1 to 255 are kept and anything
        // else gives 255, so unsized TEXT (size 0) and a size of 300 both give jet."VARCHAR(255)".
        // The domain name is quoted because it contains parentheses.
        return QStringLiteral("jet.\"VARCHAR(%1)\"").arg(size > 0 && size <= 255 ? size : 255);
    }
}

// Converts a classic LIKE pattern. The regex form is always built, anchored with ^ and $, while
// the ILIKE form is kept only when the pattern uses no # and no [...]. '*' gives '.*' and '%', '?'
// gives '.' and '_', '#' gives [0-9], and [...] becomes a regex class with '!' as negation. An
// unclosed '[' gives nullopt. Example: 'ab*' gives regex ^ab.*$ and ILIKE 'ab%', while '[a-c]#'
// gives ^[a-c][0-9]$ and no ILIKE form.
std::optional<JetSql::LikePattern> JetSql::likePattern(const QString& pattern)
{
    LikePattern p;
    QString ilike;
    bool plain = true;
    p.regex = QStringLiteral("^");
    // Characters escaped with a backslash when they appear literally outside a class.
    static const QString regexSpecial = QStringLiteral(".^$|()+{}\\*?[]");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*') {
            p.regex += QStringLiteral(".*");
            ilike += u'%';
        } else if (c == u'?') {
            p.regex += u'.';
            ilike += u'_';
        } else if (c == u'#') {
            p.regex += QStringLiteral("[0-9]");
            plain = false;
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0)
                return std::nullopt;
            QString body = pattern.mid(i + 1, close - i - 1);
            plain = false;
            if (body.isEmpty()) {
                i = close;
                continue; // "[]" matches nothing in the classic engine: an empty string
            }
            QString cls = QStringLiteral("[");
            qsizetype k = 0;
            if (body.startsWith(u'!')) {
                cls += u'^';
                k = 1;
            }
            for (; k < body.size(); ++k) {
                const QChar b = body[k];
                // Inside a class only the backslash, the brackets and '^' are escaped, so a '-'
                // keeps its range meaning and [a-c] stays a range.
                if (b == u'\\' || b == u']' || b == u'[' || b == u'^')
                    cls += u'\\';
                cls += b;
            }
            p.regex += cls + u']';
            i = close;
        } else {
            if (regexSpecial.contains(c))
                p.regex += u'\\';
            p.regex += c;
            // Literal '%', '_' and backslash are escaped for ILIKE, whose default escape character
            // is the backslash, so '50%' gives '50\%'.
            if (c == u'%' || c == u'_' || c == u'\\')
                ilike += u'\\';
            ilike += c;
        }
    }
    p.regex += u'$';
    if (plain)
        p.ilike = ilike;
    return p;
}

// Doubles single quotes and wraps the text in quotes, so O'Neil gives 'O''Neil'.
QString JetSql::quoteText(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// Builds a double-quoted identifier with embedded double quotes doubled, so a"b gives "a""b".
QString JetSql::quoteName(const QString& name)
{
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// Builds 'yyyy-MM-dd HH:mm:ss' in 19 bytes for valid values with years 0 to 9999, and falls back
// to QDateTime::toString otherwise. The year is written as two two-digit halves: 2024 gives '20'
// and '24', and year 5 gives '00' and '05'.
QByteArray JetSql::dateTextUtf8(const QDate& d, const QTime& t)
{
    // Written by hand for the usual years: bulk writes store a date per row.
    if (d.isValid() && t.isValid() && d.year() >= 0 && d.year() <= 9999) {
        QByteArray text(19, Qt::Uninitialized);
        // Writes the two decimal digits of v, which must be 0 to 99, at offsets at and at + 1.
        const auto two = [&text](int at, int v) {
            text[at] = char('0' + v / 10);
            text[at + 1] = char('0' + v % 10);
        };
        two(0, d.year() / 100);
        two(2, d.year() % 100);
        text[4] = '-';
        two(5, d.month());
        text[7] = '-';
        two(8, d.day());
        text[10] = ' ';
        two(11, t.hour());
        text[13] = ':';
        two(14, t.minute());
        text[16] = ':';
        two(17, t.second());
        return text;
    }
    return QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
}

// Uses the byte builder for the range it handles and QDateTime::toString for the rest, so both
// paths yield the same 'yyyy-MM-dd HH:mm:ss' layout.
QString JetSql::dateText(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    if (d.isValid() && t.isValid() && d.year() >= 0 && d.year() <= 9999)
        return QString::fromLatin1(dateTextUtf8(d, t));
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace vandrel
