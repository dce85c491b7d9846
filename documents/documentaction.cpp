/*
 * Turns a caption into a document command and drives the hidden Action label. send finds the label
 * by its object name and sets the empty text before the command, so captionChanged fires even when
 * the same command is sent twice.
 */
#include "documents/documentaction.h"

namespace vandrel {

DocumentCommand parseDocumentCommand(const QString& caption)
{
    // Uppercased once so the table compares exactly: "save" and "Save" both give Save.
    const QString c = caption.toUpper();
    if (c.isEmpty())
        return DocumentCommand::None;
    static const std::pair<const char*, DocumentCommand> commands[] = {
        {"NEW", DocumentCommand::New},     {"OPEN", DocumentCommand::Open},
        {"FASTOPEN", DocumentCommand::FastOpen}, {"SAVE", DocumentCommand::Save},
        {"SAVEAS", DocumentCommand::SaveAs}, {"CLOSE", DocumentCommand::Close},
        {"DELETE", DocumentCommand::Delete}, {"TEMPLATE", DocumentCommand::FromTemplate},
    };
    for (const auto& [name, command] : commands) {
        if (c == QLatin1String(name))
            return command;
    }
    // No trimming is done, so " SAVE" with a blank is Invalid.
    return DocumentCommand::Invalid;
}

QString invalidCommandText(const QString& caption, const QString& windowName)
{
    return QStringLiteral("Command '") + caption + QStringLiteral("'  is not valid in ") + windowName +
           QStringLiteral(".Action");
}

DocumentAction::DocumentAction(QWidget* window) : QLabel(window)
{
    // send finds the label by this object name.
    setObjectName(QStringLiteral("Action"));
    hide();
}

void DocumentAction::setCaption(const QString& caption)
{
    // Equal text raises no signal, which is why send clears the caption first.
    if (caption == text())
        return;
    setText(caption);
    emit captionChanged(caption);
}

bool DocumentAction::send(QWidget* window, const QString& command)
{
    // findChild also searches grandchildren and takes the first label named Action.
    auto* action = window ? window->findChild<DocumentAction*>(QStringLiteral("Action")) : nullptr;
    if (!action)
        return false;
    action->setCaption(QString());
    action->setCaption(command);
    return true;
}

} // namespace vandrel
