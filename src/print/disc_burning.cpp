/*
 * Helpers for burning a disc: they turn a drive's write speeds into list texts and back, choose
 * the volume label and a dated folder name, write the chosen items as files, and build the order
 * record. UpdateSpeedList asks the burner which speeds it accepts and formats each with
 * SpeedItemText. ReadSpeed turns a chosen text back into a speed using the same SpeedFactor.
 * SaveFiles returns the paths it wrote, which ClearFiles can remove again. DiscOrder lists the
 * same chosen items by their DiscItemCaptions.
 */
#include "print/disc_burning.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

#include "foundation/numerics.h"
#include "foundation/utils.h"
#include "imaging/picture_files.h"
#include "print/actions_print.h"

namespace idsnap::print {

// The divisor that turns a speed into the multiplier shown; every kind other than DVD and BluRay
// uses the last value.
double SpeedFactor(DiscKind kind) {
  switch (kind) {
    case DiscKind::DVD:
      return 1385;
    case DiscKind::BluRay:
      return 4495.5;
    default:
      return 176.46;
  }
}

QString SpeedItemText(int32_t acceptedSpeed, DiscKind kind) {
  const int32_t factor = Round(acceptedSpeed / SpeedFactor(kind));
  return QString::number(factor) + u'x' + QStringLiteral(" (") +
         QLocale(QLocale::Russian, QLocale::Russia).toString(qlonglong(acceptedSpeed)) + QStringLiteral(" КБ/сек.)");
}

// n is the top multiplier, for example 7058 / 176.46 → 40. Speeds are then requested from n·f down
// to 1·f, and each is shown as the speed the drive reports accepting. A text is added only once,
// since several requests can be accepted as the same speed.
QStringList UpdateSpeedList(DiscBurner& burner) {
  if (!burner.DriveCanWrite()) return {QStringLiteral("Не поддерживает запись")};
  const DiscKind kind = burner.Disc();
  const double f = SpeedFactor(kind);
  const int32_t n = Round(burner.MaxWriteSpeed() / f);
  QStringList items;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t accepted = burner.SetDeviceSpeed(0, Round(f * (n - i)));
    const QString text = SpeedItemText(accepted, kind);
    if (!items.contains(text)) items.push_back(text);
  }
  return items;
}

// Only the number before "x" counts: "40x (…)" with factor 176.46 gives Round(7058.4) = 7058. A
// text with no leading number, such as the no-write item, gives 0.
int32_t ReadSpeed(const QString& item, DiscKind kind) {
  const int x = int(item.indexOf(u'x'));
  bool ok = false;
  const int32_t factor = (x > 0 ? item.left(x) : item).trimmed().toInt(&ok);
  return ok ? Round(factor * SpeedFactor(kind)) : 0;
}

// Capped at 11 characters; an empty text gets the fixed label.
QString DiscVolumeLabel(const QString& text) { return text.isEmpty() ? QStringLiteral("PhotoCD") : text.left(11); }

QString UniqueDiscFolder(const QDate& day, const QStringList& existing) {
  // The locale's short date may hold "/": the folder name is fixed.
  const QString name = day.toString(QStringLiteral("dd.MM.yyyy"));
  if (!existing.contains(name, Qt::CaseInsensitive)) return name;
  // Tries name_0, name_1 and so on, compared without case, until one is free.
  for (int i = 0;; ++i) {
    const QString candidate = name + u'_' + QString::number(i);
    if (!existing.contains(candidate, Qt::CaseInsensitive)) return candidate;
  }
}

const std::array<QString, kDiscItems>& DiscItemCaptions() {
  static const std::array<QString, kDiscItems> captions{
      QStringLiteral("Исходная фотография"), QStringLiteral("Исходная фотография с обработкой"),
      QStringLiteral("Готовая фотография"), QStringLiteral("Текущий макет для печати")};
  return captions;
}

QStringList SaveFiles(const DiscSources& sources, const std::array<bool, kDiscItems>& chosen, const QString& folder) {
  QStringList written;
  // k counts only written files, so names stay "Фото 1", "Фото 2"… even when a chosen item fails.
  int k = 1;
  for (int item = 0; item < kDiscItems; ++item) {
    if (!chosen[size_t(item)]) continue;
    // Items 0 and 1 get ".jpg", items 2 and 3 get ".png".
    const QString ext = item < 2 ? QStringLiteral(".jpg") : QStringLiteral(".png");
    const QString name = GetUniqueFileName(folder, QStringLiteral("Фото ") + QString::number(k), ext);
    bool ok = false;
    switch (item) {
      case 0:
        ok = !sources.SourceFile.isEmpty() && QFile::copy(sources.SourceFile, name);
        break;
      case 1:
        ok = !sources.SourceBitmap.Empty() && SavePrintBitmap32ToFile(sources.SourceBitmap, name, -1);
        break;
      case 2:
        ok = !sources.FinalBitmap.Empty() && SavePrintBitmap32ToFile(sources.FinalBitmap, name, -1);
        break;
      default:
        ok = sources.SavePage && sources.SavePage(name);
        break;
    }
    // An item counts as written only if its step succeeded and the file is really there.
    if (ok && QFileInfo::exists(name)) {
      written.push_back(name);
      ++k;
    }
  }
  return written;
}

void ClearFiles(QStringList& files) {
  for (const QString& f : files) QFile::remove(f);
  files.clear();
}

TOrderRecord DiscOrder(const QString& sourceFile, const std::array<bool, kDiscItems>& chosen, double price,
                       const QDateTime& now) {
  TOrderRecord order(now);
  order.IdAction = idaBurnCD;
  order.Files = sourceFile;
  order.CopyCount = 1;
  order.TotalPrice = price;
  order.PhotosPrice = PriceText(price);
  for (int item = 0; item < kDiscItems; ++item) {
    if (!chosen[size_t(item)]) continue;
    // The sheet's line closes the list without a line end.
    const QString end = item == kDiscItems - 1 ? QString() : QStringLiteral("\r\n");
    order.Formats += DiscItemCaptions()[size_t(item)] + end;
    // Each chosen item adds one line to both Formats and PhotosCount, so their lines pair up.
    order.PhotosCount += QStringLiteral("1") + end;
  }
  return order;
}

}  // namespace idsnap::print
