// What a PNG or WebP file holds besides its pixels, for the turn that
// decodes a picture and writes it again through Qt's writer: the PNG's
// colour chunks and background carried over byte for byte and its time of
// change made the turn's, and the check that the written file still holds
// everything else the original held (text, colour profile, chunks), read
// from both files' own bytes. Every length and offset read is checked, and
// each walk costs a pass over the chunks.
#pragma once

#include <QByteArray>
#include <QDateTime>

namespace idsnap::turn_extras {

// A PNG as written with what the original holds that does not depend on
// the pixels' geometry: its colour chunks (iCCP, sRGB, gAMA, cHRM) right
// after the header, its background (bKGD) before the pixel data where it
// still fits the written colour type, bit depth and palette, and, when it
// held a time of change (tIME), `changed` (taken as UTC) in its place. What
// the writer made of these itself is left out. `written` unchanged when
// either is no PNG.
QByteArray WithPngCarried(const QByteArray& original, const QByteArray& written, const QDateTime& changed);

// True when `written` holds everything `original` holds besides its pixels
// and their layout; format as Qt names it. Formats not looked into: true.
bool KeepsAll(const QByteArray& format, const QByteArray& original, const QByteArray& written);

}  // namespace idsnap::turn_extras
