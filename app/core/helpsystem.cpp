/*
 * Routes the program's help requests to the one help window. Each request first finds the books
 * from a folder and the program directory, and warns the user when there are none. It then asks
 * the library for a topic by number or a page by name, or opens the search. An unknown page falls
 * back to the first book's start page. The F1 key is an application-wide event filter: it walks
 * from the watched widget up through its parents to find a page. The support entry opens an
 * address through a caller-supplied opener, or falls back to a page of the book.
 */
#include "app/core/helpsystem.h"

#include "app/core/helpbook.h"
#include "app/core/helpwindow.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/ui.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QUrl>

namespace vandrel {

namespace {

// Name of the dynamic property that setHelpPage writes and helpPageOf reads.
const char* const pageProperty = "vandrelHelpPage";

QString helpFolder()
{
    return programState().helpFile;
}

// The second place searched is the ProgramDirectory setting, or the executable's own folder when
// that setting is empty; both folders go through quickpak::localPath.
HelpLibrary libraryFor(const QString& folder)
{
    return HelpLibrary::find(quickpak::localPath(folder),
                             programState().programDirectory.isEmpty()
                                 ? QCoreApplication::applicationDirPath()
                                 : quickpak::localPath(programState().programDirectory));
}

// The folder is shown with the platform's separators, so the user sees the path as the system
// writes it.
void missingBook(const QString& folder)
{
    msgBox(QStringLiteral("Het helpbestand is niet gevonden (gezocht in \"") +
               QDir::toNativeSeparators(folder) + QStringLiteral("\" en bij het programma)."),
           MsgIcon::Warning);
}

// The one help window; made over the books found at its first use.
HelpWindow* window(const HelpLibrary& library)
{
    // Once a window exists, the library passed here is not used; that window keeps the books it
    // was built with.
    if (HelpWindow* w = HelpWindow::existing())
        return w;
    return HelpWindow::instance(library);
}

class HelpKeyFilter final : public QObject {
public:
    using QObject::QObject;
    // Only a plain F1 press is handled; F1 with a modifier and all other events pass on untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (widget->window() == HelpWindow::existing())
            return true; // F1 in the help itself: nothing new to show
        // Returning true consumes the key, so the focused widget never sees F1; an empty page from
        // helpPageOf makes showHelpPage open the start page.
        showHelpPage(helpPageOf(widget));
        return true;
    }
};

} // namespace

HelpLibrary programHelpLibrary()
{
    return libraryFor(helpFolder());
}

void showHelpTopic(const QString& helpFile, int contextNumber)
{
    // A help file path is accepted with either separator; only its folder is used, and an empty
    // name means the HelpFile folder.
    const QString folder =
        helpFile.isEmpty() ? helpFolder() : QFileInfo(QDir::fromNativeSeparators(helpFile)).path();
    const HelpLibrary library = libraryFor(folder);
    if (library.isEmpty()) {
        missingBook(folder);
        return;
    }
    // An empty path means no book found has this context number.
    const QString path = library.topicPath(contextNumber);
    if (path.isEmpty()) {
        msgBox(QStringLiteral(
                   "Het helponderwerp %1 is niet gevonden. De helpinformatie van de groothandel "
                   "ontbreekt of is onvolledig.")
                   .arg(contextNumber),
               MsgIcon::Warning);
        return;
    }
    window(library)->showPage(path);
}

void showHelpContents()
{
    showHelpPage(QString());
}

void showHelpPage(const QString& page)
{
    const HelpLibrary library = programHelpLibrary();
    if (library.isEmpty()) {
        missingBook(helpFolder());
        return;
    }
    // An empty or unknown page name falls back to the start page of the first book.
    QString path = page.isEmpty() ? QString() : library.pagePath(page);
    if (path.isEmpty())
        path = library.books().first().path(library.books().first().startPage());
    window(library)->showPage(path);
}

void showHelpSearch()
{
    const HelpLibrary library = programHelpLibrary();
    if (library.isEmpty()) {
        missingBook(helpFolder());
        return;
    }
    window(library)->showSearch();
}

void setHelpPage(QWidget* window, const QString& page)
{
    // window must not be null; the property set here wins over the object-name table for it and
    // its children.
    window->setProperty(pageProperty, page);
}

QString helpPageOf(const QWidget* widget)
{
    // The program's windows by their names (letter case ignored), so each finds its page
    // without code of its own.
    static const QHash<QString, QString> byWindow = [] {
        const QHash<QString, QString> names = {
            {QStringLiteral("FrmArtinfo"), QStringLiteral("hoofdvenster.html")},
            {QStringLiteral("DigiForm"), QStringLiteral("details.html")},
            {QStringLiteral("DrawForm"), QStringLiteral("details.html")},
            {QStringLiteral("KlasseForm"), QStringLiteral("zoeken.html")},
            {QStringLiteral("frmKleuren"), QStringLiteral("zoeken.html")},
            {QStringLiteral("frmRapport"), QStringLiteral("afdrukvoorbeeld.html")},
            {QStringLiteral("FrmBestel"), QStringLiteral("bestellingen.html")},
            {QStringLiteral("FrmOfferte"), QStringLiteral("offertes.html")},
            {QStringLiteral("frmOffParam"), QStringLiteral("afdrukopties.html")},
            {QStringLiteral("frmTextEditor"), QStringLiteral("teksteditor.html")},
            {QStringLiteral("FrmSettings"), QStringLiteral("modeminstelling.html")},
            {QStringLiteral("BBS"), QStringLiteral("bestelling-verzenden.html")},
        };
        // Keys are lowered once, so a lowered object name such as "frmbestel" finds "FrmBestel".
        QHash<QString, QString> lower;
        for (auto it = names.begin(); it != names.end(); ++it)
            lower.insert(it.key().toLower(), it.value());
        return lower;
    }();
    // Nearest widget wins: at each level the property is checked before the name. For example, a
    // line edit without a property inside FrmBestel yields "bestellingen.html" from its parent.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant page = w->property(pageProperty);
        if (page.isValid() && !page.toString().isEmpty())
            return page.toString();
        if (const auto it = byWindow.constFind(w->objectName().toLower());
            it != byWindow.constEnd())
            return *it;
    }
    return QString();
}

void installHelpKey()
{
    // The static pointer makes later calls return early. Before a QApplication exists, nothing is
    // installed and a later call can still install the filter. The filter is parented to qApp and
    // goes away with it.
    static HelpKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new HelpKeyFilter(qApp);
    qApp->installEventFilter(filter);
}

UrlOpener desktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void showSupportPage(const QString& supportAddress, const UrlOpener& open)
{
    // The address is trimmed before the emptiness test and before QUrl::fromUserInput builds the
    // URL.
    const QUrl url = QUrl::fromUserInput(supportAddress.trimmed());
    if (!supportAddress.trimmed().isEmpty() && url.isValid()) {
        // A null opener is treated the same as a browser that refused the address.
        if (!open || !open(url))
            msgBox(QStringLiteral("Er is geen webbrowser gevonden om de ondersteuningspagina \"") +
                       supportAddress + QStringLiteral("\" te openen."),
                   MsgIcon::Warning);
        return;
    }
    // Reached for an empty or invalid address.
    showHelpPage(QStringLiteral("ondersteuning.html"));
}

} // namespace vandrel
