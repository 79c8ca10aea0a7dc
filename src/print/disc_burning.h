// Writing the order's pictures to a disc: what the window "Запись файлов на
// CD/DVD" asks of a burner, and its headless steps (the speed list, the
// chosen speed, the prepared files, the folder on the disc, the order).
#pragma once

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

#include "foundation/bitmap32.h"
#include "journal/orders_manager.h"

namespace idsnap::print {

enum class DiscKind { CD, DVD, BluRay };

// The drive and disc as the window needs them. Speeds in KB per second.
class DiscBurner {
 public:
  virtual ~DiscBurner() = default;
  // The names of the drives found; an empty list when none.
  virtual QStringList Drives() = 0;
  // Grabs the drive; false (LastError says why) when it cannot be had.
  virtual bool SelectDrive(int index) = 0;
  virtual bool DriveCanWrite() = 0;
  // A disc that can be written is in the selected drive.
  virtual bool Writable() = 0;
  virtual DiscKind Disc() = 0;
  virtual int32_t MaxWriteSpeed() = 0;
  // Asks for a speed and returns the one the drive accepted.
  virtual int32_t SetDeviceSpeed(int32_t readSpeed, int32_t writeSpeed) = 0;
  // Gives the label and returns the one kept (it may be shortened).
  virtual QString SetVolumeLabel(const QString& label) = 0;
  // True leaves the disc open for more sessions.
  virtual void SetMultisession(bool open) = 0;
  // The folders already in the root of the disc in the drive.
  virtual QStringList FoldersOnDisc() = 0;
  // Starts writing the files into a new root folder in the background;
  // false when writing could not start.
  virtual bool Start(const QString& folder, const QStringList& files) = 0;
  // Blocks written so far and the image's size in blocks.
  virtual std::pair<int64_t, int64_t> Progress() = 0;
  virtual void Cancel() = 0;
  // True once nothing runs any more (false after the time ran out).
  virtual bool WaitIdle(int milliseconds) = 0;
  // Lets the drive go.
  virtual void ReleaseDrive() = 0;
  virtual QString LastError() = 0;
  // Raised on the GUI thread when writing ended.
  std::function<void(bool failed)> OnWriteDone;
};

// KB per second at speed 1x: 176.46 for a CD, 1385 for a DVD, 4495.5 for a Blu-ray disc.
double SpeedFactor(DiscKind kind);
// "8x (1 412 КБ/сек.)": the factor, then the speed with the Russian group separator.
QString SpeedItemText(int32_t acceptedSpeed, DiscKind kind);
// From the fastest speed down to 1x, each as the drive accepts it, without
// repeats; the single item "Не поддерживает запись" when the drive cannot write.
QStringList UpdateSpeedList(DiscBurner& burner);
// The speed of an item: the number before its first "x" times the factor, rounded.
int32_t ReadSpeed(const QString& item, DiscKind kind);
// The label the edit keeps: at most 11 characters; empty gives "PhotoCD".
QString DiscVolumeLabel(const QString& text);
// The day's folder "dd.MM.yyyy", else with "_0", "_1" … when taken.
QString UniqueDiscFolder(const QDate& day, const QStringList& existing);

// The four items: the source photo, the edited source photo, the finished
// photo and the print sheet.
inline constexpr int kDiscItems = 4;
const std::array<QString, kDiscItems>& DiscItemCaptions();

struct DiscSources {
  QString SourceFile;                                     // item 1, copied byte for byte
  Bitmap32 SourceBitmap;                                  // item 2, as JPEG
  Bitmap32 FinalBitmap;                                   // item 3, as PNG
  std::function<bool(const QString& fileName)> SavePage;  // item 4, the sheet as PNG
};

// Writes the chosen items into `folder` as "Фото 1.jpg", "Фото 2.png" …, the
// number advancing only after a written file. The written paths in order.
QStringList SaveFiles(const DiscSources& sources, const std::array<bool, kDiscItems>& chosen, const QString& folder);
// Deletes the prepared files.
void ClearFiles(QStringList& files);

// The disc's order: idaBurnCD, one copy at the price, the chosen items'
// captions as its formats.
TOrderRecord DiscOrder(const QString& sourceFile, const std::array<bool, kDiscItems>& chosen, double price,
                       const QDateTime& now);

}  // namespace idsnap::print
