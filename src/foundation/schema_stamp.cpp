#include "foundation/schema_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>

#include "foundation/file_lock.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/regular_file.h"
#include "foundation/whole_file.h"

namespace idsnap {

namespace {

constexpr int kLockTimeoutMs = 10000;

// The folder's version: 0 without a stamp, nothing when the stamp is
// unreadable. A link to a device, a pipe or a huge file never hangs the
// start or fills the memory.
std::optional<int> ReadStamp(const QString& folder) {
  const RegularBytes stamp = ReadRegularFile(QDir(folder).filePath(kSchemaStampFile), kMaxStampBytes);
  if (stamp.how == RegularRead::Missing) return 0;
  if (stamp.how != RegularRead::Read) return std::nullopt;
  return ParseSchemaStamp(stamp.bytes);
}

// The stamp goes beside the old one, whole; a link or other non-file in its
// place is removed first, so the write never goes through it.
bool WriteStamp(const QString& folder, int version) {
  const QString path = QDir(folder).filePath(kSchemaStampFile);
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) &&
      ::unlink(name.constData()) != 0)
    return false;
  SaveFailure failure;
  if (WriteWholeFile(path, QByteArray::number(version) + '\n', &failure)) return true;
  LogFailureDetail(QStringLiteral("Writing \"%1\"").arg(path), failure.detail);
  return false;
}

// Copies `from` over `to`, making its folder; false when it could not.
bool CopyOver(const QString& from, const QString& to) {
  if (!QDir().mkpath(QFileInfo(to).absolutePath())) return false;
  if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
  return QFile::copy(from, to);
}

QString BackupFolder(const QString& folder, int from) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  QString path = QDir(folder).filePath(QStringLiteral("schema-backup-%1-%2").arg(from).arg(stamp));
  // A second start within the same second never overwrites the first copy.
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = QDir(folder).filePath(QStringLiteral("schema-backup-%1-%2-%3").arg(from).arg(stamp).arg(n));
  return path;
}

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("неизвестная ошибка");
  }
}

// Runs one changing step with its copy; the folder is as before on failure.
SchemaReport RunChangingStep(const QString& folder, const MigrationStep& step, int from) {
  SchemaReport report{SchemaOutcome::Ready, from, QString(), QString()};
  QStringList present;
  for (const QString& name : step.touches)
    if (QFileInfo(QDir(folder).filePath(name)).isFile()) present << name;
  const QString backup = BackupFolder(folder, from);
  for (const QString& name : present) {
    if (!CopyOver(QDir(folder).filePath(name), QDir(backup).filePath(name))) {
      report.outcome = SchemaOutcome::Failed;
      report.detail = QStringLiteral("не удалось сохранить копию файла «%1»").arg(name);
      QDir(backup).removeRecursively();
      return report;
    }
  }
  try {
    step.change(folder);
    if (!WriteStamp(folder, from + 1))
      throw std::runtime_error("не удалось записать файл " + kSchemaStampFile.toStdString());
    return report;
  } catch (...) {
    report.outcome = SchemaOutcome::Failed;
    report.detail = CurrentExceptionText();
    report.backup = backup;
  }
  // Put back what the step may have changed; a file it made goes again.
  for (const QString& name : step.touches) {
    const QString copy = QDir(backup).filePath(name), original = QDir(folder).filePath(name);
    if (present.contains(name))
      CopyOver(copy, original);
    else
      QFile::remove(original);
  }
  return report;
}

}  // namespace

std::optional<int> ParseSchemaStamp(QByteArrayView bytes) {
  if (bytes.size() > kMaxStampBytes) return std::nullopt;
  const QByteArray text = bytes.trimmed().toByteArray();
  if (text.isEmpty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  bool ok = false;
  const int version = text.toInt(&ok);
  if (!ok) return std::nullopt;
  return version;
}

namespace {

// Why the folder's lock was not taken, as the message's reason.
QString LockRefusalText(const SaveFailure& failure) {
  LogFailureDetail(QStringLiteral("Locking the folder to update it"), failure.detail);
  switch (failure.kind) {
    case WriteFailure::Busy:
      return QStringLiteral("папка занята другой программой; закройте её и запустите программу снова");
    case WriteFailure::DiskFull:
      return QStringLiteral("на диске не осталось свободного места; освободите место и запустите программу снова");
    case WriteFailure::NoRights:
      return QStringLiteral(
          "нет прав на запись в папку, или диск защищён от записи; разрешите запись и запустите программу снова");
    case WriteFailure::Unavailable:
      return QStringLiteral("папка или диск недоступны; подключите диск и запустите программу снова");
    case WriteFailure::None:
    case WriteFailure::Other:
      break;
  }
  return QStringLiteral("папка закрыта для записи");
}

}  // namespace

SchemaReport MigrateFolder(const QString& folder, const std::vector<MigrationStep>& steps) {
  const int version = int(steps.size());
  if (!QFileInfo(folder).isDir()) {
    // Nothing to migrate in a new folder; one that cannot be made is the
    // program's usual missing-folder case.
    if (QDir().mkpath(folder)) WriteStamp(folder, version);
    return {SchemaOutcome::Ready, version, QString(), QString()};
  }
  const std::optional<int> found = ReadStamp(folder);
  if (!found) return {SchemaOutcome::Damaged, -1, QString(), QString()};
  if (*found > version) return {SchemaOutcome::Newer, *found, QString(), QString()};
  if (*found == version) return {SchemaOutcome::Ready, *found, QString(), QString()};

  QLockFile lock(QDir(folder).filePath(QStringLiteral("schema.lock")));
  // A folder that cannot be locked (read-only) still gets the steps that
  // change nothing; a changing step needs the lock.
  SaveFailure lockFailure;
  const bool locked = TakeFileLock(lock, kLockTimeoutMs, &lockFailure);
  // Another program may have migrated it meanwhile.
  const std::optional<int> now = locked ? ReadStamp(folder) : found;
  if (!now) return {SchemaOutcome::Damaged, -1, QString(), QString()};
  if (*now > version) return {SchemaOutcome::Newer, *now, QString(), QString()};
  for (int from = *now; from < version; ++from) {
    const MigrationStep& step = steps[size_t(from)];
    if (!step.change) {
      WriteStamp(folder, from + 1);  // a folder that refuses it stays at its version: harmless
      continue;
    }
    if (!locked) return {SchemaOutcome::Failed, *found, QString(), LockRefusalText(lockFailure)};
    SchemaReport report = RunChangingStep(folder, step, from);
    if (report.outcome != SchemaOutcome::Ready) {
      report.found = *found;
      return report;
    }
  }
  return {SchemaOutcome::Ready, *found, QString(), QString()};
}

const std::vector<MigrationStep>& DataFolderSteps() {
  // 0 → 1: the layout every unstamped folder has; only the stamp is new.
  static const std::vector<MigrationStep> steps{MigrationStep{}};
  return steps;
}

const std::vector<MigrationStep>& SettingsFolderSteps() {
  static const std::vector<MigrationStep> steps{
      MigrationStep{},
      // 1 → 2: the second flag copy and R2 of the password lock leave the
      // settings folder for the lock's own store, so resetting the settings
      // folder no longer opens the lock.
      MigrationStep{{kOldPassFlagsFile2, kOldPassHashFile2}, MoveOldPassLockCopies}};
  return steps;
}

QString SchemaMessage(const QString& folder, const SchemaReport& report, int programVersion) {
  const QString where = QDir::toNativeSeparators(folder);
  switch (report.outcome) {
    case SchemaOutcome::Ready:
      return QString();
    case SchemaOutcome::Newer:
      return QStringLiteral(
                 "Папка «%1» записана более новой версией программы (версия данных %2, эта версия программы "
                 "знает только %3). Установите новую версию программы. Программа закрывается, ничего не изменив "
                 "в папке.")
          .arg(where)
          .arg(report.found)
          .arg(programVersion);
    case SchemaOutcome::Damaged:
      return QStringLiteral(
                 "Не удалось прочитать версию данных из файла «%1». Программа закрывается, ничего не изменив в "
                 "папке. Если файл повреждён, удалите его: папка будет обновлена заново со старой версии.")
          .arg(QDir::toNativeSeparators(QDir(folder).filePath(kSchemaStampFile)));
    case SchemaOutcome::Failed: {
      QString text =
          QStringLiteral("Не удалось обновить папку «%1» для этой версии программы: %2.").arg(where, report.detail);
      if (!report.backup.isEmpty())
        text += QStringLiteral(" Файлы возвращены из копии «%1».").arg(QDir::toNativeSeparators(report.backup));
      return text + QStringLiteral(" Программа закрывается.");
    }
  }
  return QString();
}

bool PrepareProgramFolders(const QString& dataFolder) {
  const struct {
    QString folder;
    const std::vector<MigrationStep>& steps;
  } folders[] = {{Paths::ConfigRoot(), SettingsFolderSteps()}, {dataFolder, DataFolderSteps()}};
  for (const auto& f : folders) {
    if (f.folder.isEmpty()) continue;
    const SchemaReport report = MigrateFolder(f.folder, f.steps);
    if (report.outcome == SchemaOutcome::Ready) continue;
    Prompts::Current().ShowMessageBox(SchemaMessage(f.folder, report, int(f.steps.size())),
                                      {MsgButtons::OK, MsgIcon::Error});
    return false;
  }
  return true;
}

}  // namespace idsnap
