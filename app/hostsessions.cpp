#include "app/hostsessions.h"

#include "app/core/events.h"
#include "app/core/printtarget.h"
#include "app/core/settings.h"
#include "app/core/ui.h"
#include "browser/datacontrol.h"
#include "browser/frmartinfo.h"
#include "catalogdb/database.h"
#include "catalogdb/databasehandles.h"
#include "catalogdb/recordset.h"
#include "hostlink/bbs.h"
#include "hostlink/catalogupdate.h"
#include "hostlink/hostvalues.h"
#include "hostlink/orderreceipt.h"
#include "hostlink/orderupload.h"
#include "hostlink/sessionwindow.h"
#include "printing/printdevice.h"
#include "printing/qtprintdevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace vandrel {

namespace {

// The main window's side of a session. It owns the host link for as long as the session
// runs; the "Modemcommunicatie" window only shows it. The user may close that window at
// any moment: it hangs up, the link (down) stays here, the session sees the line down and
// ends, and enables the main window.
class MainWindowSession final : public SessionWindow {
public:
    explicit MainWindowSession(FrmArtinfo& window, LinkClock& clock = LinkClock::system())
        : window_(&window), link_(std::make_unique<HostLink>(clock))
    {
        link_->setHostValues(HostValues::load());
        if (window.data3())
            listCaption_ = window.data3()->caption();
        bbs_ = new BBS(*link_, &window);
        bbs_->setAttribute(Qt::WA_DeleteOnClose);
    }
    ~MainWindowSession() override
    {
        unloadHostLink();
        delete bbs_.data(); // not closed by the session: goes before the link it shows
        // The download's progress does not stay on the status line once the session is
        // over, whether it ended well or not: the line names the list again.
        if (statusShown_ && window_ && window_->data3())
            window_->data3()->setCaption(listCaption_);
    }

    HostLink& link() { return *link_; }
    BBS* hostLinkWindow() const { return bbs_; }

    void setMainWindowEnabled(bool enabled) override
    {
        if (!window_)
            return;
        window_->setEnabled(enabled);
        if (enabled)
            window_->activateWindow();
    }
    void setStatusCaption(const QString& text) override
    {
        if (window_ && window_->data3()) {
            statusShown_ = true;
            window_->data3()->setCaption(text);
            window_->data3()->repaint();
        }
    }
    void unloadHostLink() override
    {
        if (bbs_)
            bbs_->close(); // hangs up
        else
            link_->unload(); // the window went earlier; the line is already down
    }

private:
    QPointer<FrmArtinfo> window_;
    std::unique_ptr<HostLink> link_;
    QPointer<BBS> bbs_;
    QString listCaption_;
    bool statusShown_ = false;
};

std::optional<int> availability(Database* catalog, qint32 article)
{
    if (!catalog)
        return std::nullopt;
    auto rs = catalog->openRecordset(
        QStringLiteral("SELECT Beschikbaarheid FROM Products WHERE ArtikelNr = %1").arg(article), Recordset::ForwardOnly);
    if (!rs || rs->eof())
        return std::nullopt;
    return rs->value(0).toInt();
}

// Prints the receipt of an order file on the program's printer, with the hourglass. A
// receipt that goes to a PDF file is not announced with a box here (it would hold the
// host waiting between two orders): its path is added to pdfFiles for the end.
void printReceipt(const QString& orderFile, Database* catalog, QStringList& pdfFiles)
{
    QFile file(orderFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    WaitCursor hourglass;
    PrintDevice& device = currentPrintDevice();
    const bool printer = &device == &systemPrinter();
    const QString previousName = systemPrinter().jobName();
    if (printer) {
        // Each receipt's PDF (without a printer) is named after its order file.
        systemPrinter().setJobName(QStringLiteral("Vandrel bestelling verzonden ")
                                   + QFileInfo(orderFile).completeBaseName());
        systemPrinter().setTellPdfWritten(false);
    }
    OrderReceipt::print(device, bytes, [catalog](qint32 article) { return availability(catalog, article); });
    if (printer) {
        systemPrinter().setTellPdfWritten(true);
        systemPrinter().setJobName(previousName);
        const QString pdf = systemPrinter().lastPdfPath();
        if (!pdf.isEmpty() && QFileInfo::exists(pdf) && !pdfFiles.contains(pdf))
            pdfFiles << pdf;
    }
}

void tellPdfFiles(const QStringList& pdfFiles)
{
    if (pdfFiles.size() == 1) {
        printtarget::tellPdfWritten(pdfFiles.first());
    } else if (pdfFiles.size() > 1) {
        QStringList shown;
        for (const QString& pdf : pdfFiles)
            shown << QDir::toNativeSeparators(pdf);
        msgBox(QStringLiteral("De afdrukken zijn opgeslagen als PDF-bestand:\n") + shown.join(QLatin1Char('\n')),
               MsgIcon::Information);
    }
}

} // namespace

void runCatalogUpdate(FrmArtinfo& window, LinkClock& clock)
{
    MainWindowSession side(window, clock);
    CatalogUpdateSession::Options options;
    options.downloadDirectory = programState().productFile;
    options.settingsFile = settingsFileName();
    options.customerNumber = side.link().hostValues().customerNumber;
    CatalogUpdateSession session(side.link(), side, options);
    session.setOfficeDatabase(window.catalogDatabase());
    QPointer<FrmArtinfo> target(&window);
    session.setImport([target](const QString& directory) {
        if (target)
            target->ASCIIimport(directory, true, true); // the session holds the update
    });
    session.run();
}

void runOrderUpload(FrmArtinfo& window, const QStringList& orderFiles, LinkClock& clock)
{
    QStringList pdfFiles;
    {
        MainWindowSession side(window, clock);
        const HostValues& values = side.link().hostValues();
        OrderUploadSession::Options options;
        options.customerNumber = values.customerNumber;
        options.orderIntake = values.orderIntake;
        options.orderRestart = values.orderRestart;
        OrderUploadSession session(side.link(), side, options);
        session.setOfficeDatabase(databaseHandles().orders.get());
        QPointer<FrmArtinfo> target(&window);
        session.setReceiptPrinter([target, &pdfFiles](const QString& orderFile) {
            printReceipt(orderFile, target ? target->catalogDatabase() : nullptr, pdfFiles);
        });
        session.run(orderFiles);
    }
    tellPdfFiles(pdfFiles);
}

} // namespace vandrel
