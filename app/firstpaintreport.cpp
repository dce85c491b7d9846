/*
 * Watches a list view's viewport. At the first paint where the model has at least one row, it
 * prints a "first-paint" line with the steady-clock time in nanoseconds and the process's VmHWM
 * value, then ends the process at once. It does anything only when reportFirstPaint is called with
 * a list.
 */
#include "app/firstpaintreport.h"

#include "app/core/processmemory.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <chrono>

namespace vandrel {
namespace {

class FirstPaintWatch final : public QObject {
public:
    // Parented to the viewport, so it is deleted along with it; nothing else keeps the pointer.
    explicit FirstPaintWatch(QAbstractItemView* list)
        : QObject(list->viewport()), list_(list)
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && list_->model() && list_->model()->rowCount() > 0) {
            // Report once this paint is done.
            QTimer::singleShot(0, [] {
                // The steady clock counts from boot, the same in every process.
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-paint %lld %ld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                            static_cast<long>(processStatusKb("VmHWM:")));
                std::fflush(stdout);
                // _Exit runs no destructors or atexit handlers, so the fflush above is what gets
                // the line out.
                std::_Exit(0);
            });
        }
        // Returning false lets every paint still reach the viewport.
        return false;
    }

private:
    QAbstractItemView* list_;
};

} // namespace

bool firstPaintReportRequested() { return qEnvironmentVariableIsSet("VANDREL_REPORT_FIRST_PAINT"); }

void reportFirstPaint(QAbstractItemView* list)
{
    if (list)
        new FirstPaintWatch(list);
}

} // namespace vandrel
