// Week files made by hand for the journal and statistics tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "foundation/simplo_xml.h"
#include "foundation/xor_scrambler.h"
#include "journal/week_files.h"
#include "test_support.h"

namespace idsnap::test {

// Returns the text "<missing>" instead of empty bytes when the file cannot be opened, so a
// comparison with expected bytes fails with something readable rather than matching an empty
// expectation.
inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT macros here end only this helper on failure; the calling test keeps running unless it
// checks for a fatal failure itself.
inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// The time defaults to noon, so a date alone gives a mid-day moment.
inline QDateTime At(int y, int m, int d, int h = 12, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// A journal text: one "LR" per message, all dated `when`.
inline QString JournalXml(const QStringList& messages, const QDateTime& when, int kind = 3) {
  TSimploXML xml;
  TElementDocXML* root = xml.CreateRoot("Stats");
  for (const QString& m : messages) {
    TElementDocXML* lr = root->AddElement("LR");
    lr->AddElement("D")->SetText(QString::number(qint32(DateTimeToFileDate(when))));
    lr->AddElement("A")->SetText(QString::number(kind));
    lr->AddElement("M")->SetText(m);
  }
  return xml.AsString();
}

// The container bytes alone: Int32 N, UTF-16LE text, Int64 0.
inline QByteArray PlainContainer(const QString& xml) {
  // Encodes with stamp 0, drops the last 4 bytes (the stamp) and applies the journal key XOR again
  // to the rest, which undoes the scrambling and leaves the plain container.
  QByteArray scrambledWithStamp = EncodeWeekFile(xml, 0);
  QByteArray container = scrambledWithStamp.left(scrambledWithStamp.size() - 4);
  XorBytes(container, QString::fromLatin1(kXorKeyJournal));
  return container;
}

inline QByteArray Stamp(uint32_t value) {
  QByteArray raw(4, '\0');
  // Little-endian, lowest byte first: 0x01020304 gives the bytes 04 03 02 01.
  for (int i = 0; i < 4; ++i) raw[i] = char(value >> (8 * i) & 0xFF);
  return raw;
}

inline QStringList FileNames(const QString& folder) {
  // Hidden files are listed too, and sorting by name makes the list comparable with a fixed
  // QStringList.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace idsnap::test
