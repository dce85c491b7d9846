/*
 * Drives a QPrinter and a QPainter as the program's print device, sending each job either to a
 * printer or to a PDF file. prepareJob settles the target once per job, either the PDF file set by
 * setPdfFile or what printtarget::choose picks, and every query and page call runs it first. PDF
 * output goes to a temporary draft, and finishJob copies it over the named file only when the
 * bytes read back start with the PDF header and end with its end marker. beginPage opens the
 * painter on the first page and adds pages after that, output paints items while the job is alive,
 * and finishJob or abortJob end the job and clear prepared_ so the next job chooses its target
 * again. A choice accepted in the printer dialog is kept in userSetup_ and userPrinterName_ and
 * applied again by each later prepareJob.
 */
#include "printing/qtprintdevice.h"

#include "app/core/printtarget.h"
#include "app/core/quickpak.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vandrel {

QtPrintDevice::QtPrintDevice() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
}

QtPrintDevice::~QtPrintDevice()
{
    if (painter_.isActive())
        painter_.end();
}

// Const because the queries call it, so it works on mutable fields. It runs once until prepared_
// is cleared by setJobName or setPdfFile outside a job, by finishJob, abortJob or the dialog.
void QtPrintDevice::prepareJob() const
{
    if (prepared_)
        return;
    // The paper and printer the user chose in the dialog survive the choice of target.
    const QPageLayout layout = printer_->pageLayout();
    // An empty pdfPath_ after this step means a real printer; the rest of the class reads the
    // target from pdfPath_ alone.
    if (pdfFile_.isEmpty()) {
        pdfPath_ = printtarget::choose(*printer_, jobName_);
    } else {
        printer_->setDocName(jobName_);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        pdfPath_ = pdfFile_;
    }
    if (!pdfPath_.isEmpty()) {
        // The printer writes a draft; only a whole one becomes the named file.
        pdfDraft_ = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vandrel-XXXXXX.pdf"));
        if (pdfDraft_->open()) {
            pdfDraft_->close();
            printer_->setOutputFileName(pdfDraft_->fileName());
        } else {
            pdfDraft_.reset(); // no room for a draft: the named file is written directly
            printer_->setOutputFileName(pdfPath_);
        }
    }
    // Only after an accepted dialog. For printer output the dialog's printer replaces the one
    // choose set; a PDF target keeps its PDF output and only takes the paper layout.
    if (userSetup_) {
        if (pdfPath_.isEmpty() && !userPrinterName_.isEmpty())
            printer_->setPrinterName(userPrinterName_);
        printer_->setPageLayout(layout);
    }
    prepared_ = true;
}

void QtPrintDevice::setJobName(const QString& name)
{
    jobName_ = name;
    // A target chosen before (a measurement, the printer dialog) carries the old name.
    if (!jobActive())
        prepared_ = false;
}

void QtPrintDevice::setPdfFile(const QString& path)
{
    pdfFile_ = path;
    // During a running job the target stays; the new path counts from the next job.
    if (!jobActive())
        prepared_ = false;
}

double QtPrintDevice::resolution() const
{
    prepareJob();
    return printer_->resolution();
}

QString QtPrintDevice::deviceName() const
{
    prepareJob();
    return pdfPath_.isEmpty() ? printer_->printerName() : QStringLiteral("PDF-bestand");
}

QString QtPrintDevice::portName() const
{
    prepareJob();
    if (!pdfPath_.isEmpty())
        return QFileInfo(pdfPath_).fileName();
    // The printer's location text serves as the port, with a fixed label when it has none.
    const QString location = QPrinterInfo::printerInfo(printer_->printerName()).location();
    return location.isEmpty() ? QStringLiteral("CUPS") : location;
}

PageGeometry QtPrintDevice::geometry(PageOrientation orientation) const
{
    prepareJob();
    QPageLayout layout = printer_->pageLayout();
    // The orientation is set on a copy, so the printer's own layout is not changed here.
    layout.setOrientation(orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait);
    // Points are twentieths of twips.
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    // Example: a paper 595 points wide comes out as 11900 in the page geometry.
    PageGeometry g;
    g.paper = full.size() * 20.0;
    g.printable = QRectF(paint.topLeft() * 20.0, paint.size() * 20.0);
    return g;
}

// The geometry argument is unused. The orientation is set before every page, so pages of one job
// can differ.
void QtPrintDevice::beginPage(const PageGeometry&, PageOrientation orientation, bool first)
{
    prepareJob();
    printer_->setPageOrientation(orientation == PageOrientation::Landscape
                                     ? QPageLayout::Landscape
                                     : QPageLayout::Portrait);
    if (first) {
        ++jobsBegun_;
        failed_ = false;
        // Opening the painter starts the job on the printer. On failure the job's pages are
        // skipped, and later pages call no newPage.
        if (!painter_.begin(printer_.get())) {
            failed_ = true;
            msgBox(QStringLiteral("Er kan niet worden afgedrukt: de printer \"%1\" is niet "
                                  "beschikbaar.")
                       .arg(deviceName()),
                   MsgIcon::Critical);
        }
        return;
    }
    if (!failed_)
        printer_->newPage();
}

void QtPrintDevice::output(const PrintItem& item)
{
    // Nothing is drawn when the printer failed or no first page began.
    if (failed_ || !painter_.isActive())
        return;
    paintPrintItem(painter_, item, printer_->resolution());
}

void QtPrintDevice::finishJob()
{
    // A job that drew nothing has no active painter: nothing is stored and no message is shown.
    // ended is false when the painter could not finish the output.
    const bool wrote = painter_.isActive();
    const bool ended = wrote && painter_.end();
    prepared_ = false;
    lastPdf_ = pdfPath_;
    // storePdf returns 0 on success; any other number becomes the failure message and clears
    // lastPdf_.
    if (wrote && !failed_ && !pdfPath_.isEmpty()) {
        const int error = storePdf(ended);
        if (error == 0) {
            if (tellPdfWritten_)
                printtarget::tellPdfWritten(pdfPath_);
        } else {
            lastPdf_.clear();
            msgBox(soundsave::failureMessage(pdfPath_, error), MsgIcon::Critical);
        }
    }
    // Deletes the draft file, whether or not it was copied.
    pdfDraft_.reset();
    failed_ = false;
}

int QtPrintDevice::storePdf(bool ended)
{
    namespace fe = quickpak::fileerror;
    // Reads back whatever the printer wrote, from the draft or from the named file written
    // directly.
    QByteArray pdf;
    if (pdfDraft_) {
        QFile draft(pdfDraft_->fileName());
        if (draft.open(QIODevice::ReadOnly))
            pdf = draft.readAll();
    } else {
        QFile direct(pdfPath_);
        if (direct.open(QIODevice::ReadOnly))
            pdf = direct.readAll();
    }
    // A printer that could not write all of it leaves a file without its trailer.
    const bool whole = ended && pdf.startsWith("%PDF-") && pdf.trimmed().endsWith("%%EOF");
    if (!whole) {
        // Written directly, the incomplete named file is removed. A draft is left for finishJob to
        // delete.
        if (!pdfDraft_)
            QFile::remove(pdfPath_);
        return fe::DiskFull;
    }
    // Only a draft still has to be moved into place. A direct write is already at pdfPath_.
    return pdfDraft_ ? soundsave::replaceFile(pdfPath_, pdf) : fe::None;
}

void QtPrintDevice::abortJob()
{
    if (painter_.isActive()) {
        printer_->abort();
        painter_.end();
    }
    // A PDF written directly is partial at this point, so it is removed. A draft goes with the
    // reset below.
    if (!pdfPath_.isEmpty() && !pdfDraft_)
        QFile::remove(pdfPath_);
    pdfDraft_.reset();
    prepared_ = false;
    lastPdf_.clear();
    failed_ = false;
}

bool QtPrintDevice::printerDialog(QWidget* parent)
{
    // The printer cannot be changed while a job is running.
    if (jobActive())
        return false;
    prepareJob();
    QPrintDialog dialog(printer_.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer instellen"));
    // Printing to a file, a selection or a page range is not offered; PDF output is chosen through
    // the target instead.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) {
        prepared_ = false; // the next job chooses its own target and file name
        return false;
    }
    userSetup_ = true;
    // Only a native printer's name is kept. When the dialog chose another output, the name from an
    // earlier choice stays.
    if (printer_->outputFormat() == QPrinter::NativeFormat)
        userPrinterName_ = printer_->printerName();
    prepared_ = false;
    return true;
}

QtPrintDevice& systemPrinter()
{
    static QtPrintDevice* device = new QtPrintDevice; // lives for the whole run
    return *device;
}

} // namespace vandrel
