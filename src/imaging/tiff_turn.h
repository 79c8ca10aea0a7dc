// A TIFF turned by quarter turns through libtiff: the first directory's
// pixels turned sample for sample in their own layout (bits, samples,
// planes, sample format) and written again with the file's compression,
// predictor, byte order and every tag of the first directory that libtiff
// carries (resolution, colour profile, program, date, colour tags, page
// number, texts, XMP, IPTC). What it cannot carry is refused and named:
// several pages, sub-images, EXIF and GPS blocks, an editor's layers,
// private and unknown tags.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "imaging/jpeg_rotate.h"

namespace idsnap::tiff_turn {

struct Turned {
  QByteArray bytes;                         // the turned file; empty when not turned
  TurnRefusal refusal = TurnRefusal::None;  // why not, when the file holds what the turn cannot keep
  QStringList held;                         // what it holds, in the user's words
  LoadFailure failure = LoadFailure::None;  // the loader's kind, for a picture the loader refuses too
  QString error;                            // for the log
};

// degreesCw: 90, 180 or 270. The file's bytes are let go once read, so
// the caller hands them over.
Turned TurnTiff(QByteArray tiff, int degreesCw);

// The tag numbers of the first directory, read from the file's own bytes
// (classic and BigTIFF), and with `pages` the directories in the file's
// chain; false when the header or first directory does not fit the data.
// Reads no value, so it costs a pass over the entries at most.
bool FirstDirectoryTags(const QByteArray& tiff, QList<uint16_t>& tags, int* pages = nullptr);

// What a refusal names of a TIFF of several pages ("3 страницы"); empty for
// one page or no TIFF.
QStringList PagesHeld(const QByteArray& tiff);

}  // namespace idsnap::tiff_turn
