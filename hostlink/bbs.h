#pragma once

#include "hostlink/hostlink.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;

namespace vandrel {

// BBS, "Modemcommunicatie": the host link's window with the status line and the four
// lamps. Closing (unloading) it hangs the link up.
//
// A session owns its link for as long as it runs and shows it in a BBS made with the
// viewing constructor: the user may close that window at any moment; the link lives on
// (down), the session sees the line down and ends, and it enables the main window itself.
// The owning constructor makes a window with a link of its own (the link is destroyed with
// it) that enables the main window when it unloads.
//
// The window is a top-level window kept above the main window (not its child): a session
// disables the main window, and a child would be disabled with it.
class BBS : public QDialog {
    Q_OBJECT
public:
    // mainWindow is enabled again and focused when the window unloads.
    explicit BBS(QWidget* mainWindow = nullptr, LinkClock& clock = LinkClock::system());
    // A view of a link that outlives the window; owner is the window it stays above.
    BBS(HostLink& link, QWidget* owner);
    ~BBS() override;

    HostLink& link() { return link_; }
    // The window's operations under their own names.
    bool Connect(int mode) { return link_.Connect(mode); }
    void Disconnect() { link_.Disconnect(); }
    void SendOut(const QByteArray& text) { link_.SendOut(text); }
    bool CDHolding() const { return link_.CDHolding(); }
    QString ModemMsg() const { return link_.ModemMsg(); }
    void setModemMsg(const QString& text) { link_.setModemMsg(text); }

    // The lamp colour of a 0x00BBGGRR value (the off value is the button face).
    static QColor lampColour(quint32 value);
    QLabel* lampPanel(HostLink::Lamp lamp) const { return lamps_[lamp]; }
    QLineEdit* statusLine() const { return Modem_; }

    // Escape closes the window like its close box: it hangs up.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showLamp(int lamp, quint32 colour);
    void showStatus(const QString& text);
    void release();

    std::unique_ptr<HostLink> ownLink_;
    HostLink& link_;
    QPointer<QWidget> owner_;      // the window this one stays above
    QPointer<QWidget> mainWindow_; // enabled again on unload (owning form only)
    QLineEdit* Modem_ = nullptr;
    QLabel* lamps_[4] = {};
    bool unloaded_ = false;
};

} // namespace vandrel
