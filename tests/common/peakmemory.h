#pragma once

#include <QtGlobal>

namespace vandrel::test {

// How far the resident memory of this process rose above its size at construction,
// measured by the kernel (the high-water mark, reset on construction). Memory tests
// measure what a fault would pile up, never how long it takes.
class PeakMemory {
public:
    PeakMemory();
    // False where the figure says nothing: no resettable high-water mark in the kernel, or
    // a build with AddressSanitizer, whose quarantine keeps freed memory resident. Tests
    // then leave the memory check out and check the rest.
    bool available() const { return available_; }
    // Megabytes by which the peak since construction exceeds the size at construction.
    double growthMb() const;

private:
    qint64 startKb_ = 0;
    bool available_ = false;
};

} // namespace vandrel::test
