// The camera program's thumbnail browser: the photos downloaded since the
// program started, as 120 x 120 thumbnails on a white grid. The user only
// scrolls and selects; the window appends and removes.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "imaging/thumbnail_loader.h"

class QListWidget;

namespace remote {

class RemoteImageBrowser : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThumbSize = 120;
  static constexpr int kHorizontalBorder = 7;
  static constexpr int kSelectionWidth = 3;

  explicit RemoteImageBrowser(QWidget* parent = nullptr);
  ~RemoteImageBrowser() override;

  int Count() const;
  // The first image with exactly this file name (letter case counts), -1 when none.
  int IndexOf(const QString& fileName) const;
  // Lists the file at the end and returns its index; the thumbnail follows
  // from a worker thread. A file that cannot be decoded stays listed with an
  // empty thumbnail.
  int Append(const QString& fileName);
  void Remove(int index);
  // The selected image, -1 when none.
  int Selected() const;
  // Selects an image (an index outside the list clears the selection);
  // ImageSelect is for the user's choices only.
  void Select(int index);
  QString FileName(int index) const;
  // Null until loaded, and for a file that cannot be decoded.
  QImage Thumbnail(int index) const;
  // Thumbnails still being decoded.
  bool Loading() const;

  QListWidget* View() const { return view_; }

 signals:
  void ImageSelect(int index);

 private:
  void LoadNext();
  void OnThumbnail(const QString& fileName, const QImage& thumbnail);
  void OnSelectionChanged();

  QListWidget* view_;
  idsnap::ThumbnailLoader loader_;
  // Files waiting for the loader: a new batch would drop the running one.
  QStringList waiting_;
  QImage brokenTile_;
  bool quiet_ = false;
};

}  // namespace remote
