/*
 * Declares QtUi, the final Ui implementation that shows real Qt dialogs, one override per kind of
 * dialog. It holds no state, so each call builds and runs its own modal dialog and returns the
 * user's choice.
 */
#pragma once

#include "app/core/ui.h"

namespace vandrel {

// The real dialogs.
class QtUi final : public Ui {
public:
    MsgAnswer message(const Message& message) override;
    // Returns the index of the chosen caption, or -1 for an empty list.
    int messageWithCaptions(const Message& message, const QStringList& captions) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText) override;
    std::optional<int> chooseItem(const QString& prompt, const QString& title,
                                  const QStringList& items) override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;
    std::optional<QStringList> openFileNames(const FileDialogRequest& request) override;
};

} // namespace vandrel
