#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace vandrel {

class DocumentFile;

// The quotation file (".vdo"): Windows-1252 text with CR LF line ends: the reference, the
// quotation date as shown, every list line, then CR and Ctrl-Z.
struct QuotationFileContent {
    QString reference;
    QString date; // as stored
    QStringList lines;
};

namespace quotationfile {

inline constexpr int headerLineLength = 128;
inline constexpr int listLineLength = 512;

QByteArray encode(const QuotationFileContent& content);

// Reads the lines as the file routines' line reader does: a line ends at CR LF (or a
// lone LF); Ctrl-Z and the physical end end the file; the first two lines keep at most
// 128 characters, list lines at most 512 (the rest of a longer line is dropped).
// The CR of the closing CR Ctrl-Z is the end marker, not one more (empty) list line.
QuotationFileContent decode(const QByteArray& bytes);

// A new quotation: reference "offerte van dd-mm-yyyy" and today's date as shown.
QuotationFileContent newQuotation(const QDate& today);

// Opens and holds the file (the window holds it while it shows it) and reads it. False
// with the file layer's error number when it cannot be opened; nothing is held then.
bool load(DocumentFile& file, const QString& path, QuotationFileContent& content, int& error);
// Saves soundly (the old file survives a failed save) and then lets go of the file, as
// the quotation window has always done; what was written stays known to file, so a later
// save does not replace what another seat or copy saved meanwhile. False with the error
// number when it fails.
bool save(DocumentFile& file, const QString& path, const QuotationFileContent& content, int& error);

// Writes the tab-separated export to path through the sound save: an existing file is
// replaced only by a complete one. Returns 0, or the file layer's error number (a full
// disk, no access, no such folder); the old file then stays as it was.
int writeTabFile(const QString& path, const QByteArray& bytes);

} // namespace quotationfile
} // namespace vandrel
