#include "foundation/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

#include "foundation/numerics.h"
#include "foundation/seam_slot.h"

namespace idsnap {

namespace {

// Without a screen (a console run) layouts still get sane numbers.
constexpr QSize kFallbackSize(1024, 768);
constexpr int kFallbackDpi = 96;

QScreen* Primary() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

class QtScreenInfo final : public ScreenInfo {
 public:
  QSize ScreenSize() override {
    QScreen* s = Primary();
    if (!s) return kFallbackSize;
    const double ratio = s->devicePixelRatio();
    const QSize size = s->size();
    return QSize(Round(size.width() * ratio), Round(size.height() * ratio));
  }
  int Dpi() override {
    QScreen* s = Primary();
    if (!s) return kFallbackDpi;
    const int dpi = Round(s->logicalDotsPerInch() * s->devicePixelRatio());
    return dpi > 0 ? dpi : kFallbackDpi;
  }
};

SeamSlot<ScreenInfo, QtScreenInfo> gScreenSlot;

}  // namespace

ScreenInfo& ScreenInfo::Current() { return gScreenSlot.Current(); }

ScreenInfo* ScreenInfo::Install(ScreenInfo* screen) { return gScreenSlot.Install(screen); }

}  // namespace idsnap
