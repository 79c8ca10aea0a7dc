// The one road by which the editor's data files (formats, presets, papers,
// page settings, templates, the advertising block) are read and written.
// A file that could not be read in full is copied aside before anything is
// saved over it, and a write that cannot be made is told to the user: a
// damaged file never turns into the part of it that could be read, and a
// failed save never passes for a done one.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "foundation/project_file.h"

namespace idsnap {

enum class FileOutcome {
  Done,     // read or written whole
  Missing,  // no file to read, or no folder to write into: nothing happened
  Failed,   // the file was damaged or could not be written
};

using DataFileReader = std::function<void(const TProjectFile&, const TElementDocXML*)>;
using DataFileFiller = std::function<void(TProjectFile&, TElementDocXML*)>;

// Hands the root of the container fileName to read. Failed when the file
// exists but could not be read in full: it cannot be opened, its trailer or
// index is damaged, it holds no root or more than the XML tree's items, or
// read raised (a reader refuses what lies beyond its own bounds by raising).
// What read took before the failure stays with the caller; the file is
// remembered as damaged for the next WriteDataFile. error gets the reason
// ("<class>: <message>").
FileOutcome ReadDataFile(const QString& fileName, const DataFileReader& read, QString* error = nullptr);

// Writes fileName anew, whole or not at all: a root named rootName that fill
// fills. Missing, silently, when fileName is empty or its folder does not
// exist. A file already there that did not read whole (now or when
// ReadDataFile read it) is first copied aside (SetAsideDamagedFile) and the
// user told where the copy is; when no copy can be made nothing is written.
// A write that cannot be made is told to the user, naming the file, its
// folder and the disk's cause when it gives one (WriteFailureText), logged
// with the library's words, and gives Failed.
FileOutcome WriteDataFile(const QString& fileName, const QString& rootName, const DataFileFiller& fill,
                          QString* error = nullptr);

// Copies fileName to fileName + ".bad-yyyyMMdd-hhmmss" (the clock's now), or
// with "-1", "-2", … after it when that name is taken, so a second damage
// never overwrites the first copy. The copy's path; empty when it could not
// be made.
QString SetAsideDamagedFile(const QString& fileName);

// The user text of a whole-file write that could not be made: the file's
// name and its folder.
QString FileNotWrittenText(const QString& fileName);
// Tells the user that fileName could not be written (FileNotWrittenText).
void ReportFileNotWritten(const QString& fileName);

// While one lives (on the main thread), a write WriteDataFile cannot make is
// collected here instead of told: a caller that tells them together (the
// exit, while the window is still up).
class CollectDataFileRefusals {
 public:
  struct Refused {
    QString path;
    WriteFailure kind = WriteFailure::Other;
  };
  CollectDataFileRefusals();
  ~CollectDataFileRefusals();
  CollectDataFileRefusals(const CollectDataFileRefusals&) = delete;
  CollectDataFileRefusals& operator=(const CollectDataFileRefusals&) = delete;
  const std::vector<Refused>& Refusals() const { return refused_; }

 private:
  friend FileOutcome WriteDataFile(const QString&, const QString&, const DataFileFiller&, QString*);
  std::vector<Refused> refused_;
  CollectDataFileRefusals* previous_;
};

// "<class>: <message>" of an error our code or the library raised.
QString ErrorText(const std::exception& e);

}  // namespace idsnap
