#include "documents/quotationfile.h"

#include "app/core/cp1252.h"
#include "app/core/soundsave.h"
#include "documents/documentdate.h"
#include "documents/documentfile.h"
#include "documents/documentlinereader.h"

namespace vandrel::quotationfile {

namespace {

void appendLine(QByteArray& out, const QString& text)
{
    out += cp1252::fromUnicode(text);
    out += "\r\n";
}

} // namespace

QByteArray encode(const QuotationFileContent& content)
{
    QByteArray out;
    appendLine(out, content.reference);
    appendLine(out, content.date);
    for (const QString& line : content.lines)
        appendLine(out, line);
    out += '\r';
    out += DocumentLineReader::endMarker;
    return out;
}

QuotationFileContent decode(const QByteArray& bytes)
{
    QuotationFileContent content;
    QList<QByteArray> read;
    DocumentLineReader reader(bytes);
    while (!reader.atEnd())
        read.append(reader.readLine(read.size() < 2 ? headerLineLength : listLineLength));
    // The empty text between the last line end and the CR of CR Ctrl-Z (or a CR at the
    // physical end) is the end marker, not one more list line.
    qsizetype end = bytes.indexOf(DocumentLineReader::endMarker);
    if (end < 0)
        end = bytes.size();
    if (read.size() > 2 && read.last().isEmpty() && end > 0 && bytes[end - 1] == '\r')
        read.removeLast();
    if (!read.isEmpty())
        content.reference = cp1252::toUnicode(read[0]);
    if (read.size() > 1)
        content.date = cp1252::toUnicode(read[1]);
    content.lines.reserve(read.size());
    for (qsizetype i = 2; i < read.size(); ++i)
        content.lines.append(cp1252::toUnicode(read[i]));
    return content;
}

QuotationFileContent newQuotation(const QDate& today)
{
    QuotationFileContent content;
    content.reference = QStringLiteral("offerte van ") + today.toString(QStringLiteral("dd-MM-yyyy"));
    content.date = documentDateText(today);
    return content;
}

bool load(DocumentFile& file, const QString& path, QuotationFileContent& content, int& error)
{
    QByteArray bytes;
    if (!file.open(path, bytes, error))
        return false;
    content = decode(bytes);
    return true;
}

bool save(DocumentFile& file, const QString& path, const QuotationFileContent& content, int& error)
{
    // The save lets go of the held file itself (keeping the office's hold on it through
    // the save); afterwards the window holds no file, but what it wrote stays known.
    const bool saved = file.save(path, encode(content), error);
    file.release();
    return saved;
}

int writeTabFile(const QString& path, const QByteArray& bytes)
{
    return soundsave::replaceFile(path, bytes);
}

} // namespace vandrel::quotationfile
