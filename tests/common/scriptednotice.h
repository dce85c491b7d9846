#pragma once

// The busy notice of a wait on the database server as a test scripts it, and a measure of
// how long the event loop went without turning.

#include "app/core/busynotice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vandrel::test {

// Installed for its lifetime: counts the notices shown, notes when the last one came, and
// presses Annuleren cancelAfterMs after a notice showed (never when negative).
class ScriptedNotices {
public:
    explicit ScriptedNotices(int cancelAfterMs = -1) : cancelAfterMs_(cancelAfterMs)
    {
        clock_.start();
        BusyNotice::install([this](const QString& text) {
            ++shown;
            shownAtMs = clock_.elapsed();
            lastText = text;
            return std::make_unique<Notice>(*this);
        });
    }
    ~ScriptedNotices() { BusyNotice::install({}); }
    ScriptedNotices(const ScriptedNotices&) = delete;
    ScriptedNotices& operator=(const ScriptedNotices&) = delete;

    qint64 nowMs() const { return clock_.elapsed(); }

    int shown = 0;
    qint64 shownAtMs = -1;
    qint64 cancelledAtMs = -1; // when Annuleren was first seen pressed
    QString lastText;

private:
    class Notice final : public BusyNotice {
    public:
        explicit Notice(ScriptedNotices& script) : script_(script), shownAt_(script.nowMs()) {}
        bool cancelled() const override
        {
            if (script_.cancelAfterMs_ < 0 || script_.nowMs() - shownAt_ < script_.cancelAfterMs_)
                return false;
            if (script_.cancelledAtMs < 0)
                script_.cancelledAtMs = script_.nowMs();
            return true;
        }

    private:
        ScriptedNotices& script_;
        qint64 shownAt_;
    };

    int cancelAfterMs_;
    QElapsedTimer clock_;
};

// The longest time the event loop went without turning while this lives (a 10 ms timer).
class EventGaps {
public:
    EventGaps()
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        timer_.start(10);
    }
    qint64 longestMs() const { return std::max(longest_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace vandrel::test
