/*
 * Builds the modal dialog that chooses between local databases and an office PostgreSQL server,
 * filled from the ServerSettings read from the ini file at construction. settings() reads the
 * controls back into a copy of the loaded settings, so fields the dialog has no control for
 * survive. The test button and OK both go through testConnection, which disables the window and
 * sets checking_ so that reject() ignores Esc or closing while the probe waits. OK checks
 * problem() first, lets the user save despite a failed connection, then saves, and tells about the
 * restart only when something changed and the dialog was not opened at start-up.
 */
#include "browser/databasesettingsform.h"

#include "app/core/events.h"
#include "app/core/helpsystem.h"
#include "app/core/ui.h"
#include "catalogdb/serverprobe.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vandrel {

namespace {

// One title shared by the window and all of its message boxes.
const QString formTitle = QStringLiteral("Database-instelling");

struct TlsChoice {
    const char* mode;
    const char* caption;
};
// The first field is the mode that is stored and kept as the combo item's data; the caption is
// only shown. The combo lists the modes in this order.
const TlsChoice tlsChoices[] = {
    {"verify-full", "altijd TLS, certificaat en servernaam gecontroleerd (aanbevolen)"},
    {"verify-ca", "altijd TLS, certificaat gecontroleerd"},
    {"require", "altijd TLS, certificaat niet gecontroleerd"},
    {"prefer", "TLS als de server het aanbiedt, niet gecontroleerd"},
    {"allow", "zonder TLS, tenzij de server het eist"},
    {"disable", "nooit TLS"},
};

} // namespace

// loaded_ is read from iniFile_ in the initializer list, which works only because iniFile_ is
// declared before loaded_ in the class; swapping those members would read from an unconstructed
// string.
DatabaseSettingsForm::DatabaseSettingsForm(QString iniFile, QWidget* parent, bool atStartUp)
    : QDialog(parent), iniFile_(std::move(iniFile)), loaded_(ServerSettings::load(iniFile_)), atStartUp_(atStartUp)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(formTitle);
    auto* layout = new QVBoxLayout(this);

    auto* where = new QGroupBox(QStringLiteral("Waar staan de databases?"), this);
    auto* whereLayout = new QVBoxLayout(where);
    optLocal_ = new QRadioButton(QStringLiteral("Op &deze computer (één werkplek)"), where);
    optLocal_->setObjectName(QStringLiteral("optLocal"));
    optServer_ = new QRadioButton(QStringLiteral("Op de &kantoorserver (PostgreSQL, meer werkplekken)"), where);
    optServer_->setObjectName(QStringLiteral("optServer"));
    whereLayout->addWidget(optLocal_);
    whereLayout->addWidget(optServer_);
    layout->addWidget(where);

    auto* server = new QGroupBox(QStringLiteral("Kantoorserver"), this);
    auto* form = new QFormLayout(server);
    txtServer_ = new QLineEdit(loaded_.server, server);
    txtServer_->setObjectName(QStringLiteral("txtServer"));
    txtServer_->setPlaceholderText(QStringLiteral("naam of adres van de server"));
    txtPort_ = new QSpinBox(server);
    txtPort_->setObjectName(QStringLiteral("txtPort"));
    // The range covers every TCP port; setValue clamps a loaded port outside it to the nearest
    // end.
    txtPort_->setRange(1, 65535);
    txtPort_->setValue(loaded_.port);
    txtDatabase_ = new QLineEdit(loaded_.database, server);
    txtDatabase_->setObjectName(QStringLiteral("txtDatabase"));
    txtUser_ = new QLineEdit(loaded_.user, server);
    txtUser_->setObjectName(QStringLiteral("txtUser"));
    cmbTlsMode_ = new QComboBox(server);
    cmbTlsMode_->setObjectName(QStringLiteral("cmbTlsMode"));
    for (const TlsChoice& c : tlsChoices)
        cmbTlsMode_->addItem(QString::fromLatin1(c.mode) + QStringLiteral(": ") + QString::fromUtf8(c.caption),
                             QString::fromLatin1(c.mode));
    // A seat that comes to the server now starts with the check of the server; one set up
    // before keeps its mode.
    const int tls = cmbTlsMode_->findData(loaded_.isServer() ? loaded_.tlsMode : QStringLiteral("verify-full"));
    // When the wanted mode is not among the choices, findData gives -1 and prefer is selected
    // instead.
    cmbTlsMode_->setCurrentIndex(tls >= 0 ? tls : cmbTlsMode_->findData(QStringLiteral("prefer")));
    txtRootCert_ = new QLineEdit(loaded_.tlsRootCert, server);
    txtRootCert_->setObjectName(QStringLiteral("txtRootCert"));
    // The placeholder names the file that a default-constructed ServerSettings reports, standing
    // in the field while it is left empty.
    txtRootCert_->setPlaceholderText(QStringLiteral("leeg: ") + ServerSettings().rootCertificateFile());
    cmdRootCert_ = new QPushButton(QStringLiteral("B&laderen..."), server);
    cmdRootCert_->setObjectName(QStringLiteral("cmdRootCert"));
    auto* rootCert = new QHBoxLayout;
    rootCert->addWidget(txtRootCert_, 1);
    rootCert->addWidget(cmdRootCert_);
    form->addRow(QStringLiteral("&Server:"), txtServer_);
    form->addRow(QStringLiteral("&Poort:"), txtPort_);
    form->addRow(QStringLiteral("D&atabase:"), txtDatabase_);
    form->addRow(QStringLiteral("&Gebruiker:"), txtUser_);
    form->addRow(QStringLiteral("&Beveiliging:"), cmbTlsMode_);
    auto* rootCertLabel = new QLabel(QStringLiteral("&CA-certificaat:"), server);
    // The buddy makes the &C mnemonic focus the text field; the row's field is a layout, which
    // cannot take focus itself.
    rootCertLabel->setBuddy(txtRootCert_);
    form->addRow(rootCertLabel, rootCert);
    auto* password = new QLabel(QStringLiteral("Het wachtwoord staat niet in de instellingen, maar in het "
                                               "wachtwoordbestand van PostgreSQL op deze computer (~/.pgpass, "
                                               "op Windows %APPDATA%\\postgresql\\pgpass.conf)."),
                                server);
    password->setWordWrap(true);
    form->addRow(password);
    layout->addWidget(server);

    cmdTest_ = new QPushButton(QStringLiteral("&Verbinding testen"), this);
    cmdTest_->setObjectName(QStringLiteral("cmdTest"));
    lblResult_ = new QLabel(this);
    lblResult_->setObjectName(QStringLiteral("lblResult"));
    lblResult_->setWordWrap(true);
    lblResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblResult_->setMinimumWidth(420);
    layout->addWidget(cmdTest_, 0, Qt::AlignLeft);
    layout->addWidget(lblResult_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
    layout->addWidget(buttons);

    (loaded_.isServer() ? optServer_ : optLocal_)->setChecked(true);
    showEngine();
    // Only optServer_ is watched: both radios sit in one group box and are exclusive, so checking
    // optLocal_ also toggles optServer_.
    connect(optServer_, &QRadioButton::toggled, this, &DatabaseSettingsForm::showEngine);
    connect(cmdTest_, &QPushButton::clicked, this, &DatabaseSettingsForm::cmdTest_Click);
    connect(cmdRootCert_, &QPushButton::clicked, this, &DatabaseSettingsForm::cmdRootCert_Click);
    setHelpPage(this, QStringLiteral("kantoorserver.html"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DatabaseSettingsForm::cmdOK_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The form lives on the stack; exec() blocks until accept or reject, and Cancel leaves saved()
// false.
bool DatabaseSettingsForm::edit(const QString& iniFile, QWidget* parent, bool atStartUp)
{
    DatabaseSettingsForm form(iniFile, parent, atStartUp);
    form.exec();
    return form.saved();
}

ServerSettings DatabaseSettingsForm::settings() const
{
    ServerSettings s = loaded_;
    s.engine = optServer_->isChecked() ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    // Texts are trimmed so stray spaces do not end up in the saved server, database or user names.
    s.server = txtServer_->text().trimmed();
    s.port = txtPort_->value();
    s.database = txtDatabase_->text().trimmed();
    s.user = txtUser_->text().trimmed();
    // The item data holds the bare mode, not the caption that is shown.
    s.tlsMode = cmbTlsMode_->currentData().toString();
    s.tlsRootCert = txtRootCert_->text().trimmed();
    return s;
}

void DatabaseSettingsForm::showEngine()
{
    const bool server = optServer_->isChecked();
    // The server fields and the test button follow the radio; for a local setup their values stay
    // in place behind disabled controls and are not cleared.
    for (QWidget* w : std::initializer_list<QWidget*>{txtServer_, txtPort_, txtDatabase_, txtUser_, cmbTlsMode_,
                                                   txtRootCert_, cmdRootCert_, cmdTest_})
        w->setEnabled(server);
    // The old result goes, so a message from an earlier test never stands next to a different
    // choice.
    lblResult_->clear();
}

void DatabaseSettingsForm::cmdRootCert_Click()
{
    const QString current = txtRootCert_->text().trimmed();
    // The file dialog opens in the folder of the current file, or in that of the default
    // certificate when the field is empty.
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Certificaat van de kantoor-CA"),
        current.isEmpty() ? QFileInfo(ServerSettings().rootCertificateFile()).path() : QFileInfo(current).path(),
        QStringLiteral("Certificaten (*.crt *.pem *.cer);;Alle bestanden (*)"));
    if (!chosen.isEmpty())
        txtRootCert_->setText(QDir::toNativeSeparators(chosen));
}

void DatabaseSettingsForm::cmdTest_Click()
{
    testConnection(settings());
}

ServerCheck DatabaseSettingsForm::testConnection(const ServerSettings& s)
{
    lblResult_->setText(QStringLiteral("Verbinding maken met %1...").arg(s.serverName()));
    // Events run while the check waits: the window takes no input meanwhile (a second
    // click would start a check inside this one), and Esc does not close it half way.
    setEnabled(false);
    checking_ = true;
    ServerCheck check;
    {
        // The wait cursor is scoped to the probe alone, so it is gone before the result is shown.
        const WaitCursor wait;
        check = ServerProbe::check(s);
    }
    checking_ = false;
    setEnabled(true);
    lblResult_->setText(check.message);
    // The colour stays until the next test sets it again; showEngine clears only the text.
    lblResult_->setStyleSheet(check.ok() ? QStringLiteral("color: darkgreen") : QStringLiteral("color: darkred"));
    // The window grows with the message instead of squeezing the other texts.
    adjustSize();
    return check;
}

void DatabaseSettingsForm::reject()
{
    // Closing the window while a check waits would leave the check without its window.
    if (!checking_)
        QDialog::reject();
}

void DatabaseSettingsForm::cmdOK_Click()
{
    const ServerSettings s = settings();
    // An empty problem() means the settings are acceptable; any other text is shown and the window
    // stays open for correction.
    if (const QString problem = s.problem(); !problem.isEmpty()) {
        msgBox(problem, MsgIcon::Warning, MsgButtons::Ok, formTitle);
        return;
    }
    if (s.isServer()) {
        // A server choice is probed again on OK even after a manual test, since the fields may
        // have changed in between.
        const ServerCheck check = testConnection(s);
        // A seat may be set up before the server is ready: the user decides.
        if (!check.ok() && msgBox(check.message + QStringLiteral("\n\nWilt u deze instelling toch opslaan?"),
                                  MsgIcon::Warning, MsgButtons::YesNo, formTitle, 1) != MsgAnswer::Yes)
            return;
    }
    QString error;
    // save reports its reason through error; on failure saved_ stays false and the window stays
    // open.
    if (!s.save(iniFile_, &error)) {
        msgBox(error, MsgIcon::Warning, MsgButtons::Ok, formTitle);
        return;
    }
    saved_ = true;
    // The whole settings are compared, so saving unchanged values gives no restart message.
    if (s != loaded_ && !atStartUp_)
        msgBox(QStringLiteral("De nieuwe instelling geldt vanaf de volgende start van Vandrel Catalogus."),
               MsgIcon::Information, MsgButtons::Ok, formTitle);
    // saved_ is already set when accept() closes the window, so edit() returns true.
    accept();
}

} // namespace vandrel
