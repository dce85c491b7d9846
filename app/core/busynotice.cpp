/*
 * Makes the notice that a lasting wait shows. It uses the installed factory when one is set, a
 * modal Qt window when the program runs a QApplication, and otherwise a notice that is never
 * cancelled. The window only records a cancel in a flag and never ends the wait itself: the
 * waiting code must keep events turning and poll cancelled(). The notice stays on screen for as
 * long as the returned object lives.
 */
#include "app/core/busynotice.h"

#include "app/core/apptitle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vandrel {

namespace {

// A function-local static, so the factory exists on first use and is the one object both show()
// and install() read and replace.
BusyNotice::Factory& installed()
{
    static BusyNotice::Factory factory;
    return factory;
}

// Used when there are no widgets: cancelled() is false for its whole life, so a wait with this
// notice only ends on its own.
class UnseenNotice final : public BusyNotice {
public:
    bool cancelled() const override { return false; }
};

// A small modal window: the text, a running bar and "Annuleren". The button takes no
// focus and Enter does nothing here, so keys typed for another window (a scanner's digits
// and Enter) never cancel the wait; the mouse or Escape do.
class NoticeWindow final : public QWidget {
public:
    explicit NoticeWindow(const QString& text)
        : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    {
        setObjectName(QStringLiteral("ServerWait"));
        setWindowTitle(AppTitle::programTitle);
        setWindowModality(Qt::ApplicationModal);
        // The window is a member of WindowNotice and dies with it, so Qt must not delete it when
        // it closes.
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("lblWait"));
        label->setWordWrap(true);
        auto* bar = new QProgressBar(this);
        // A range of 0..0 makes the bar run without a value, since the length of the wait is
        // unknown.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        auto* cancel = new QPushButton(QStringLiteral("Annuleren"), this);
        cancel->setObjectName(QStringLiteral("cmdAnnuleren"));
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
        cancel->setFocusPolicy(Qt::NoFocus);
        // The click only sets the flag; the wait sees it the next time it asks cancelled().
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(bar);
        layout->addLayout(buttons);
        setMinimumWidth(380);
    }
    bool cancelled_ = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        cancelled_ = true;
        event->ignore(); // the wait ends it
    }
    // Every other key is taken here and does nothing, so Enter and digits cannot act on the
    // notice.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            cancelled_ = true;
    }
};

class WindowNotice final : public BusyNotice {
public:
    // Shown in the constructor and hidden when the member window is destroyed, which ties the time
    // on screen to this object's lifetime.
    explicit WindowNotice(const QString& text) : window_(text)
    {
        window_.show();
        window_.raise();
    }
    bool cancelled() const override { return window_.cancelled_; }

private:
    NoticeWindow window_;
};

} // namespace

std::unique_ptr<BusyNotice> BusyNotice::show(const QString& text)
{
    if (installed())
        return installed()(text);
    // qobject_cast fails under a plain QCoreApplication, where no window can be shown.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::make_unique<WindowNotice>(text);
    return std::make_unique<UnseenNotice>();
}

void BusyNotice::install(Factory factory) { installed() = std::move(factory); }

} // namespace vandrel
