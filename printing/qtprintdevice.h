#pragma once

#include "printing/printdevice.h"

#include <QPainter>
#include <QTemporaryFile>

#include <memory>

class QPrinter;
class QWidget;

namespace vandrel {

// The system printer: the default printer, or, when there is none or $VANDREL_PRINT_DIR
// is set, one PDF file per job (the user is told its name when the job ends; a PDF that
// could not be written whole is no file, and the user is told why).
class QtPrintDevice final : public PrintDevice {
public:
    QtPrintDevice();
    ~QtPrintDevice() override;

    QPrinter& printer() { return *printer_; }
    // The next job's name (its PDF file is named after it).
    void setJobName(const QString& name);
    QString jobName() const { return jobName_; }
    // The next job goes to this PDF file, whatever printer is chosen (written soundly,
    // as every PDF job is); an empty path goes back to the chosen target.
    void setPdfFile(const QString& path);
    // The PDF file of the last finished job; empty when it went to a printer.
    QString lastPdfPath() const { return lastPdf_; }
    // Whether the end of a PDF job shows where the file went (on by default). A caller
    // that must not be held by a message box turns it off and tells the user later.
    void setTellPdfWritten(bool on) { tellPdfWritten_ = on; }
    // How many jobs put a page on this device (a job with nothing drawn puts none).
    int jobsBegun() const { return jobsBegun_; }
    // True when the printer could not be opened for the running job.
    bool failed() const { return failed_; }

    // The printer and paper dialog; the choice holds for later jobs. False on cancel.
    bool printerDialog(QWidget* parent);

    double resolution() const override;
    QString deviceName() const override;
    QString portName() const override;

protected:
    PageGeometry geometry(PageOrientation orientation) const override;
    void beginPage(const PageGeometry& geometry, PageOrientation orientation,
                   bool first) override;
    void output(const PrintItem& item) override;
    void finishJob() override;
    void abortJob() override;

private:
    void prepareJob() const;
    // Puts the finished draft, when it is whole, in the named PDF file. 0 or a file
    // error number.
    int storePdf(bool ended);

    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QString jobName_ = QStringLiteral("Vandrel Catalogus");
    mutable bool prepared_ = false;
    mutable QString pdfPath_;
    QString pdfFile_;
    mutable std::unique_ptr<QTemporaryFile> pdfDraft_;
    QString lastPdf_;
    bool failed_ = false;
    int jobsBegun_ = 0;
    bool tellPdfWritten_ = true;
    bool userSetup_ = false;
    QString userPrinterName_;
};

// The program's one system printer.
QtPrintDevice& systemPrinter();

} // namespace vandrel
