// The quotation window's PDF printout and its templates: the window binds them, the work
// is done by the document window, quotationoutput and quotationtemplate.
#include "documents/frmofferte.h"

#include "app/core/quickpak.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "documents/documentdate.h"
#include "documents/orderrules.h"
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

// The dialogs of templates open in the templates folder.
FileDialogRequest templateRequest(const QString& title)
{
    FileDialogRequest request;
    request.title = title;
    request.filter = QStringLiteral("Vandrel offerte (*.vdo)|*.vdo|Alle bestanden (*.*)|*.*||");
    request.directory = templatesFolder() + QLatin1Char('/'); // the dialog starts at directory + fileName
    request.fileName = QStringLiteral("*.vdo");
    return request;
}

} // namespace

// ---------------------------------------------------------------------------------------
// PDF, e-mail and templates
// ---------------------------------------------------------------------------------------

void FrmOfferte::addTemplateEntries()
{
    // "s&jabloon": S is "&Sub-totaal" in the list's menu and "&Sluiten" in "&Bestand".
    QAction* a = mnuTabel_->addAction(QStringLiteral("Opslaan als s&jabloon..."));
    a->setObjectName(QStringLiteral("mnuTemplate"));
    connect(a, &QAction::triggered, this, &FrmOfferte::saveAsTemplate);
    addFileMenuEntry("mnuFileTemplate", QStringLiteral("Opslaan als s&jabloon..."), [this] { saveAsTemplate(); });
}

std::optional<std::function<void(PrintDevice&)>> FrmOfferte::pdfPrintout()
{
    // The options are asked as for printing; the output choice (text editor, tab file)
    // does not apply to a PDF, which is the printed page.
    const std::optional<QuotationPrintOptions> options = askPrintOptions();
    if (!options)
        return std::nullopt;
    unloadPrintOptions();
    QuotationOutputSource source = outputSource();
    source.titleLine = true;
    return [source, options = *options](PrintDevice& device) {
        vandrel::printQuotation(source, options, device, [&device](const QString& m) { FormatPrint(device, m); });
    };
}

void FrmOfferte::saveAsTemplate()
{
    const std::optional<QString> chosen =
        askSaveFileName(templateRequest(QStringLiteral("Opslaan als sjabloon")), QStringLiteral("vdo"));
    if (!chosen)
        return;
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
    const std::optional<QString> chosen = Ui::instance().openFileName(templateRequest(QStringLiteral("Nieuw uit sjabloon")));
    if (!chosen) {
        discard();
        return;
    }
    if (!drawCode())
        return;
    // A template is read, not held: any number of quotations can start from it while
    // it stays free for others (and for saving a new version of it).
    QuotationFileContent content;
    int error = 0;
    const bool loaded = readQuotationTemplate(*chosen, content, error);
    if (!loaded)
        msgBox(QStringLiteral("Fout tijdens inlezen ") + *chosen + QStringLiteral(": ") + quickpak::ErrorMsg(error),
               MsgIcon::Warning, MsgButtons::Ok, QStringLiteral("LoadOrder"));
    content = quotationFromTemplate(content, documentToday());
    filling_ = true;
    txtReferentie_->setText(content.reference);
    txtLeverdatum_->setText(content.date);
    List1_->clear();
    List1_->addItems(content.lines);
    filling_ = false;
    ensureOneLine();
    setCurrentRowOnly(0);
    showAt150();
    activateWindow();
    // A new quotation: saving asks for a name and never overwrites the template.
    setDocumentPath(QString());
    if (loaded)
        Recalc(true); // today's prices from the catalog
    changed_ = false;
}

} // namespace vandrel
