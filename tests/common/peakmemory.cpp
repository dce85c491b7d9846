/*
 * Measures how far resident memory rises by resetting the kernel's peak-size mark at construction,
 * then comparing the later peak (VmHWM) with the size read just after the reset (VmRSS).
 */
#include "peakmemory.h"

#include "app/core/processmemory.h"

#include <QFile>

namespace vandrel::test {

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
    // Under AddressSanitizer available_ stays false and startKb_ stays zero.
    if (addressSanitizer)
        return;
    // "5" resets the peak to the present size (Linux 4.0 and later).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    available_ = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    clear.close();
    startKb_ = processStatusKb("VmRSS:");
    // The reset is believed only if the peak is within 1024 kB of the present size right after it;
    // an older kernel that ignores "5" leaves an earlier, higher peak and so fails this test.
    available_ = available_ && startKb_ > 0 && processStatusKb("VmHWM:") <= startKb_ + 1024;
}

double PeakMemory::growthMb() const
{
    return double(processStatusKb("VmHWM:") - startKb_) / 1024.0;
}

} // namespace vandrel::test
