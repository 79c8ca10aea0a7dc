#include "imaging/turn_extras.h"

#include <zlib.h>

#include <QList>
#include <QSet>
#include <QString>
#include <QtEndian>
#include <algorithm>

namespace idsnap::turn_extras {

namespace {

// ---------------------------------------------------------------------------
// PNG

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

struct Chunk {
  QByteArray type;
  QByteArray data;
  QByteArray whole;  // length, type, data and CRC as in the file
};

// The chunks up to IEND; false when a length runs past the data.
bool PngChunks(const QByteArray& png, QList<Chunk>& chunks) {
  if (!png.startsWith(kPngSignature)) return false;
  for (qsizetype at = kPngSignature.size(); at + 12 <= png.size();) {
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    if (length > quint32(png.size() - at - 12)) return false;
    const Chunk chunk{png.mid(at + 4, 4), png.mid(at + 8, length), png.mid(at, qsizetype(length) + 12)};
    chunks << chunk;
    at += qsizetype(length) + 12;
    if (chunk.type == "IEND") return true;
  }
  return false;
}

bool IsColourChunk(const QByteArray& type) {
  return type == "iCCP" || type == "sRGB" || type == "gAMA" || type == "cHRM";
}

// A whole chunk of `type` holding `data`, its CRC made.
QByteArray MakeChunk(const QByteArray& type, const QByteArray& data) {
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(quint32(data.size()), out.data());
  out += type + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + 4), uInt(out.size() - 4))),
                        crc.data());
  return out + crc;
}

bool IsTime(const Chunk& chunk) { return chunk.type == "tIME" && chunk.data.size() == 7; }

const Chunk* Find(const QList<Chunk>& chunks, const char* type) {
  const auto at = std::find_if(chunks.begin(), chunks.end(), [&](const Chunk& c) { return c.type == type; });
  return at == chunks.end() ? nullptr : &*at;
}

// The length a bKGD has under a colour type: a grey level, three samples or
// a palette index; 0 for no valid type.
qsizetype BackgroundLength(char colourType) {
  switch (colourType) {
    case 0:
    case 4:
      return 2;
    case 2:
    case 6:
      return 6;
    case 3:
      return 1;
    default:
      return 0;
  }
}

// The chunks a background is judged against, found once.
struct Headers {
  const Chunk* fromHeader;
  const Chunk* toHeader;
  const Chunk* palette;
  const Chunk* written;
  Headers(const QList<Chunk>& before, const QList<Chunk>& after)
      : fromHeader(Find(before, "IHDR")),
        toHeader(Find(after, "IHDR")),
        palette(Find(before, "PLTE")),
        written(Find(after, "PLTE")) {}
};

// True when the original's background means the same colour in the written
// file: a sample of the same form and bit depth, or an index into the same
// palette.
bool BackgroundFits(const Headers& h, const QByteArray& background) {
  if (!h.fromHeader || !h.toHeader || h.fromHeader->data.size() < 10 || h.toHeader->data.size() < 10) return false;
  const QByteArray& from = h.fromHeader->data;
  const QByteArray& to = h.toHeader->data;
  const qsizetype length = BackgroundLength(to[9]);
  if (length == 0 || background.size() != length || BackgroundLength(from[9]) != length) return false;
  if (to[9] != 3) return from[8] == to[8];
  return from[9] == 3 && h.palette && h.written && h.palette->data == h.written->data &&
         quint8(background[0]) < h.written->data.size() / 3;
}

// A tIME of the moment, in UTC as the format has it.
QByteArray TimeChunk(const QDateTime& moment) {
  const QDateTime utc = moment.toUTC();
  QByteArray data(7, '\0');
  qToBigEndian<quint16>(quint16(utc.date().year()), data.data());
  data[2] = char(utc.date().month());
  data[3] = char(utc.date().day());
  data[4] = char(utc.time().hour());
  data[5] = char(utc.time().minute());
  data[6] = char(utc.time().second());
  return MakeChunk("tIME", data);
}

// The pixels, their layout and what the writer makes of the pixels anew.
bool IsPixelChunk(const QByteArray& type) {
  return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND" || type == "tRNS" || type == "pHYs";
}

// What one comparison inflates at most, over all its text chunks: a file of
// many small chunks that each inflate far costs no more than one large one.
constexpr qsizetype kInflateBudget = 64 << 20;

// zlib data of at most `budget` bytes once inflated, taken from `budget`;
// false when damaged or more.
bool Inflate(const QByteArray& data, QByteArray& out, qsizetype& budget) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  out.clear();
  int status = Z_OK;
  char buffer[16384];
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof(buffer);
    status = inflate(&z, Z_NO_FLUSH);
    const qsizetype made = qsizetype(sizeof(buffer) - z.avail_out);
    budget -= made;
    if (budget < 0) break;
    out.append(buffer, made);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END;
}

// A text chunk as what it says: keyword, language, translated keyword and
// text, whichever of the three chunks holds it. Empty when damaged.
QString TextOf(const Chunk& chunk, qsizetype& budget) {
  const QByteArray& d = chunk.data;
  const qsizetype keyEnd = d.indexOf('\0');
  if (keyEnd < 0) return {};
  const QString keyword = QString::fromLatin1(d.left(keyEnd));
  QString language, translated, text;
  if (chunk.type == "tEXt") {
    text = QString::fromLatin1(d.mid(keyEnd + 1));
  } else if (chunk.type == "zTXt") {
    QByteArray inflated;
    if (keyEnd + 2 > d.size() || !Inflate(d.mid(keyEnd + 2), inflated, budget)) return {};
    text = QString::fromLatin1(inflated);
  } else {
    if (keyEnd + 3 > d.size()) return {};
    const bool compressed = d[keyEnd + 1] != 0;
    const qsizetype langEnd = d.indexOf('\0', keyEnd + 3);
    const qsizetype transEnd = langEnd < 0 ? -1 : d.indexOf('\0', langEnd + 1);
    if (transEnd < 0) return {};
    language = QString::fromLatin1(d.mid(keyEnd + 3, langEnd - keyEnd - 3));
    translated = QString::fromUtf8(d.mid(langEnd + 1, transEnd - langEnd - 1));
    QByteArray body = d.mid(transEnd + 1);
    if (compressed) {
      QByteArray inflated;
      if (!Inflate(body, inflated, budget)) return {};
      body = inflated;
    }
    text = QString::fromUtf8(body);
  }
  return keyword + QChar(0) + language + QChar(0) + translated + QChar(0) + text;
}

bool IsTextChunk(const QByteArray& type) { return type == "tEXt" || type == "zTXt" || type == "iTXt"; }

bool PngKeepsAll(const QByteArray& original, const QByteArray& written) {
  QList<Chunk> before, after;
  if (!PngChunks(original, before) || !PngChunks(written, after)) return false;
  // Looked up by value: a file of many chunks costs a pass, not a pass per chunk.
  qsizetype budget = kInflateBudget;
  QSet<QString> texts;
  QSet<QByteArray> others;
  for (const Chunk& chunk : after) {
    if (IsTextChunk(chunk.type))
      texts.insert(TextOf(chunk, budget));
    else
      others.insert(chunk.type + chunk.data);
  }
  const bool timed = std::any_of(after.begin(), after.end(), [](const Chunk& c) { return IsTime(c); });
  for (const Chunk& chunk : before) {
    if (IsPixelChunk(chunk.type)) continue;
    // The turn is a change: the written time is the turn's, not the original's.
    if (chunk.type == "tIME") {
      if (!timed) return false;
      continue;
    }
    if (IsTextChunk(chunk.type) ? !texts.contains(TextOf(chunk, budget)) : !others.contains(chunk.type + chunk.data))
      return false;
    if (budget < 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// WebP

// The RIFF chunks besides the picture's own (colour profile, EXIF, XMP and
// any other), each as its FourCC and bytes.
bool WebpExtras(const QByteArray& webp, QList<QByteArray>& extras) {
  if (webp.size() < 12 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP") return false;
  // A single frame of an animation is a picture too (more are refused before).
  static const QSet<QByteArray> kPicture = {"VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "ANMF"};
  for (qsizetype at = 12; at + 8 <= webp.size();) {
    const quint32 length = qFromLittleEndian<quint32>(webp.constData() + at + 4);
    if (length > quint32(webp.size() - at - 8)) return false;
    const QByteArray fourcc = webp.mid(at, 4);
    if (!kPicture.contains(fourcc)) extras << fourcc + webp.mid(at + 8, length);
    at += 8 + qsizetype(length) + (length & 1);
  }
  return true;
}

bool WebpKeepsAll(const QByteArray& original, const QByteArray& written) {
  QList<QByteArray> before, after;
  if (!WebpExtras(original, before) || !WebpExtras(written, after)) return false;
  return std::all_of(before.begin(), before.end(), [&](const QByteArray& e) { return after.contains(e); });
}

}  // namespace

QByteArray WithPngCarried(const QByteArray& original, const QByteArray& written, const QDateTime& changed) {
  QList<Chunk> before, after;
  if (!PngChunks(original, before) || !PngChunks(written, after) || after.isEmpty()) return written;
  // Ancillary chunks before the pixel data: the background after a palette.
  QByteArray beforeData;
  const Headers headers(before, after);
  for (const Chunk& chunk : before)
    if (chunk.type == "bKGD" && BackgroundFits(headers, chunk.data)) beforeData += chunk.whole;
  if (std::any_of(before.begin(), before.end(), [](const Chunk& c) { return c.type == "tIME"; }))
    beforeData += TimeChunk(changed);
  const auto carried = [](const QByteArray& type) { return IsColourChunk(type) || type == "bKGD" || type == "tIME"; };
  QByteArray out = kPngSignature + after.front().whole;  // IHDR comes first
  for (const Chunk& chunk : before)
    if (IsColourChunk(chunk.type)) out += chunk.whole;
  for (qsizetype i = 1; i < after.size(); ++i) {
    if (carried(after[i].type)) continue;
    if (after[i].type == "IDAT" && !beforeData.isEmpty()) {
      out += beforeData;
      beforeData.clear();
    }
    out += after[i].whole;
  }
  return out;
}

bool KeepsAll(const QByteArray& format, const QByteArray& original, const QByteArray& written) {
  if (format == "png") return PngKeepsAll(original, written);
  if (format == "webp") return WebpKeepsAll(original, written);
  return true;
}

}  // namespace idsnap::turn_extras
