/*
 * ScriptedUi stands in for the Ui and installs itself while it lives. Each request is recorded
 * first and then answered from the front of its own queue, which the expect calls fill in order.
 * Messages, captioned messages, input boxes, choices and file dialogs each take from a different
 * queue. A request that finds its queue empty adds a non-fatal test failure and returns a
 * fallback: the first button, the message's default button, or std::nullopt.
 */
#include "scriptedui.h"

#include <gtest/gtest.h>

namespace vandrel::test {

namespace {
// The fallback for a plain message with no queued answer is its first button, e.g. YesNoCancel
// gives Yes and AbortRetryIgnore gives Abort.
MsgAnswer firstButton(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return MsgAnswer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
    case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    }
    // Reached only for a buttons value outside the cases listed above.
    return MsgAnswer::Ok;
}
} // namespace

ScriptedUi::ScriptedUi() { Ui::install(this); }
ScriptedUi::~ScriptedUi() { Ui::install(nullptr); }

void ScriptedUi::expectMessage(MsgAnswer answer) { answers_.enqueue(answer); }
void ScriptedUi::expectInput(std::optional<QString> answer) { inputs_.enqueue(std::move(answer)); }
void ScriptedUi::expectFile(std::optional<QString> answer) { files_.enqueue(std::move(answer)); }

QStringList ScriptedUi::messageTexts() const
{
    QStringList texts;
    for (const Message& m : messages_)
        texts << m.text;
    return texts;
}

int ScriptedUi::pendingAnswers() const
{
    // Counts the answers queued but not yet taken across all five queues, so zero means every
    // expected request came.
    return int(answers_.size() + inputs_.size() + files_.size() + choiceAnswers_.size() + buttons_.size());
}

MsgAnswer ScriptedUi::message(const Message& m)
{
    // The message is recorded and the hook runs before any answer is chosen, so both happen even
    // when the message is unexpected.
    messages_ << m;
    if (hook_)
        hook_(m);
    // A queued answer is taken even for an OK box; allowOk_ only spares an OK-only box the failure
    // when the queue is empty.
    if (!answers_.isEmpty())
        return answers_.dequeue();
    if (!(allowOk_ && m.buttons == MsgButtons::Ok))
        ADD_FAILURE() << "Unexpected message: \"" << m.text.toStdString() << "\" (title \""
                      << m.title.toStdString() << "\")";
    return firstButton(m.buttons);
}

void ScriptedUi::expectButton(int index) { buttons_.enqueue(index); }

int ScriptedUi::messageWithCaptions(const Message& m, const QStringList& captions)
{
    messages_ << m;
    captions_ << captions;
    if (hook_)
        hook_(m);
    // Captioned messages use buttons_ and never answers_, so an expectMessage answer is not
    // consumed here.
    if (!buttons_.isEmpty())
        return buttons_.dequeue();
    ADD_FAILURE() << "Unexpected message: \"" << m.text.toStdString() << "\" (buttons \""
                  << captions.join(QStringLiteral("\", \"")).toStdString() << "\")";
    // Without a queued index the message's own default button is pressed.
    return m.defaultButton;
}

std::optional<QString> ScriptedUi::inputBox(const QString& prompt, const QString&, const QString&)
{
    inputPrompts_ << prompt;
    if (inputs_.isEmpty()) {
        ADD_FAILURE() << "Unexpected input box: \"" << prompt.toStdString() << "\"";
        // Gives the same result as a queued std::nullopt, after the failure has been added.
        return std::nullopt;
    }
    return inputs_.dequeue();
}

void ScriptedUi::expectChoice(std::optional<int> answer) { choiceAnswers_.enqueue(answer); }

std::optional<int> ScriptedUi::chooseItem(const QString& prompt, const QString&, const QStringList& items)
{
    choices_ << items;
    if (choiceAnswers_.isEmpty()) {
        ADD_FAILURE() << "Unexpected choice: \"" << prompt.toStdString() << "\"";
        return std::nullopt;
    }
    return choiceAnswers_.dequeue();
}

std::optional<QString> ScriptedUi::nextFile(const FileDialogRequest& request)
{
    fileRequests_ << request;
    if (files_.isEmpty()) {
        ADD_FAILURE() << "Unexpected file dialog: \"" << request.title.toStdString() << "\"";
        return std::nullopt;
    }
    return files_.dequeue();
}

std::optional<QString> ScriptedUi::openFileName(const FileDialogRequest& r) { return nextFile(r); }
std::optional<QString> ScriptedUi::saveFileName(const FileDialogRequest& r) { return nextFile(r); }

} // namespace vandrel::test
