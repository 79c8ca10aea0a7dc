#include "foundation/data_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <new>
#include <utility>

#include "foundation/clock.h"
#include "foundation/exception.h"
#include "foundation/failure_texts.h"
#include "foundation/prompts.h"
#include "foundation/user_texts.h"

namespace idsnap {

namespace {

// Files a reader found damaged in this run: a later write sets them aside
// even when the damage lay beyond the container (a reader's own bound).
struct DamagedFiles {
  QMutex mutex;
  QSet<QString> paths;
};

DamagedFiles& Damaged() {
  static DamagedFiles damaged;
  return damaged;
}

QString Key(const QString& fileName) { return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()); }

void Remember(const QString& fileName, bool damaged) {
  DamagedFiles& d = Damaged();
  QMutexLocker lock(&d.mutex);
  if (damaged)
    d.paths.insert(Key(fileName));
  else
    d.paths.remove(Key(fileName));
}

bool Remembered(const QString& fileName) {
  DamagedFiles& d = Damaged();
  QMutexLocker lock(&d.mutex);
  return d.paths.contains(Key(fileName));
}

// The container opens and its index parses to a root.
bool ReadsWhole(const QString& fileName) {
  try {
    TProjectFile file;
    file.SetFileName(fileName);
    file.OpenFile(true);
    return file.GetRoot() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

void Tell(const QString& text) { Prompts::Current().ShowMessageBox(text, {MsgButtons::OK, MsgIcon::Warning}); }

CollectDataFileRefusals* gCollector = nullptr;

}  // namespace

CollectDataFileRefusals::CollectDataFileRefusals() : previous_(std::exchange(gCollector, this)) {}

CollectDataFileRefusals::~CollectDataFileRefusals() { gCollector = previous_; }

QString ErrorText(const std::exception& e) {
  if (const auto* ours = dynamic_cast<const Exception*>(&e))
    return ours->ClassName() + QStringLiteral(": ") + ours->Message();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("EOutOfMemory: Out of memory");
  return QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what());
}

FileOutcome ReadDataFile(const QString& fileName, const DataFileReader& read, QString* error) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return FileOutcome::Missing;
  try {
    TProjectFile file;
    file.SetFileName(fileName);
    file.OpenFile(true);
    const TElementDocXML* root = file.GetRoot();
    // Every writer writes a root: an index without one is not a whole file.
    if (!root) throw Exception(QStringLiteral("Exception"), QStringLiteral("No root element"));
    read(file, root);
    file.CloseFile();
  } catch (const std::exception& e) {
    if (error) *error = ErrorText(e);
    Remember(fileName, true);
    return FileOutcome::Failed;
  }
  Remember(fileName, false);
  return FileOutcome::Done;
}

QString SetAsideDamagedFile(const QString& fileName) {
  const QString stem =
      fileName + QStringLiteral(".bad-") + Clock::Current().Now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString copy = stem;
  for (int n = 1; QFileInfo::exists(copy); ++n) copy = stem + QStringLiteral("-%1").arg(n);
  return QFile::copy(fileName, copy) ? copy : QString();
}

QString FileNotWrittenText(const QString& fileName) {
  const QFileInfo info(fileName);
  return texts::MsgFileNotWritten.arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
}

void ReportFileNotWritten(const QString& fileName) { Tell(FileNotWrittenText(fileName)); }

FileOutcome WriteDataFile(const QString& fileName, const QString& rootName, const DataFileFiller& fill,
                          QString* error) {
  if (fileName.isEmpty() || !QFileInfo(QFileInfo(fileName).absolutePath()).isDir()) return FileOutcome::Missing;
  QString copy;
  if (QFileInfo(fileName).isFile() && (Remembered(fileName) || !ReadsWhole(fileName))) {
    copy = SetAsideDamagedFile(fileName);
    if (copy.isEmpty()) {
      if (error) *error = QStringLiteral("EFCreateError: Cannot set aside \"%1\"").arg(fileName);
      Tell(texts::MsgDataFileNotSetAside.arg(QDir::toNativeSeparators(fileName)));
      return FileOutcome::Failed;
    }
    // The damaged bytes are safe in the copy.
    Remember(fileName, false);
    Tell(texts::MsgDataFileDamaged.arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(copy)));
  }
  TProjectFile file;
  try {
    file.SetFileName(fileName);
    file.OpenFile(false);
    fill(file, file.AddElementXML(rootName));
    file.FlushXML();
    file.CloseFile();
  } catch (const std::exception& e) {
    if (error) *error = ErrorText(e);
    const WriteFailure kind = file.LastWriteFailure().kind;
    if (gCollector) {
      LogFailureDetail(QStringLiteral("Saving \"%1\"").arg(fileName), file.LastWriteFailure().detail);
      gCollector->refused_.push_back({fileName, kind == WriteFailure::None ? WriteFailure::Other : kind});
      return FileOutcome::Failed;
    }
    // The disk's cause is named (a full disk, a read-only folder...), so the
    // user knows what to do; the library's words go to the log.
    if (kind != WriteFailure::None && kind != WriteFailure::Other) {
      ShowWriteFailed(fileName, {kind, ErrorText(e)});
    } else {
      LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(fileName), ErrorText(e));
      ReportFileNotWritten(fileName);
    }
    return FileOutcome::Failed;
  }
  return FileOutcome::Done;
}

}  // namespace idsnap
