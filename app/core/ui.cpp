/*
 * Implements the short helpers around the Ui port and the port's default methods. Each helper
 * builds a Message or request and passes it to Ui::instance(), which is the installed port or, if
 * none is installed, a function-local QtUi. msgBox, msgBoxWithCaptions and inputBox put the
 * current application title in place of an empty one. askSaveFileName keeps asking through the
 * port's save dialog until a name is accepted or the user cancels. qtFileFilter rewrites the
 * program's pipe-separated filter strings into Qt's form.
 */
#include "app/core/ui.h"

#include "app/core/apptitle.h"
#include "app/core/qtui.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel {

namespace {
// Not owned by this code; install(nullptr) clears it so instance() falls back to the QtUi.
Ui* installed = nullptr;
} // namespace

Ui& Ui::instance()
{
    // Built on the first call to instance(), even if a port is installed then, and kept until the
    // program exits.
    static QtUi qtUi;
    return installed ? *installed : qtUi;
}

void Ui::install(Ui* ui) { installed = ui; }

// A port without a choice list reports a cancel.
std::optional<int> Ui::chooseItem(const QString&, const QString&, const QStringList&) { return std::nullopt; }

// With no box shown, the answer is the last caption, the way out. An empty list gives -1.
int Ui::messageWithCaptions(const Message&, const QStringList& captions) { return int(captions.size()) - 1; }

MsgAnswer msgBox(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& title,
                 int defaultButton)
{
    Message m;
    m.text = text;
    m.icon = icon;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    m.title = title.isEmpty() ? AppTitle::current() : title;
    return Ui::instance().message(m);
}

int msgBoxWithCaptions(const QString& text, MsgIcon icon, const QStringList& captions, const QString& title,
                       int defaultButton)
{
    Message m;
    m.text = text;
    m.icon = icon;
    m.defaultButton = defaultButton;
    m.title = title.isEmpty() ? AppTitle::current() : title;
    // messageWithCaptions ignores m.buttons, so it is left at its default.
    return Ui::instance().messageWithCaptions(m, captions);
}

std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                const QString& defaultText)
{
    return Ui::instance().inputBox(prompt, title.isEmpty() ? AppTitle::current() : title,
                                   defaultText);
}

std::optional<QString> askSaveFileName(FileDialogRequest request, const QString& extension)
{
    // A name with wildcards, or a refused replacement, loops back to the dialog. Only a cancel or
    // an empty answer returns nullopt.
    for (;;) {
        const std::optional<QString> answer = Ui::instance().saveFileName(request);
        if (!answer || answer->trimmed().isEmpty())
            return std::nullopt;
        // An answer of only spaces counts as a cancel; the trimmed name is what is checked and
        // returned.
        QString name = answer->trimmed();
        // Backslashes become slashes, so the file name part is also found after a Windows
        // separator.
        const QFileInfo info(QDir::fromNativeSeparators(name));
        if (info.fileName().contains(QLatin1Char('*')) || info.fileName().contains(QLatin1Char('?'))) {
            msgBox(QStringLiteral("De naam ") + info.fileName() +
                       QStringLiteral(" bevat een * of ?. Geef een bestandsnaam zonder deze tekens."),
                   MsgIcon::Warning, MsgButtons::Ok, request.title);
            continue;
        }
        // The extension goes on before the question below, so it is asked about the file
        // that would really be replaced.
        if (info.suffix().isEmpty() && !extension.isEmpty())
            name += QLatin1Char('.') + extension;
        if (QFileInfo::exists(QDir::fromNativeSeparators(name))) {
            // defaultButton 1 makes No the button Enter presses.
            const MsgAnswer replace =
                msgBox(QDir::toNativeSeparators(name) + QStringLiteral(" bestaat al.\nWilt u het vervangen?"),
                       MsgIcon::Warning, MsgButtons::YesNo, request.title, 1);
            if (replace != MsgAnswer::Yes) {
                // Clearing the directory lets the full name just given decide where the dialog
                // opens.
                request.directory.clear();
                request.fileName = name; // the dialog opens again at the name just given
                continue;
            }
        }
        // With extension "vdb", "orders" comes back as "orders.vdb", while "orders.txt" keeps its
        // own suffix.
        return name;
    }
}

QString qtFileFilter(const QString& programFilter)
{
    // "Orders (*.vdb)|*.vdb|Alle|*.*;*.bak" gives "Orders (*.vdb);;Alle (*.* *.bak)": a label that
    // has parentheses is kept as it is, and any other label gets its patterns appended.
    const QStringList parts = programFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken as label/pattern pairs; a trailing odd part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& label = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the label.
        if (label.contains(QLatin1Char('(')))
            filters << label;
        else
            filters << label + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // A string with no '|' forms no pair and is passed through whole.
    if (filters.isEmpty() && !programFilter.isEmpty())
        filters << programFilter;
    return filters.join(QStringLiteral(";;"));
}

std::optional<QStringList> Ui::openFileNames(const FileDialogRequest& request)
{
    // The default goes through the single-file dialog: a cancel stays nullopt, otherwise the
    // result is a one-element list.
    const std::optional<QString> one = openFileName(request);
    if (!one)
        return std::nullopt;
    return QStringList{*one};
}

} // namespace vandrel
