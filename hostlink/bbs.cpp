/*
 * Builds the host link's window, a read-only status line above a row of four lamp panels, and
 * keeps it in step with the link purely through the link's signals. The link's busy and release
 * requests disable the window under a wait cursor and enable it again. Closing the window,
 * pressing Escape or destroying it unloads the link once, guarded by unloaded_. After that, the
 * main window is enabled again when one was given.
 */
#include "hostlink/bbs.h"

#include "app/core/events.h"
#include "app/core/helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace vandrel {

BBS::BBS(QWidget* mainWindow, LinkClock& clock)
    : ownLink_(std::make_unique<HostLink>(clock)), link_(*ownLink_), owner_(mainWindow), mainWindow_(mainWindow)
{
    // The installation's host values; the settings record is already the link's.
    link_.setHostValues(HostValues::load());
    build();
}

// The viewing form leaves ownLink_ and mainWindow_ empty, so release() enables no main window.
BBS::BBS(HostLink& link, QWidget* owner) : link_(link), owner_(owner)
{
    build();
}

void BBS::build()
{
    setObjectName(QStringLiteral("BBS"));
    setWindowTitle(QStringLiteral("Modemcommunicatie"));
    setModal(false);

    Modem_ = new QLineEdit;
    Modem_->setObjectName(QStringLiteral("Modem"));
    Modem_->setReadOnly(true);
    Modem_->setFont(QFont(QStringLiteral("Arial"), 10));
    Modem_->setMinimumWidth(380);
    Modem_->installEventFilter(this);

    auto* lampRow = new QGridLayout;
    const struct {
        HostLink::Lamp lamp;
        const char* name;
        const char* caption;
    } panels[] = {{HostLink::Carrier, "CDPanel", "Carrier"},
                  {HostLink::Ready, "MRpanel", "Ready"},
                  {HostLink::Transmit, "SDPanel", "Transmit"},
                  {HostLink::Receive, "RDPanel", "Receive"}};
    int column = 0;
    for (const auto& p : panels) {
        auto* panel = new QLabel(QString::fromLatin1(p.caption));
        panel->setObjectName(QString::fromLatin1(p.name));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAutoFillBackground(true);
        panel->setMinimumSize(84, 24);
        lamps_[p.lamp] = panel;
        lampRow->addWidget(panel, 0, column++);
        // Each panel starts painted in the off colour, the button face.
        showLamp(p.lamp, HostLink::LampOff);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Modem_);
    layout->addLayout(lampRow);

    connect(&link_, &HostLink::modemMsgChanged, this, &BBS::showStatus);
    connect(&link_, &HostLink::lampChanged, this, &BBS::showLamp);
    // The lambdas run in this window's context, so the connections end when it is destroyed.
    connect(&link_, &HostLink::showRequested, this, [this] { show(); });
    connect(&link_, &HostLink::releaseRequested, this, [this] {
        setEnabled(true);
        unsetCursor();
    });
    connect(&link_, &HostLink::busyRequested, this, [this] {
        setEnabled(false);
        setCursor(Qt::WaitCursor);
    });
}

BBS::~BBS()
{
    // The link's signals reach this window no more (a viewed link outlives it).
    disconnect(&link_, nullptr, this, nullptr);
    // Reached only when no close ran first; the link is then unloaded here, without the hourglass.
    if (!unloaded_) {
        link_.unload();
        release();
    }
}

QColor BBS::lampColour(quint32 value)
{
    if (value == HostLink::LampOff)
        return QApplication::palette().color(QPalette::Button);
    // The low byte is red. For example, 0x000000FF gives (255, 0, 0), and 0x00FF0000 gives pure
    // blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

void BBS::showLamp(int lamp, quint32 colour)
{
    QLabel* panel = lamps_[lamp];
    // A lamp slot that no panel filled is ignored.
    if (!panel)
        return;
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, lampColour(colour));
    p.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(p);
    // repaint() paints at once instead of scheduling a later update, so the change shows while the
    // caller keeps the event loop busy.
    panel->repaint();
}

void BBS::showStatus(const QString& text)
{
    Modem_->setText(text);
    Modem_->repaint();
    // The focus stays on the window while it shows, but a message box keeps its own.
    if (isVisible() && !QApplication::activeModalWidget()) {
        activateWindow();
        setFocus();
    }
}

void BBS::showEvent(QShowEvent* event)
{
    // Above the main window without being its child (see the class comment).
    if (owner_ && owner_->window()->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(owner_->window()->windowHandle());
    QDialog::showEvent(event);
    CenterForm(this);
}

bool BBS::eventFilter(QObject* watched, QEvent* event)
{
    // The status line takes no keys.
    if (watched == Modem_ && event->type() == QEvent::KeyPress)
        return true;
    return QDialog::eventFilter(watched, event);
}

void BBS::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) {
        // Set first: the hang-up below pumps events, and a second close must not run it
        // again.
        unloaded_ = true;
        {
            WaitCursor hourglass;
            link_.unload();
        }
        release();
    }
    QDialog::closeEvent(event);
}

void BBS::reject()
{
    // The first Escape goes through close() and its hang-up; once unloaded, the dialog's own
    // reject runs.
    if (unloaded_)
        QDialog::reject();
    else
        close();
}

void BBS::release()
{
    // Setting the flag here also keeps the destructor from unloading again.
    unloaded_ = true;
    if (mainWindow_) {
        mainWindow_->setEnabled(true);
        mainWindow_->activateWindow();
        mainWindow_->setFocus();
    }
}

} // namespace vandrel
