#pragma once

#include "catalogdb/serverprobe.h"
#include "catalogdb/serversettings.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vandrel {

// The settings window for where the databases are: this computer (the files in the
// ProductFile folder) or the office server. Writes section [Database] of the settings
// file, tests the connection and says in Dutch what is wrong. The choice takes effect
// at the next start: the databases stay open for the whole run.
class DatabaseSettingsForm : public QDialog {
    Q_OBJECT
public:
    // atStartUp: the start-up opens it and goes on with what is saved, so there is no
    // "from the next start" to tell.
    explicit DatabaseSettingsForm(QString iniFile, QWidget* parent = nullptr, bool atStartUp = false);

    // Shows the window modally; true when the user saved new settings.
    static bool edit(const QString& iniFile, QWidget* parent = nullptr, bool atStartUp = false);

    // The settings as the controls show them.
    ServerSettings settings() const;
    bool saved() const { return saved_; }

    void cmdTest_Click();
    void cmdRootCert_Click();
    void cmdOK_Click();
    void reject() override;

private:
    void showEngine();
    // Checks s, shows the outcome under the button and returns it.
    ServerCheck testConnection(const ServerSettings& s);

    QString iniFile_;
    ServerSettings loaded_;
    bool saved_ = false;
    bool atStartUp_ = false;
    bool checking_ = false;
    QRadioButton* optLocal_ = nullptr;
    QRadioButton* optServer_ = nullptr;
    QLineEdit* txtServer_ = nullptr;
    QSpinBox* txtPort_ = nullptr;
    QLineEdit* txtDatabase_ = nullptr;
    QLineEdit* txtUser_ = nullptr;
    QComboBox* cmbTlsMode_ = nullptr;
    QLineEdit* txtRootCert_ = nullptr;
    QPushButton* cmdRootCert_ = nullptr;
    QPushButton* cmdTest_ = nullptr;
    QLabel* lblResult_ = nullptr;
};

} // namespace vandrel
