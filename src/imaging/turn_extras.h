// What a PNG, TIFF or WebP file holds besides its pixels, for the turn that
// decodes a picture and writes it again through Qt's writer: the PNG's
// colour chunks carried over byte for byte, the TIFF's compression asked of
// the writer, and the check that the written file still holds everything
// else the original held (text, colour profile, tags, chunks), read from both
// files' own bytes. Every length and offset read is checked.
#pragma once

#include <QByteArray>

namespace idsnap::turn_extras {

// A PNG as written, its colour chunks (iCCP, sRGB, gAMA, cHRM) replaced by
// the original's, right after the header where the format wants them.
// `written` unchanged when either is no PNG.
QByteArray WithPngColour(const QByteArray& original, const QByteArray& written);

// The TIFF compression of the first image (1 none); 0 when unreadable.
int TiffCompression(const QByteArray& tiff);

// True when `written` holds everything `original` holds besides its pixels
// and their layout; format as Qt names it. Formats not looked into: true.
bool KeepsAll(const QByteArray& format, const QByteArray& original, const QByteArray& written);

}  // namespace idsnap::turn_extras
