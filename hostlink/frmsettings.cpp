/*
 * A modal dialog that edits the shared communication settings record. Form_Load fills the modem
 * list and the fields from that record, and PrmCommpoort_Click shows or hides the modem-only
 * controls for the chosen entry. The event filter limits which keys each field takes. cmdOK_Click
 * checks the fields in order, writes the file, and only then copies the values into the shared
 * record and saves the user number. cmdTest_Click logs in with the entered values without saving
 * them. The dialog reaches ports and the clock only through ModemServices; system() supplies the
 * real serial ports.
 */
#include "hostlink/frmsettings.h"

#include "app/core/helpers.h"
#include "app/core/helpsystem.h"
#include "app/core/privateprofile.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"
#include "hostlink/bbs.h"
#include "hostlink/hayesmodem.h"
#include "hostlink/hostvalues.h"
#include "hostlink/linkclock.h"
#include "hostlink/serialtransport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace vandrel {
namespace {

// cmdOK_Click accepts only these exact names, letter case included. All four are six characters,
// the stored field's length.
const QStringList protocols = {QStringLiteral("OBxfer"), QStringLiteral("Xmodem"), QStringLiteral("Ymodem"),
                               QStringLiteral("Zmodem")};
// Typed keys are compared after toUpper, so a lower-case t or w is accepted too.
const QString telephoneKeys = QStringLiteral("+()TW0123456789-");
// The user number that counts as unknown when the access code is filled in.
const QString defaultUserNumber = QStringLiteral("0000000");

// Keys without text, control characters (below 32 or DEL) and Ctrl/Alt chords pass the filter
// unchecked, so editing keys and shortcuts keep working.
bool isControlKey(const QKeyEvent* key)
{
    const QString text = key->text();
    return text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127 ||
           (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The port's settings: the link always uses 2400 baud, no parity, 8 data bits, 1 stop bit.
void showPortDetails(const QString& modem, QWidget* parent)
{
    // For a port the system does not list, the info fields are empty. They show as "(onbekend)",
    // and the device row falls back to the port name.
    const QSerialPortInfo info(modem);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("frmModemDetails"));
    dialog.setWindowTitle(QStringLiteral("Eigenschappen van ") + modem);
    auto* form = new QFormLayout;
    const auto row = [form](const QString& label, const QString& value) {
        auto* v = new QLabel(value.isEmpty() ? QStringLiteral("(onbekend)") : value);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, v);
    };
    row(QStringLiteral("Poort:"), modem);
    row(QStringLiteral("Apparaat:"), info.systemLocation().isEmpty() ? modem : info.systemLocation());
    row(QStringLiteral("Omschrijving:"), info.description());
    row(QStringLiteral("Fabrikant:"), info.manufacturer());
    // These rows are fixed text, not values read from the port.
    row(QStringLiteral("Snelheid:"), QStringLiteral("2400 bits per seconde"));
    row(QStringLiteral("Databits:"), QStringLiteral("8"));
    row(QStringLiteral("Pariteit:"), QStringLiteral("Geen"));
    row(QStringLiteral("Stopbits:"), QStringLiteral("1"));
    row(QStringLiteral("Datatransportbesturing:"), QStringLiteral("Geen"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace

ModemServices ModemServices::system()
{
    ModemServices s;
    s.modemNames = [] {
        QStringList names;
        for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
            names << port.portName();
        // Sorted before the extra device is added, so that device always comes last.
        names.sort();
        // A modem the system does not list as a serial port (a pseudo-terminal, such as
        // the host simulator's) is offered when $VANDREL_MODEM names its device.
        const QString extra = qEnvironmentVariable("VANDREL_MODEM").trimmed();
        if (!extra.isEmpty() && !names.contains(extra))
            names << extra;
        return names;
    };
    // Tests the port by opening the line and closing it at once. The port and modem objects are
    // destroyed when the lambda returns.
    s.lineOpens = [](const QString& modem) {
        SerialTransport port;
        HayesModem tapi(port, LinkClock::system());
        const bool opens = tapi.openLine(modem);
        tapi.closeLine();
        return opens;
    };
    s.showDetails = showPortDetails;
    return s;
}

bool FrmSettings::telephoneKeyAllowed(QChar key, int currentLength)
{
    // The length is the text left after the selection is replaced. At 20 characters every key is
    // refused; below that only the listed characters are accepted.
    return currentLength < CommSettings::TelephoneLength && telephoneKeys.contains(key.toUpper());
}

FrmSettings::FrmSettings(QWidget* parent, ModemServices services) : QDialog(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(QStringLiteral("Modeminstelling"));
    setModal(true);

    PrmCommpoort_ = new QComboBox;
    PrmCommpoort_->setObjectName(QStringLiteral("PrmCommpoort"));
    PrmCommpoort_->setMinimumContentsLength(24);
    PrmTelefoonnummer_ = new QLineEdit;
    PrmTelefoonnummer_->setObjectName(QStringLiteral("PrmTelefoonnummer"));
    PrmTelefoonnummer_->setMaxLength(CommSettings::TelephoneLength);
    PrmToegangscode_ = new QLineEdit;
    PrmToegangscode_->setObjectName(QStringLiteral("PrmToegangscode"));
    PrmToegangscode_->setMaxLength(CommSettings::CodeLength);
    PrmPrivecode_ = new QLineEdit;
    PrmPrivecode_->setObjectName(QStringLiteral("PrmPrivecode"));
    PrmPrivecode_->setMaxLength(CommSettings::CodeLength);
    PrmPrivecode_->setEchoMode(QLineEdit::Password);
    PrmFileTransfer_ = new QComboBox;
    PrmFileTransfer_->setObjectName(QStringLiteral("PrmFileTransfer"));
    // The user can type into the box, but typed text is never added to the list; cmdOK_Click
    // checks it against the protocol names.
    PrmFileTransfer_->setEditable(true);
    PrmFileTransfer_->setInsertPolicy(QComboBox::NoInsert);
    lblTelefoonnummer_ = new QLabel(QStringLiteral("&Telefoonnummer:"));
    lblTelefoonnummer_->setObjectName(QStringLiteral("lblTelefoonnummer"));
    lblTelefoonnummer_->setBuddy(PrmTelefoonnummer_);
    lblInternet_ = new QLabel(QStringLiteral(
        "TIP: gebruik deze optie alleen als u een snelle internet aansluiting heeft, bijv. mxStream of de Kabel, "
        "selecteer anders uw analoge of ISDN modem."));
    lblInternet_->setObjectName(QStringLiteral("lblInternet"));
    lblInternet_->setWordWrap(true);
    cmdOK_ = new QPushButton(QStringLiteral("&OK"));
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(QStringLiteral("&Annuleren"));
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdDetails_ = new QPushButton(QStringLiteral("&Details..."));
    cmdDetails_->setObjectName(QStringLiteral("cmdDetails"));
    cmdTest_ = new QPushButton(QStringLiteral("&Testen..."));
    cmdTest_->setObjectName(QStringLiteral("cmdTest"));
    cmdTest_->setToolTip(QStringLiteral("Inloggen op Orbisnet met deze gegevens, zonder ze op te slaan"));

    auto* grid = new QGridLayout;
    const auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Modem:"), PrmCommpoort_), 0, 0);
    grid->addWidget(PrmCommpoort_, 0, 1);
    grid->addWidget(cmdDetails_, 0, 2);
    grid->addWidget(lblTelefoonnummer_, 1, 0);
    grid->addWidget(PrmTelefoonnummer_, 1, 1);
    grid->addWidget(label(QStringLiteral("&Gebruiksnummer:"), PrmToegangscode_), 2, 0);
    grid->addWidget(PrmToegangscode_, 2, 1);
    grid->addWidget(label(QStringLiteral("P&rivécode:"), PrmPrivecode_), 3, 0);
    grid->addWidget(PrmPrivecode_, 3, 1);
    grid->addWidget(label(QStringLiteral("&Protocol:"), PrmFileTransfer_), 4, 0);
    grid->addWidget(PrmFileTransfer_, 4, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest_);
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblInternet_);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // The protocol box is not filtered. The filter treats every watched widget except the modem
    // box as a QLineEdit, so only line edits may join this list.
    for (QWidget* w : {static_cast<QWidget*>(PrmCommpoort_), static_cast<QWidget*>(PrmTelefoonnummer_),
                       static_cast<QWidget*>(PrmToegangscode_), static_cast<QWidget*>(PrmPrivecode_)})
        w->installEventFilter(this);
    // activated fires only on a user's choice, not on setCurrentIndex, so Form_Load calls
    // PrmCommpoort_Click itself.
    connect(PrmCommpoort_, &QComboBox::activated, this, &FrmSettings::PrmCommpoort_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &FrmSettings::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdDetails_, &QPushButton::clicked, this, &FrmSettings::cmdDetails_Click);
    connect(cmdTest_, &QPushButton::clicked, this, &FrmSettings::cmdTest_Click);
    Form_Load();
}

void FrmSettings::Form_Load()
{
    const CommSettings& record = commSettings();
    PrmCommpoort_->clear();
    // Without a modemNames service the list holds only the internet entry.
    QStringList modems = services_.modemNames ? services_.modemNames() : QStringList();
    // A modem saved earlier stays choosable even when the system does not list it now.
    const QString saved = record.modemName().trimmed();
    // A saved name is added only when it is not the internet choice and is missing from the list.
    // This lets findText below find it.
    if (!saved.isEmpty() && !record.viaInternet() && !modems.contains(saved))
        modems << saved;
    PrmCommpoort_->addItems(modems);
    // Always the last item; the index for the internet choice below relies on that.
    PrmCommpoort_->addItem(CommSettings::ViaInternet);
    PrmFileTransfer_->clear();
    PrmFileTransfer_->addItems(protocols);

    // The access code is the installation's user number; an unknown user number does not
    // wipe a code the file already holds.
    const QString userNumber = HostValues::load().userNumber.trimmed();
    // record refers to the shared object, so the code set here is what the field below shows.
    // Example: with user number "0000000", a stored code "1234567" stays; an empty stored code
    // becomes "0000000".
    if (userNumber != defaultUserNumber || record.accessCode().trimmed().isEmpty())
        commSettings().setAccessCode(userNumber);

    PrmTelefoonnummer_->setText(record.telephoneNumber().trimmed());
    PrmToegangscode_->setText(record.accessCode().trimmed());
    PrmPrivecode_->setText(record.privateCode().trimmed());
    // The stored value is padded to six characters, and every protocol name has six, so a stored
    // name shows unchanged.
    PrmFileTransfer_->setEditText(record.fileTransfer());
    const int index = record.viaInternet() ? PrmCommpoort_->count() - 1 : PrmCommpoort_->findText(saved);
    // An empty saved name leaves nothing selected, so OK refuses until a modem is chosen.
    PrmCommpoort_->setCurrentIndex(saved.isEmpty() ? -1 : index);
    PrmCommpoort_Click();
}

void FrmSettings::PrmCommpoort_Click()
{
    // An exact comparison with the list item itself. viaInternet, by contrast, trims and ignores
    // letter case.
    const bool internet = PrmCommpoort_->currentText() == CommSettings::ViaInternet;
    if (internet)
        PrmFileTransfer_->setEditText(QStringLiteral("OBxfer"));
    PrmFileTransfer_->setEnabled(!internet);
    cmdDetails_->setVisible(!internet);
    lblTelefoonnummer_->setVisible(!internet);
    PrmTelefoonnummer_->setVisible(!internet);
    lblInternet_->setVisible(internet);
}

// Always returns false. An empty message gives only the beep and the focus change.
bool FrmSettings::refuse(QWidget* field, const QString& message)
{
    QApplication::beep();
    if (!message.isEmpty())
        msgBox(message, MsgIcon::Warning);
    field->setFocus();
    return false;
}

void FrmSettings::cmdOK_Click()
{
    const QString modem = PrmCommpoort_->currentText();
    const bool internet = modem == CommSettings::ViaInternet;
    // The checks run in screen order, and the first failing field gets the focus. A modem passes
    // only when its line actually opens, so a missing lineOpens service refuses every modem.
    if (!internet && (modem.isEmpty() || !services_.lineOpens || !services_.lineOpens(modem))) {
        refuse(PrmCommpoort_, QStringLiteral("Ongeldig modem geselecteerd"));
        return;
    }
    // The number is only asked for a modem: over the internet it is hidden and unused.
    if (!internet && PrmTelefoonnummer_->text().trimmed().size() <= 5) {
        refuse(PrmTelefoonnummer_, QStringLiteral("Ongeldig telefoonnummer ingevoerd"));
        return;
    }
    if (!protocols.contains(PrmFileTransfer_->currentText())) {
        refuse(PrmFileTransfer_, QStringLiteral("Ongeldig protocol ingevoerd"));
        return;
    }
    // An empty access code is refused with a beep and focus only, without a message.
    if (PrmToegangscode_->text().isEmpty()) {
        refuse(PrmToegangscode_, QString());
        return;
    }
    if (PrmPrivecode_->text().isEmpty()) {
        refuse(PrmPrivecode_, QStringLiteral("Er is geen privecode ingevoerd"));
        return;
    }
    const CommSettings record = enteredSettings();
    // The message names the real cause (a full disk, no permission), not a guess.
    if (int error = 0; !commsettingsfile::save(record, &error)) {
        msgBox(QStringLiteral("De communicatie-instellingen kunnen niet worden opgeslagen.\n") +
                   soundsave::failureMessage(commsettingsfile::fileName(), error),
               MsgIcon::Critical);
        return;
    }
    commSettings() = record;
    // The settings are saved; a user number the settings file cannot take is said, not
    // passed over (the host sessions read it from there).
    if (!HostValues::saveUserNumber(record.accessCode().trimmed()))
        msgBox(QStringLiteral("Het gebruikersnummer kan niet worden opgeslagen.\n") +
                   soundsave::failureMessage(settingsFileName(), PrivateProfile::lastWriteError()),
               MsgIcon::Warning);
    accept();
}

CommSettings FrmSettings::enteredSettings() const
{
    // Each setter cuts its value to the field length and pads it with blanks.
    CommSettings record = commSettings();
    record.setTelephoneNumber(PrmTelefoonnummer_->text());
    record.setModemName(PrmCommpoort_->currentText());
    record.setFileTransfer(PrmFileTransfer_->currentText());
    record.setAccessCode(PrmToegangscode_->text());
    record.setPrivateCode(PrmPrivecode_->text());
    return record;
}

void FrmSettings::cmdTest_Click()
{
    const CommSettings entered = enteredSettings();
    // Only an empty modem is checked here. Other fields go to the login as entered, and nothing is
    // saved.
    if (entered.modemName().trimmed().isEmpty()) {
        refuse(PrmCommpoort_, QStringLiteral("Ongeldig modem geselecteerd"));
        return;
    }
    // The dialog is disabled while the session runs. The BBS object's scope ends before the dialog
    // is enabled again.
    setEnabled(false);
    {
        BBS bbs(this, services_.clock ? *services_.clock : LinkClock::system());
        bbs.link().setSettings(entered);
        bbs.link().setHostValues(HostValues::load());
        if (bbs.Connect(entered.connectionMode())) {
            bbs.setModemMsg(QStringLiteral("Ingelogd op Orbisnet"));
            msgBox(QStringLiteral("De verbinding met Orbisnet is gelukt: u bent ingelogd met deze gegevens."),
                   MsgIcon::Information);
        }
        // Closed whether or not the login succeeded.
        bbs.close();
    }
    setEnabled(true);
    activateWindow();
}

void FrmSettings::cmdDetails_Click()
{
    const QString modem = PrmCommpoort_->currentText();
    if (modem.isEmpty() || !services_.lineOpens || !services_.lineOpens(modem)) {
        refuse(PrmCommpoort_, QStringLiteral("Ongeldig modem geselecteerd"));
        return;
    }
    if (services_.showDetails)
        services_.showDetails(modem, this);
}

bool FrmSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the modem box also reapplies its choice, so the fields match it even when it changed
    // without an activated signal.
    if (event->type() == QEvent::FocusOut && watched == PrmCommpoort_)
        PrmCommpoort_Click();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only the keys that open, leave or confirm the list pass on. Any other key beeps and is
    // swallowed, so typing cannot change the choice.
    if (watched == PrmCommpoort_) {
        // Choose-only: the list is opened and moved with the mouse or F4/Alt+Down.
        if (key->key() == Qt::Key_F4 || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) || key->key() == Qt::Key_Escape ||
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        QApplication::beep();
        return true;
    }
    if (isControlKey(key))
        return false;
    const auto* edit = static_cast<QLineEdit*>(watched);
    // Counts what stays after typing replaces the selection. Example: 20 characters with 3
    // selected gives 17, so a key is still allowed in a code field.
    const int length = int(edit->text().size() - edit->selectedText().size());
    bool allowed = true;
    if (watched == PrmTelefoonnummer_)
        allowed = telephoneKeyAllowed(key->text().at(0), length);
    else if (watched == PrmToegangscode_ || watched == PrmPrivecode_)
        allowed = length < CommSettings::CodeLength;
    if (!allowed) {
        QApplication::beep();
        return true;
    }
    return false;
}

void FrmSettings::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Recentred after every resize, not only when first shown.
    CenterForm(this);
}

void FrmSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 opens the help topic. Every other key gets QDialog's handling, such as Esc to cancel
        // and Enter for the default OK button.
        showHelpTopic(programState().helpFile + QStringLiteral("Vandrel catalogus.chm"), 1021);
        return;
    }
    QDialog::keyPressEvent(event);
}

void loadCommunicationSettings(QWidget* parent, const ModemServices& services)
{
    // Called only for its side effect; the values are discarded here.
    HostValues::load(); // writes the "Orbisnet" section on the first start, for the user to find
    // When the file exists, it is loaded without showing the dialog.
    if (commsettingsfile::exists()) {
        commSettings() = commsettingsfile::load();
        return;
    }
    // With no file, the dialog opens on blank defaults with OBxfer. Cancelling keeps those
    // defaults in memory and writes no file.
    CommSettings defaults;
    defaults.setFileTransfer(QStringLiteral("OBxfer"));
    commSettings() = defaults;
    FrmSettings(parent, services).exec();
}

void showCommunicationSettings(QWidget* parent, const ModemServices& services)
{
    // Always opens the dialog on the current shared record.
    FrmSettings(parent, services).exec();
}

} // namespace vandrel
