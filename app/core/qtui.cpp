/*
 * Implements the Ui dialogs with Qt's message box, input dialog and file dialogs, each parented to
 * the active window. message turns the button set into standard buttons paired with answers,
 * relabels them in Dutch, picks the default and escape buttons, and maps the clicked button back
 * to its answer. messageWithCaptions does the same with free captions and returns an index
 * instead. The input and choice boxes return nullopt when cancelled, and the file dialogs hand
 * back native-separator paths or nullopt when nothing was chosen.
 */
#include "app/core/qtui.h"

#include "app/core/apptitle.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace vandrel {

namespace {

// Pairs a Qt standard button with the answer message returns when that button is clicked.
struct ButtonSpec {
    QMessageBox::StandardButton button;
    MsgAnswer answer;
};

// The list order is the order the buttons are added, and indexes into it are what defaultButton
// counts. The return after the switch is reached only for a value outside the enum, and falls back
// to a lone OK.
QList<ButtonSpec> buttonsFor(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
        return {{QMessageBox::Ok, MsgAnswer::Ok}};
    case MsgButtons::OkCancel:
        return {{QMessageBox::Ok, MsgAnswer::Ok}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::YesNo:
        return {{QMessageBox::Yes, MsgAnswer::Yes}, {QMessageBox::No, MsgAnswer::No}};
    case MsgButtons::YesNoCancel:
        return {{QMessageBox::Yes, MsgAnswer::Yes},
                {QMessageBox::No, MsgAnswer::No},
                {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::RetryCancel:
        return {{QMessageBox::Retry, MsgAnswer::Retry}, {QMessageBox::Cancel, MsgAnswer::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{QMessageBox::Abort, MsgAnswer::Abort},
                {QMessageBox::Retry, MsgAnswer::Retry},
                {QMessageBox::Ignore, MsgAnswer::Ignore}};
    }
    return {{QMessageBox::Ok, MsgAnswer::Ok}};
}

// Dutch captions; the standard buttons otherwise follow the system's translation.
QString dutchCaption(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Ok: return QStringLiteral("OK");
    case QMessageBox::Cancel: return QStringLiteral("Annuleren");
    case QMessageBox::Yes: return QStringLiteral("&Ja");
    case QMessageBox::No: return QStringLiteral("&Nee");
    case QMessageBox::Retry: return QStringLiteral("&Opnieuw");
    case QMessageBox::Abort: return QStringLiteral("&Afbreken");
    case QMessageBox::Ignore: return QStringLiteral("&Negeren");
    // Any other button gets an empty caption; buttonsFor never yields one.
    default: return QString();
    }
}

// MsgIcon::None and any value not listed give a box without an icon.
QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// activeWindow() is null when no window of the application has focus, and the dialogs are then
// top-level.
QWidget* dialogParent() { return QApplication::activeWindow(); }

} // namespace

MsgAnswer QtUi::message(const Message& m)
{
    QMessageBox box(dialogParent());
    // An untitled message shows an empty title. Otherwise an empty title falls back to the
    // application's current title.
    box.setWindowTitle(m.untitled ? QString() : m.title.isEmpty() ? AppTitle::current() : m.title);
    box.setText(m.text);
    box.setIcon(qtIcon(m.icon));
    const QList<ButtonSpec> specs = buttonsFor(m.buttons);
    QList<QPushButton*> pushButtons;
    for (const ButtonSpec& spec : specs) {
        QPushButton* b = box.addButton(spec.button);
        b->setText(dutchCaption(spec.button));
        pushButtons << b;
    }
    // buttonsFor never returns an empty list, so the upper bound is at least 0. With YesNoCancel,
    // a defaultButton of 5 becomes 2 (Cancel) and -1 becomes 0 (Yes).
    const int def = std::clamp(m.defaultButton, 0, int(pushButtons.size()) - 1);
    box.setDefaultButton(pushButtons[def]);
    // Escape answers Cancel (or No) where the buttons have one, as the platform's boxes do.
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (specs[i].answer == MsgAnswer::Cancel ||
            (specs[i].answer == MsgAnswer::No && m.buttons == MsgButtons::YesNo))
            box.setEscapeButton(pushButtons[i]);
    }
    // A lone button (OK) also answers Escape, so the box can always be closed from the keyboard.
    if (specs.size() == 1)
        box.setEscapeButton(pushButtons[0]);
    box.exec();
    for (qsizetype i = 0; i < specs.size(); ++i) {
        if (box.clickedButton() == pushButtons[i])
            return specs[i].answer;
    }
    // When no listed button is recorded as clicked, a single-button box still gives its one answer
    // and any other box gives Cancel.
    return specs.size() == 1 ? specs[0].answer : MsgAnswer::Cancel;
}

int QtUi::messageWithCaptions(const Message& m, const QStringList& captions)
{
    // An empty caption list returns -1 without showing a box. This also keeps the clamp and last()
    // below off an empty list.
    if (captions.isEmpty())
        return -1;
    QMessageBox box(dialogParent());
    box.setWindowTitle(m.untitled ? QString() : m.title.isEmpty() ? AppTitle::current() : m.title);
    box.setText(m.text);
    box.setIcon(qtIcon(m.icon));
    // One role for all, so the buttons stand in the program's order on every platform.
    QList<QPushButton*> pushButtons;
    for (const QString& caption : captions)
        pushButtons << box.addButton(caption, QMessageBox::ActionRole);
    box.setDefaultButton(pushButtons[std::clamp(m.defaultButton, 0, int(pushButtons.size()) - 1)]);
    // Escape chooses the last caption, so callers put their cancelling choice last.
    box.setEscapeButton(pushButtons.last());
    box.exec();
    const int chosen = int(pushButtons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    // When no caption button was clicked, the last index is returned, the same result as Escape.
    return chosen >= 0 ? chosen : int(pushButtons.size()) - 1;
}

std::optional<QString> QtUi::inputBox(const QString& prompt, const QString& title,
                                      const QString& defaultText)
{
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuleren"));
    // Cancelling or closing gives nullopt, while an accepted empty text comes back as an empty
    // string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtUi::chooseItem(const QString& prompt, const QString& title, const QStringList& items)
{
    if (items.isEmpty())
        return std::nullopt;
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(items.first());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuleren"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The chosen text is mapped back to its position; with equal texts, the first one's index is
    // returned.
    const int index = int(items.indexOf(dialog.textValue()));
    return index >= 0 ? std::optional<int>(index) : std::nullopt;
}

std::optional<QString> QtUi::openFileName(const FileDialogRequest& r)
{
    // The directory and file name are joined without a separator, so the directory is expected to
    // end in one, e.g. "C:\Data\" + "prijs.vdb".
    const QString start = r.fileName.isEmpty() ? r.directory : r.directory + r.fileName;
    const QString name =
        QFileDialog::getOpenFileName(dialogParent(), r.title, start, qtFileFilter(r.filter));
    // Qt returns an empty name when the dialog is cancelled.
    if (name.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(name);
}

std::optional<QStringList> QtUi::openFileNames(const FileDialogRequest& r)
{
    // A wildcard name ("*.vdb") stands in the name box, as the platform's dialog shows it.
    const QString start = r.fileName.isEmpty() ? r.directory : r.directory + r.fileName;
    const QStringList names =
        QFileDialog::getOpenFileNames(dialogParent(), r.title, start, qtFileFilter(r.filter));
    // An empty list means the dialog was cancelled.
    if (names.isEmpty())
        return std::nullopt;
    QStringList native;
    for (const QString& name : names)
        native << QDir::toNativeSeparators(name);
    return native;
}

std::optional<QString> QtUi::saveFileName(const FileDialogRequest& r)
{
    const QString start = r.fileName.isEmpty() ? r.directory : r.directory + r.fileName;
    const QString name =
        QFileDialog::getSaveFileName(dialogParent(), r.title, start, qtFileFilter(r.filter), nullptr,
                                     QFileDialog::DontConfirmOverwrite); // askSaveFileName asks, after the extension
    // An empty name means the dialog was cancelled; overwrite confirmation is left to the caller.
    if (name.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(name);
}

} // namespace vandrel
