// The quotation window's PDF, e-mail and template entries: the window binds them, the
// work is done by documentpdf and quotationtemplate.
#include "documents/frmofferte.h"

#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "documents/documentpdf.h"
#include "documents/quotationfile.h"
#include "documents/quotationoutput.h"
#include "documents/quotationprintoptions.h"
#include "documents/quotationtemplate.h"
#include "printing/formatprint.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

namespace vandrel {

namespace {

const QString templateFilter = QStringLiteral("Vandrel offerte (*.vdo)|*.vdo|Alle bestanden (*.*)|*.*||");

} // namespace

// ---------------------------------------------------------------------------------------
// PDF, e-mail and templates
// ---------------------------------------------------------------------------------------

void FrmOfferte::addDocumentFileEntries()
{
    mnuTabel_->addSeparator();
    const auto add = [this](const char* name, const QString& caption, void (FrmOfferte::*slot)()) {
        QAction* a = mnuTabel_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add("mnuPdf", QStringLiteral("Opslaan als &PDF..."), &FrmOfferte::savePdf);
    add("mnuMail", QStringLiteral("&E-mailen..."), &FrmOfferte::mailPdf);
    add("mnuTemplate", QStringLiteral("Opslaan als sjabloon..."), &FrmOfferte::saveAsTemplate);
}

std::function<void(PrintDevice&)> FrmOfferte::printoutToDevice()
{
    QuotationOutputSource source;
    source.reference = txtReferentie_->text();
    source.date = txtLeverdatum_->text();
    source.lines = lines();
    source.catalog = catalog_.get();
    // The options the user last chose for printing, without asking again.
    const QuotationPrintOptions options = QuotationPrintOptions::load();
    return [source, options](PrintDevice& device) {
        vandrel::printQuotation(source, options, device, [&device](const QString& m) { FormatPrint(device, m); });
    };
}

QString FrmOfferte::documentName() const
{
    return documentPath_.isEmpty() ? txtReferentie_->text().trimmed() : QFileInfo(documentPath_).completeBaseName();
}

void FrmOfferte::savePdf()
{
    savePdfAs(defaultPdfPath(documentPath_, documentName()), QStringLiteral("Vandrel offerte"), printoutToDevice());
}

void FrmOfferte::mailPdf()
{
    mailDocumentPdf(QStringLiteral("Offerte ") + documentName(), QStringLiteral("Vandrel offerte"), printoutToDevice());
}

void FrmOfferte::saveAsTemplate()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Opslaan als sjabloon");
    request.filter = templateFilter;
    request.directory = templatesFolder() + QLatin1Char('/'); // the dialog starts at directory + fileName
    request.fileName = QStringLiteral("*.vdo");
    std::optional<QString> chosen = Ui::instance().saveFileName(request);
    if (!chosen)
        return;
    if (QFileInfo(*chosen).suffix().isEmpty())
        *chosen += QStringLiteral(".vdo");
    // The window keeps its own document: a template is a copy.
    QuotationFileContent content;
    content.reference = txtReferentie_->text();
    content.date = txtLeverdatum_->text();
    content.lines = lines();
    if (const int error = saveQuotationTemplate(*chosen, content))
        msgBox(soundsave::failureMessage(*chosen, error), MsgIcon::Warning);
}

void FrmOfferte::cmdNewFromTemplate()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Nieuw uit sjabloon");
    request.filter = templateFilter;
    request.directory = templatesFolder() + QLatin1Char('/'); // the dialog starts at directory + fileName
    request.fileName = QStringLiteral("*.vdo");
    const std::optional<QString> chosen = Ui::instance().openFileName(request);
    if (!chosen) {
        unloading_ = true;
        hide();
        deleteLater();
        return;
    }
    if (!drawQuotationCode())
        return;
    const bool loaded = LoadOfferte(*chosen);
    showAt150();
    activateWindow();
    // A new quotation: saving asks for a name and never overwrites the template.
    documentPath_.clear();
    dialogFileName_ = QStringLiteral("*.vdo");
    setWindowTitle(QStringLiteral("Offerte [Nieuw]"));
    ensureOneLine();
    if (loaded)
        Recalc(true); // today's prices from the catalog
    changed_ = false;
}

} // namespace vandrel
