// How far this process's resident memory rose at its peak during a test
// step: the peak is reset to what is resident when the probe is made.
#pragma once

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace idsnap::test {

// A field of /proc/self/status in KB (VmRSS: now, VmHWM: the peak).
inline size_t StatusKb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ')[0].toULongLong();
  return 0;
}

// The peak starts again from what is resident now.
inline bool ResetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// How far the peak rose above what was resident when it was reset.
class PeakRise {
 public:
  PeakRise() : ok_(ResetPeak()), base_(StatusKb("VmRSS:")) {}
  bool Ok() const { return ok_; }
  size_t Mb() const { return (std::max(StatusKb("VmHWM:"), base_) - base_) / 1024; }

 private:
  bool ok_;
  size_t base_;
};

}  // namespace idsnap::test
