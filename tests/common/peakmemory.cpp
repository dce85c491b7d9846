#include "peakmemory.h"

#include <QFile>

namespace vandrel::test {

namespace {

qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

} // namespace

PeakMemory::PeakMemory()
{
    if (addressSanitizer)
        return;
    // "5" resets the peak to the present size (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    available_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    startKb_ = statusKb("VmRSS:");
    available_ = available_ && startKb_ > 0 && statusKb("VmHWM:") <= startKb_ + 1024;
}

double PeakMemory::growthMb() const
{
    return double(statusKb("VmHWM:") - startKb_) / 1024.0;
}

} // namespace vandrel::test
