// Turning picture files on disk by quarter turns, and the EXIF thumbnail of
// a JPEG. A JPEG turns losslessly (its coefficients are moved, not
// re-encoded) where its edge blocks allow, else once more at its own tables;
// every pixel stays, its EXIF thumbnail turns with it and its orientation tag
// becomes 1, so no viewer turns it a second time. Every write is whole or
// nothing.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/picture_files.h"

namespace idsnap {

// Why the turn leaves a file as it is although the picture could be read.
enum class TurnRefusal {
  None,
  SeveralPictures,  // pages, frames or images of which the turn would keep one
  Video,            // a video, under any name
  DataAfter,        // data after the picture (a second JPEG, a video clip)
  NameMismatch,     // contents of another format than the name says
  KindNotWritten,   // a format the program reads but does not write (RAW, metafiles, PSD)
  DataDropped,      // data besides the pixels that writing it again would drop (a colour profile, an editor's data)
};

// What the user is told of a refusal: what is in the file and what to do.
// `held` names what this file holds, when the turn could tell. Empty for
// None.
QString TurnRefusalText(TurnRefusal refusal, const QStringList& held = {});

// What the user is told when the disk refuses the turned file, and what to
// do. Empty for None and Other.
QString TurnWriteFailureText(WriteFailure failure);

// degreesCw: 90, 180 or 270. JPEG (by content) through a lossless transform;
// other pictures that Qt reads and writes are decoded, turned and written in
// their own format, held to the picture loader's bounds first; a TIFF
// through libtiff, with its compression and the tags libtiff carries. A file is
// written back only when the turn holds all of it, as its own bytes show:
// pictures of several pages or frames, data after the picture (padding of
// zero or 0xFF bytes aside), videos under any name and contents other than
// the name says are refused, and so is a picture holding anything besides
// its pixels that writing it again would drop (its colour profile and a
// PNG's colour chunks are carried). False with `error` set when nothing was
// written; `refused`, when given, then receives the loader's kind of failure
// for a picture the loader would refuse too (None for other failures),
// `why` the turn's own reason and `written` why the disk refused the turned
// file (each None for other failures), and `held` what the file holds that
// the turn refused for (empty when it cannot tell).
bool RotatePictureFile(const QString& fileName, int degreesCw, QString& error, LoadFailure* refused = nullptr,
                       TurnRefusal* why = nullptr, SaveFailure* written = nullptr, QStringList* held = nullptr);

// JPEG bytes turned with every pixel: losslessly when the edge blocks move
// whole, else through the samples at the file's own tables, its segments
// kept either way. Empty with `error` set on failure; `refused`, when
// given, then receives the loader's kind of failure for a picture the loader
// would refuse too (None for other failures).
QByteArray RotateJpegData(const QByteArray& jpeg, int degreesCw, QString& error, LoadFailure* refused = nullptr);

// The EXIF thumbnail bytes (a small JPEG) of a JPEG file's data; empty when
// there is none. `orientation` receives the EXIF orientation (1 without).
QByteArray ExifThumbnail(const QByteArray& jpegHead, int* orientation = nullptr);

// The EXIF orientation (1 to 8; 1 when absent) of JPEG data.
int JpegOrientation(const QByteArray& jpeg);

}  // namespace idsnap
