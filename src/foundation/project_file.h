// The data-file container behind every structured ".data" file: optional data
// blocks, then the XML index as a stream string (Int32 N, N UTF-16LE code
// units), then the index's file offset as an Int64. Readers seek from the end,
// so a caller may append bytes of its own and name their count
// (OffsetFromEnd).
//
// Writing goes through QSaveFile: the file on disk changes only when
// CloseFile follows FlushXML and every byte reached the disk (whole_file.h),
// so an interrupted writer or a full disk leaves the old file as it was.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>

#include "foundation/failure_texts.h"
#include "foundation/simplo_xml.h"

class QFile;
class QFileDevice;
class QIODevice;
class QSaveFile;

namespace idsnap {

enum TProjectFileState { pfsClosed, pfsOpen };

// Value texts of the index. Doubles: general format, up to 15 significant
// digits, the locale's decimal separator. Booleans "-1" and "0". Dates
// "d.m.yyyy h:n:s" without leading zeros.
QString FloatToXMLText(double value);
QString DateTimeToXMLText(const QDateTime& value);

class TProjectFile {
 public:
  TProjectFile();
  // Closes without writing the index: a file being written is committed only
  // when FlushXML ran.
  ~TProjectFile();
  TProjectFile(const TProjectFile&) = delete;
  TProjectFile& operator=(const TProjectFile&) = delete;

  const QString& FileName() const { return FFileName; }
  // A different name closes an open file first; the same name does nothing.
  void SetFileName(const QString& fileName);
  TProjectFileState FileState() const { return FFileState; }
  // The open stream, or null.
  QFileDevice* FileStream() const;
  // The document lives as long as the object, across closing and reopening.
  TSimploXML& SimploXML() { return FSimploXML; }
  const TSimploXML& SimploXML() const { return FSimploXML; }

  // Read mode loads the index into the document; a missing file raises
  // EFOpenError, a damaged trailer or index raises Exception "Invalid file
  // header (" + text + ")" and leaves the container closed, as does an index
  // the tree refuses ("Invalid file index"). Write mode starts
  // a new file and leaves the document as it is (EFCreateError when it cannot).
  void OpenFile(bool readOnly, int32_t offsetFromEnd = 0);
  // Writes the index at the current position and its offset after it. Does
  // nothing unless open for writing.
  void FlushXML();
  // Commits a flushed file when every byte reached the disk (EFCreateError
  // when not: the old file stays); drops an unflushed one. Writes nothing of
  // its own.
  void CloseFile();
  // Why the last write failed, at its open or its commit (kind None when
  // it did not).
  const SaveFailure& LastWriteFailure() const { return lastFailure_; }

  // With root given, appends a child; with null, makes a new document root.
  TElementDocXML* AddElementXML(const QString& elementName, TElementDocXML* root = nullptr);
  // First direct child of root (null: the document root) whose name equals
  // elementName exactly; null when none.
  TElementDocXML* GetElementXML(QStringView elementName, const TElementDocXML* root = nullptr) const;
  TElementDocXML* GetRoot() const { return FSimploXML.Root(); }

  // Each appends a child named tagName (element null: the root; no root:
  // nothing) and returns it.
  TElementDocXML* WriteString(TElementDocXML* element, const QString& tagName, const QString& value);
  TElementDocXML* WriteInteger(TElementDocXML* element, const QString& tagName, int64_t value);
  TElementDocXML* WriteDouble(TElementDocXML* element, const QString& tagName, double value);
  TElementDocXML* WriteBoolean(TElementDocXML* element, const QString& tagName, bool value);
  TElementDocXML* WriteDateTime(TElementDocXML* element, const QString& tagName, const QDateTime& value);
  // A file inside the program folder is stored as its tail from the folder's
  // final separator with "BeginPos" -1; any other is embedded as a file record
  // at the current position. Only while open for writing.
  void WriteFile(TElementDocXML* element, const QString& tagName, const QString& fileName);
  // Rewinds stream and copies all of it at the current position; the text is
  // its size, "BeginPos" its offset. Only while open for writing.
  void WriteStream(TElementDocXML* element, const QString& tagName, QIODevice* stream);

  // The first direct child whose name equals tagName ignoring case supplies
  // the text (element null: the root). Missing or malformed values give the
  // default; these never raise.
  QString ReadString(const TElementDocXML* element, QStringView tagName, const QString& defaultValue) const;
  int64_t ReadInteger(const TElementDocXML* element, QStringView tagName, int64_t defaultValue) const;
  // "." and "," both read as the decimal separator.
  double ReadDouble(const TElementDocXML* element, QStringView tagName, double defaultValue) const;
  // "0" false, any other integer true, "true"/"false" in any case.
  bool ReadBoolean(const TElementDocXML* element, QStringView tagName, bool defaultValue) const;
  // Only the date is read, at midnight; an impossible date gives the default.
  QDateTime ReadDateTime(const TElementDocXML* element, QStringView tagName, const QDateTime& defaultValue) const;
  // A stored tail resolves inside the program folder (a tail that would leave
  // it gives the default); an embedded record becomes a new temporary file.
  QString ReadFile(const TElementDocXML* element, QStringView tagName, const QString& defaultValue);
  // Copies the block of the element named exactly tagName into dstStream and
  // returns dstStream's size; 0 for no destination, no element, "BeginPos" -1
  // or a block outside the file.
  int64_t ReadStream(const TElementDocXML* element, QStringView tagName, QIODevice* dstStream);
  // A direct child named tagName ignoring case exists.
  bool TagExists(const TElementDocXML* element, QStringView tagName) const;

  // The first direct child named tagName ignoring case, or null.
  static const TElementDocXML* FindTag(const TElementDocXML* element, QStringView tagName);

 private:
  const TElementDocXML* Scope(const TElementDocXML* element) const { return element ? element : GetRoot(); }
  TElementDocXML* WriteScope(TElementDocXML* element) const { return element ? element : GetRoot(); }
  void ReadIndex(int32_t offsetFromEnd);
  [[noreturn]] void FailHeader(const QString& text);
  void MarkWriteFailed();

  QString FFileName;
  TProjectFileState FFileState = pfsClosed;
  std::unique_ptr<QFile> reader_;
  std::unique_ptr<QSaveFile> writer_;
  bool flushed_ = false;
  // A write the stream took short: the file is not committed.
  bool writeFailed_ = false;
  int writeErrno_ = 0;
  SaveFailure lastFailure_;
  TSimploXML FSimploXML;
};

}  // namespace idsnap
