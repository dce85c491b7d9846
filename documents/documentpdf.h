#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vandrel {

class PrintDevice;

// A document's printout as a PDF file, and that file handed to the mail program.

// The PDF name offered for a document: its file's name with ".pdf" (else fallbackName),
// in the folder where PDF printouts go.
QString defaultPdfPath(const QString& documentPath, const QString& fallbackName);

// Prints the document with print (a whole job: print ends it, or it is ended here) into
// the PDF file at path, through a draft that only replaces the file once it is whole.
// False after a failure; the user has then been told why ("Fout tijdens opslaan ...").
bool writeDocumentPdf(const QString& path, const QString& jobName,
                      const std::function<void(PrintDevice&)>& print);

// A new folder in the temporary folder for a PDF to be mailed (the mail program reads
// it after we return, so it stays). Empty when none can be made.
QString mailPdfFolder();

// A file name made of text: characters no file system takes, and the commas and
// semicolons on which mail programs split a list of attachments, become "_".
QString safeFileName(const QString& text);

// The mail program's command line for a new message with the PDF attached.
struct MailCommand {
    QString program;
    QStringList arguments;
};
MailCommand mailCommand(const QString& pdfPath, const QString& subject);

// Opens the user's mail program with a new message carrying the PDF. False when no mail
// program could be started (or it reported failure at once); the user is then told where
// the PDF is, so it can be attached by hand.
bool openMailWithPdf(const QString& pdfPath, const QString& subject);

// "Het e-mailprogramma kon niet worden gestart. ..." with the PDF's path.
QString mailFailedMessage(const QString& pdfPath);

// "Opslaan als PDF": asks for the file (offered: defaultPdfPath) and writes it. True when
// a PDF was written.
bool savePdfAs(const QString& offeredPath, const QString& jobName,
               const std::function<void(PrintDevice&)>& print);

// "E-mailen": the PDF, named after subject, in a new temporary folder, handed to the mail
// program under subject; when that cannot be started the user is told where the PDF is.
// True when the mail program took it.
bool mailDocumentPdf(const QString& subject, const QString& jobName,
                     const std::function<void(PrintDevice&)>& print);

} // namespace vandrel
