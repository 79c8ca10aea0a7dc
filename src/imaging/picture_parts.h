// What a picture file holds besides the one picture the readers decode,
// read from the file's own structure (never from what a reader reports: Qt's
// TIFF reader, for one, counts a single image once asked for the size).
// Whoever writes a decoded picture back over its file would lose the rest.
#pragma once

#include <QByteArray>

namespace idsnap::picture_files {

enum class PictureExtra {
  None,          // one picture, and nothing after it but padding
  MorePictures,  // further pages, frames or images (TIFF, GIF, PNG, WebP, icons, Netpbm)
  DataAfter,     // bytes after the picture's end (a second JPEG, a video clip)
};

// By the content's signature: JPEG, PNG, GIF, TIFF, BMP, PCX, icons and
// cursors, WebP and Netpbm. Zero and 0xFF bytes after a picture are padding
// (Netpbm also whitespace). A structure cut short or damaged gives None:
// the decoder judges it. Other formats give None.
PictureExtra PictureExtraOf(const QByteArray& data);

}  // namespace idsnap::picture_files
