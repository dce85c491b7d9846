#pragma once

#include <QtGlobal>

namespace vandrel {

// A size the kernel keeps of this process, by its line in /proc/self/status ("VmRSS:" the
// resident memory now, "VmHWM:" its high-water mark), in kilobytes; -1 where the system
// keeps no such file.
qint64 processStatusKb(const char* field);

} // namespace vandrel
