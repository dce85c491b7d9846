#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel {

// Every message box, question, input box and file dialog of the program goes through
// this port, so tests can script the answers and check the texts.
enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 0; // 0 = first button, 1 = second, 2 = third
    QString title;         // empty: the current application title
    bool untitled = false; // a box whose title stays empty (title is then ignored)
};

struct FileDialogRequest {
    QString title;
    QString filter; // as the program writes it: "Orders (*.vdb)|*.vdb|Alle (*.*)|*.*"
    QString directory;
    QString fileName;
};

class Ui {
public:
    virtual ~Ui() = default;

    virtual MsgAnswer message(const Message& message) = 0;
    // std::nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                            const QString& defaultText) = 0;
    virtual std::optional<QString> openFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileName(const FileDialogRequest& request) = 0;
    // Several existing files at once; std::nullopt when the user cancels. By default one
    // file through openFileName.
    virtual std::optional<QStringList> openFileNames(const FileDialogRequest& request);
    // One of a short list of items (a non-editable choice with OK and Annuleren): its
    // index, or std::nullopt when the user cancels. By default nothing is chosen.
    virtual std::optional<int> chooseItem(const QString& prompt, const QString& title,
                                          const QStringList& items);
    // A message whose buttons carry captions of the program's own, left to right ("&"
    // before a key letter): the index of the button chosen. message.defaultButton is the
    // one Enter presses (message.buttons is not used); Escape and the close box answer the
    // last button, so the captions end in the way out. By default nothing is shown and
    // the last button is the answer.
    virtual int messageWithCaptions(const Message& message, const QStringList& captions);

    // The installed port; a QtUi until someone installs another.
    static Ui& instance();
    // Installs a port (not owned); nullptr restores the default Qt one.
    static void install(Ui* ui);
};

// Short forms for the common cases.
MsgAnswer msgBox(const QString& text, MsgIcon icon = MsgIcon::None,
                 MsgButtons buttons = MsgButtons::Ok, const QString& title = QString(),
                 int defaultButton = 0);
std::optional<QString> inputBox(const QString& prompt, const QString& title = QString(),
                                const QString& defaultText = QString());
// A message with buttons of its own captions (Ui::messageWithCaptions): the index chosen.
int msgBoxWithCaptions(const QString& text, MsgIcon icon, const QStringList& captions,
                       const QString& title = QString(), int defaultButton = 0);

// The one save dialog of the program: asks for a file name through the port, adds
// extension (without the dot) to a name that has none, refuses a name with wildcard
// characters ("*.vdo") and asks again, and only then, for a file that exists, asks
// whether to replace it (No asks for another name). The complete name, or std::nullopt
// when the user cancels.
std::optional<QString> askSaveFileName(FileDialogRequest request, const QString& extension);

// Splits a "Text (*.x)|*.x|..." filter into Qt's "Text (*.x);;..." form.
QString qtFileFilter(const QString& programFilter);

} // namespace vandrel
