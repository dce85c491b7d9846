/*
 * Reads and writes keys in an INI-style profile file stored in cp1252. The file is split into
 * lines that keep their own line ends. Sections and keys are matched by trimmed, case-insensitive
 * name, the lines are edited, and the file is joined back with untouched lines unchanged. A write
 * replaces the file through soundsave::replaceFile, and only when the bytes differ. The result is
 * kept in lastError for lastWriteError.
 */
#include "app/core/privateprofile.h"

#include "app/core/cp1252.h"
#include "app/core/quickpak.h"
#include "app/core/soundsave.h"

#include <QFile>

#include <optional>
#include <vector>

namespace vandrel {

namespace {

// One line of the file with its own line end, so untouched lines are written back as read.
struct Line {
    QByteArray text;
    QByteArray ending;
};

// A line ends at CRLF, a lone CR or a lone LF. A last line without an end gets an empty ending,
// and empty input gives no lines. For example, "a\r\nb" gives {"a","\r\n"} and {"b",""}.
std::vector<Line> splitLines(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype i = start;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
            ++i;
        Line line{bytes.mid(start, i - start), {}};
        if (i < bytes.size()) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                line.ending = "\r\n";
            else
                line.ending = bytes.mid(i, 1);
            i += line.ending.size();
        }
        lines.push_back(line);
        start = i;
    }
    return lines;
}

// Only spaces and tabs are stripped; other whitespace is kept.
QByteArray trimmed(const QByteArray& b)
{
    qsizetype s = 0;
    qsizetype e = b.size();
    while (s < e && (b[s] == ' ' || b[s] == '\t'))
        ++s;
    while (e > s && (b[e - 1] == ' ' || b[e - 1] == '\t'))
        --e;
    return b.mid(s, e - s);
}

bool sameName(const QByteArray& a, const QString& name)
{
    return cp1252::toUnicode(trimmed(a)).compare(name.trimmed(), Qt::CaseInsensitive) == 0;
}

// The name of a section header line, or nothing.
std::optional<QByteArray> sectionName(const QByteArray& line)
{
    // The name ends at the first ']', and text after it is ignored. A header without ']' takes the
    // rest of the line, so "[Setup" names "Setup".
    const QByteArray t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    return close < 0 ? t.mid(1) : t.mid(1, close - 1);
}

// Index of the key line inside [first, last), or -1.
qsizetype findKey(const std::vector<Line>& lines, qsizetype first, qsizetype last,
                  const QString& key)
{
    for (qsizetype i = first; i < last; ++i) {
        // The first '=' splits name from value. Lines without one, such as blanks and comments,
        // never match. Only the first matching key counts.
        const qsizetype eq = lines[i].text.indexOf('=');
        if (eq >= 0 && sameName(lines[i].text.left(eq), key))
            return i;
    }
    return -1;
}

struct SectionRange {
    qsizetype header = -1; // line of "[name]"
    qsizetype end = -1;    // first line after the section
};

// Only the first section with the name is found; it ends at the next header of any name, or at the
// end of the file. header stays -1 when there is none.
SectionRange findSection(const std::vector<Line>& lines, const QString& section)
{
    SectionRange r;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const std::optional<QByteArray> name = sectionName(lines[i].text);
        if (!name)
            continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(*name, section))
            r.header = i;
    }
    if (r.header >= 0)
        r.end = qsizetype(lines.size());
    return r;
}

QByteArray readAll(const QString& fileName, bool* exists)
{
    QFile f(fileName);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

} // namespace

QString PrivateProfile::getString(const QString& section, const QString& key,
                                  const QString& defaultValue, const QString& fileName,
                                  int bufferSize)
{
    // bufferSize counts a terminator, as a C buffer does. For example, 5 allows 4 characters,
    // while 0 or less gives an empty string. The default is cut the same way.
    const int maxChars = std::max(0, bufferSize - 1);
    bool exists = false;
    const std::vector<Line> lines = splitLines(readAll(fileName, &exists));
    QString value = defaultValue;
    const SectionRange range = findSection(lines, section);
    if (range.header >= 0) {
        const qsizetype k = findKey(lines, range.header + 1, range.end, key);
        if (k >= 0) {
            const QByteArray& text = lines[k].text;
            QByteArray v = trimmed(text.mid(text.indexOf('=') + 1));
            // Only a matching pair of quotes is removed, so "\"abc\"" gives abc, while 'abc" and a
            // lone quote stay as written.
            if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
                v = v.mid(1, v.size() - 2);
            value = cp1252::toUnicode(v);
        }
    }
    return value.left(maxChars);
}

namespace {

// Puts one key into the lines, as the platform's write does.
void applyEntry(std::vector<Line>& lines, const QString& section, const QString& key, const QString& value)
{
    // The key is trimmed, but the value is written exactly as given.
    const QByteArray entry = cp1252::fromUnicode(key.trimmed()) + '=' + cp1252::fromUnicode(value);
    const SectionRange range = findSection(lines, section);

    // A missing section goes at the end of the file. When the file has lines, the last line gets
    // an end if it lacks one, and a blank line is added before the new header.
    if (range.header < 0) {
        if (!lines.empty()) {
            if (lines.back().ending.isEmpty())
                lines.back().ending = "\r\n";
            lines.push_back({QByteArray(), "\r\n"});
        }
        lines.push_back({'[' + cp1252::fromUnicode(section.trimmed()) + ']', "\r\n"});
        lines.push_back({entry, "\r\n"});
        return;
    }
    const qsizetype k = findKey(lines, range.header + 1, range.end, key);
    if (k >= 0) {
        // The whole line is replaced, including any text after the old value.
        lines[k].text = entry;
        if (lines[k].ending.isEmpty())
            lines[k].ending = "\r\n";
        return;
    }
    // After the last non-blank line of the section, so trailing empty lines keep
    // separating it from the next section.
    qsizetype at = range.end;
    while (at > range.header + 1 && trimmed(lines[at - 1].text).isEmpty())
        --at;
    if (lines[at - 1].ending.isEmpty())
        lines[at - 1].ending = "\r\n";
    lines.insert(lines.begin() + at, Line{entry, "\r\n"});
}

// Error code of the last writeStrings, where 0 means success; it is reset when each write begins.
int lastError = 0;

} // namespace

bool PrivateProfile::writeString(const QString& section, const QString& key,
                                 const QString& value, const QString& fileName)
{
    return writeStrings({{section, key, value}}, fileName);
}

bool PrivateProfile::writeStrings(const QList<Entry>& entries, const QString& fileName)
{
    lastError = 0;
    QFile f(fileName);
    QByteArray original;
    // A missing file counts as empty, so the write creates it with only the new keys.
    if (f.exists()) {
        // A file that is there but cannot be read is never replaced by the few keys of
        // this write.
        if (!f.open(QIODevice::ReadOnly)) {
            lastError = quickpak::fileerror::PathFileAccessError;
            return false;
        }
        original = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            lastError = quickpak::fileerror::DeviceIoError;
            return false;
        }
        f.close();
    }
    std::vector<Line> lines = splitLines(original);
    // Entries are applied in order. A later entry for the same key overwrites an earlier one, and
    // a section added by one entry is found by the next.
    for (const Entry& e : entries)
        applyEntry(lines, e.section, e.key, e.value);
    QByteArray out;
    out.reserve(original.size() + 64);
    for (const Line& l : lines)
        out += l.text + l.ending;
    // An unchanged file is left alone, and lastError stays 0.
    if (out == original)
        return true; // nothing changed: nothing to write
    // replaceFile's result is the error code, and 0 is taken as success.
    lastError = soundsave::replaceFile(fileName, out);
    return lastError == 0;
}

int PrivateProfile::lastWriteError()
{
    return lastError;
}

} // namespace vandrel
