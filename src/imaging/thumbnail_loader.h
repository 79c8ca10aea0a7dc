// Thumbnails of picture files, decoded on worker threads so a browser's GUI
// thread only ever places finished pictures (80 x 80 unless asked otherwise).
// Shared by the editor's browsers and the camera program's.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace idsnap {

inline constexpr int kThumbnailSize = 80;

// The picture of `fileName` scaled to fit `box`, its aspect kept. A JPEG
// uses its EXIF thumbnail when that is large enough, else a reduced-scale
// decode; both turned by the EXIF orientation when autoRotatePhoto (the
// program setting AutoRotatePhoto). Null with `error` set when the file
// cannot be read. Safe on any thread.
QImage LoadThumbnail(const QString& fileName, bool autoRotatePhoto, QSize box = QSize(kThumbnailSize, kThumbnailSize),
                     QString* error = nullptr);

// The tile standing for a picture file whose contents cannot be shown
// (damaged, cut short, or more than the loaders accept): a framed grey
// square of `box` with a torn picture drawn on it.
QImage BrokenPictureThumbnail(QSize box = QSize(kThumbnailSize, kThumbnailSize));

// Decodes a list of files on its own thread pool and reports each one back
// on the thread that owns the loader. A new Load or Cancel drops whatever an
// earlier batch has not reported yet.
class ThumbnailLoader : public QObject {
  Q_OBJECT
 public:
  // autoRotatePhoto: the program setting AutoRotatePhoto, given by whoever
  // makes the loader.
  explicit ThumbnailLoader(bool autoRotatePhoto, QObject* parent = nullptr);
  ~ThumbnailLoader() override;  // cancels and waits for the workers

  void Load(const QStringList& files, QSize box = QSize(kThumbnailSize, kThumbnailSize));
  void Cancel();
  // A batch is still being decoded.
  bool Busy() const { return pending_ > 0; }
  // Workers in use (the program's concurrency budget by default).
  void SetMaxThreads(int count);
  int MaxThreads() const;
  bool AutoRotatePhoto() const { return autoRotatePhoto_; }
  // Called on the worker before each file of the batches loaded after it
  // is set; tests hold a decode there.
  void SetLoadGate(std::function<void(const QString&)> gate) { gate_ = std::move(gate); }

 signals:
  // A file that is there but cannot be decoded gets BrokenPictureThumbnail;
  // `thumbnail` is null only when the file cannot be opened (gone, or not
  // ours to read).
  void ThumbnailReady(const QString& fileName, const QImage& thumbnail);
  // Every file of the batch has been reported.
  void BatchFinished();

 private:
  void Deliver(int generation, const QString& fileName, const QImage& thumbnail);

  const bool autoRotatePhoto_;
  std::unique_ptr<QThreadPool> pool_;
  // Bumped by Load and Cancel; workers of an older batch stop early.
  std::shared_ptr<std::atomic<int>> generation_;
  int pending_ = 0;
  std::function<void(const QString&)> gate_;
};

}  // namespace idsnap
