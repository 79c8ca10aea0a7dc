// The schema stamp of the programs' data and settings folders, and the
// ordered steps that bring an older folder up to this program's layout.
//
// Stamp: the file "schema-version" in the folder, one line with the
// folder's version (a whole number, at most kMaxStampBytes). No stamp is
// version 0: every folder written before stamps existed. Only a regular file
// is read (no link followed, at most kMaxStampBytes + 1 bytes); anything else
// in its place reads as damaged. A link in its place is replaced, never
// written through. The program's
// version is the number of its steps; step i takes a folder from version i
// to i + 1, and the stamp is written (whole, whole_file.h) after each step, so
// a step cut short runs again at the next start.
//
// Steps that change files name the files they touch; those are copied to
// "schema-backup-<from>-<yyyyMMdd-hhmmss>/" before the step runs, and put
// back when it fails. A step that changes nothing only stamps, and no copy
// is made for it.
//
// A folder stamped by a newer program, or whose stamp cannot be read, is
// left exactly as it is: the program says so and stops before it writes
// anything. Migrations of one folder hold a QLockFile, so two programs
// starting at once do not run a step twice.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace idsnap {

inline const QString kSchemaStampFile = QStringLiteral("schema-version");
inline constexpr qint64 kMaxStampBytes = 64;

// The version a stamp's bytes name: one whole number, blanks around it
// allowed; nothing for anything else (or more than kMaxStampBytes).
std::optional<int> ParseSchemaStamp(QByteArrayView bytes);

struct MigrationStep {
  // Files (relative to the folder) the step may change; backed up first.
  QStringList touches;
  // Changes the folder; throws on failure. Empty: the step only stamps.
  std::function<void(const QString& folder)> change;
};

enum class SchemaOutcome {
  Ready,    // at the program's version now (stamped where the folder allows)
  Newer,    // stamped by a newer program: nothing written
  Damaged,  // the stamp cannot be read: nothing written
  Failed,   // a step failed: its files are put back, the stamp stays before it
};

struct SchemaReport {
  SchemaOutcome outcome = SchemaOutcome::Ready;
  int found = 0;   // the folder's version at start
  QString backup;  // the copy made for the failed step, if any
  QString detail;  // what went wrong, for the message
};

// Brings `folder` to version steps.size(). A folder that does not exist is
// made and stamped at once: there is nothing in it to migrate.
SchemaReport MigrateFolder(const QString& folder, const std::vector<MigrationStep>& steps);

// The steps of the programs' data folders and of the settings folder.
const std::vector<MigrationStep>& DataFolderSteps();
const std::vector<MigrationStep>& SettingsFolderSteps();

// What the user is told for a report; empty for Ready.
QString SchemaMessage(const QString& folder, const SchemaReport& report, int programVersion);

// Runs the steps on the settings folder and on `dataFolder` before anything
// is read from them; tells the user through Prompts and answers false when
// the program must stop.
bool PrepareProgramFolders(const QString& dataFolder);

}  // namespace idsnap
