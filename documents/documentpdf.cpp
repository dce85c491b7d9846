#include "documents/documentpdf.h"

#include "app/core/printtarget.h"
#include "app/core/ui.h"
#include "app/core/events.h"
#include "printing/qtprintdevice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

namespace vandrel {

QString safeFileName(const QString& text)
{
    QString name = text.trimmed();
    for (QChar& c : name) {
        // Commas and semicolons too: mail programs split an attachment list on them.
        if (c.unicode() < 32 || QStringLiteral("/\\:*?\"<>|,;").contains(c))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("document") : name;
}

QString defaultPdfPath(const QString& documentPath, const QString& fallbackName)
{
    const QString base = documentPath.isEmpty() ? safeFileName(fallbackName) : QFileInfo(documentPath).completeBaseName();
    return QDir(printtarget::pdfFolder()).filePath(base + QStringLiteral(".pdf"));
}

bool writeDocumentPdf(const QString& path, const QString& jobName,
                      const std::function<void(PrintDevice&)>& print)
{
    // A device of its own: the system printer keeps the user's target and its job name.
    QtPrintDevice device;
    device.setJobName(jobName);
    device.setPdfFile(path);
    device.setTellPdfWritten(false);
    print(device);
    if (device.jobActive())
        device.endDoc();
    if (device.jobsBegun() == 0) {
        // A job with nothing on paper makes no file (an empty quotation).
        msgBox(QStringLiteral("Er staat niets op de afdruk; er is geen PDF-bestand gemaakt."), MsgIcon::Information);
        return false;
    }
    // Otherwise a PDF that could not be written has been reported by the device.
    return !device.lastPdfPath().isEmpty() && QFileInfo::exists(path);
}

QString mailPdfFolder()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vandrel-mail-XXXXXX"));
    if (!dir.isValid())
        return QString();
    dir.setAutoRemove(false);
    return dir.path();
}

MailCommand mailCommand(const QString& pdfPath, const QString& subject)
{
    return MailCommand{QStringLiteral("xdg-email"),
                       {QStringLiteral("--attach"), pdfPath, QStringLiteral("--subject"), subject}};
}

bool openMailWithPdf(const QString& pdfPath, const QString& subject)
{
#ifdef Q_OS_WIN
    // The mailto handler; most Windows mail programs take the attachment parameter.
    QUrl url(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    query.addQueryItem(QStringLiteral("attachment"), QDir::toNativeSeparators(pdfPath));
    url.setQuery(query);
    return QDesktopServices::openUrl(url);
#else
    const MailCommand command = mailCommand(pdfPath, subject);
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->start(command.program, command.arguments);
    if (!process->waitForStarted(5000)) {
        process->deleteLater();
        return false;
    }
    // xdg-email hands the message to the mail program and ends; an exit code other than
    // 0 means it found none. One that takes longer is left running: the mail program
    // has the message.
    if (process->waitForFinished(3000))
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    return true;
#endif
}

QString mailFailedMessage(const QString& pdfPath)
{
    return QStringLiteral("Het e-mailprogramma kon niet worden gestart. De PDF staat in:\n%1\n"
                          "Voeg dit bestand zelf als bijlage toe aan uw bericht.")
        .arg(QDir::toNativeSeparators(pdfPath));
}

bool savePdfAs(const QString& offeredPath, const QString& jobName,
               const std::function<void(PrintDevice&)>& print)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Opslaan als PDF");
    request.filter = QStringLiteral("PDF-bestand (*.pdf)|*.pdf|Alle (*.*)|*.*");
    request.fileName = offeredPath; // the dialog starts at directory + fileName
    const std::optional<QString> chosen = askSaveFileName(request, QStringLiteral("pdf"));
    if (!chosen)
        return false;
    WaitCursor hourglass;
    return writeDocumentPdf(*chosen, jobName, print);
}

bool mailDocumentPdf(const QString& subject, const QString& jobName,
                     const std::function<void(PrintDevice&)>& print)
{
    const QString folder = mailPdfFolder();
    if (folder.isEmpty()) {
        msgBox(QStringLiteral("Er kan geen tijdelijke map voor de PDF worden gemaakt in %1.")
                   .arg(QDir::toNativeSeparators(QDir::tempPath())),
               MsgIcon::Critical);
        return false;
    }
    const QString pdf = QDir(folder).filePath(safeFileName(subject) + QStringLiteral(".pdf"));
    {
        WaitCursor hourglass;
        if (!writeDocumentPdf(pdf, jobName, print)) {
            QDir(folder).removeRecursively();
            return false;
        }
    }
    if (openMailWithPdf(pdf, subject))
        return true;
    msgBox(mailFailedMessage(pdf), MsgIcon::Warning);
    return false;
}

} // namespace vandrel
