// The program's settings store, in place of the user's registry hive.
//
// Keys are paths with "\" between their parts, as in
// "Software\Orvel Software\Idsnap"; leading, trailing and doubled "\" are
// ignored. Keys and value names compare ignoring case and keep the spelling
// they were first written with, as the registry does. Values are typed:
// 32-bit integers (Booleans are integers, non-zero reads as true), doubles
// (8 raw bytes, bit-exact), strings (kept exactly: NUL, CR, LF, any UTF-16)
// and binary data.
//
// Storage: one readable text file per key tree in the store's folder
// (Paths::ConfigRoot() for the process-wide store). A tree is the first three
// parts of a key: "Software\Orvel Software\Idsnap\..." lives in "Idsnap.conf",
// "Software\Orvel Software\Tetherio" in "Tetherio.conf", any other tree in a
// file named after its parts ("Software.Microsoft.Auto.conf"), so removing one
// file never clears the values of another tree.
//
// File format (UTF-8, one item a line ending in LF, "#" starts a comment
// line; a last line without its LF counts as cut off):
//   [Software\Orvel Software\Idsnap]        a key (exists even when empty)
//   "ST_DPI"=int:600                        Int32, decimal
//   "ST_Price1"=double:12.5                 shortest text that reads back
//                                           the same bits; "double:#<16 hex
//                                           digits>" for NaN and infinities
//   "ST_Editor"=str:"C:\\x\r\n\0"           escaped: \\ \" \0 \r \n \t \uXXXX
//   "Blob"=hex:00,ff,10                     bytes
// Key parts in headers escape "%", "[", "]" and control characters as %XXXX.
//
// Every write locks the file (QLockFile "<file name in lower case>.lock" in
// the same folder), re-reads it, applies only its own changes and replaces
// the file atomically (QSaveFile), so two programs writing different values
// both keep theirs and the last writer of one value wins. A new file is made
// readable by its owner only. Reads use a cache checked against the
// file's inode, size and modification time. A lock file the disk does not
// take (full, read-only, no rights) fails the write with that cause, as the
// file itself would; only another program's lock is waited for.
//
// Bad files: a line that does not parse is skipped (the rest still reads);
// a value of another type than asked reads as absent. Reading never changes
// the file. The next write keeps every line that parsed; before it replaces a
// file that had unreadable lines, the old bytes are kept as "<file>.damaged".
// Errors never throw: reads give std::nullopt, writes return false.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "foundation/failure_texts.h"

namespace idsnap {

enum class SettingsKind { Int32, Double, String, Binary };

using SettingsValue = std::variant<int32_t, double, QString, QByteArray>;

class SettingsStore {
 public:
  // A store that follows Paths::ConfigRoot() at every call (so tests that
  // override the paths get their own folder).
  SettingsStore();
  // A store on a fixed folder (created on the first write).
  explicit SettingsStore(const QString& folder);
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // The process-wide store (on Paths::ConfigRoot()).
  static SettingsStore& Instance();

  // The folder with a trailing "/".
  QString Folder() const;
  // The file that holds the key's tree; empty for an empty key.
  QString FilePathForKey(const QString& key) const;

  // --- Reading ------------------------------------------------------------
  bool KeyExists(const QString& key) const;
  bool ValueExists(const QString& key, const QString& name) const;
  std::optional<SettingsKind> ValueKind(const QString& key, const QString& name) const;
  std::optional<SettingsValue> ReadValue(const QString& key, const QString& name) const;
  std::optional<int32_t> ReadInteger(const QString& key, const QString& name) const;
  // An Int32 value, non-zero is true.
  std::optional<bool> ReadBool(const QString& key, const QString& name) const;
  // A double value, or a binary value of exactly 8 bytes (the registry's way
  // of keeping floats).
  std::optional<double> ReadDouble(const QString& key, const QString& name) const;
  std::optional<QString> ReadString(const QString& key, const QString& name) const;
  // Binary data; a double value reads as its 8 bytes (little-endian).
  std::optional<QByteArray> ReadBinary(const QString& key, const QString& name) const;
  // Value names of the key, spelled as stored, in file order.
  QStringList ValueNames(const QString& key) const;
  // Names of the direct sub-keys, spelled as stored.
  QStringList SubKeyNames(const QString& key) const;

  // --- Writing (each call is one locked read-merge-write) ----------------
  // Creates the key (and its parents) when missing.
  bool CreateKey(const QString& key);
  bool WriteInteger(const QString& key, const QString& name, int32_t value);
  // True as 1, false as 0.
  bool WriteBool(const QString& key, const QString& name, bool value);
  bool WriteDouble(const QString& key, const QString& name, double value);
  bool WriteString(const QString& key, const QString& name, const QString& value);
  bool WriteBinary(const QString& key, const QString& name, const QByteArray& value);
  bool WriteValue(const QString& key, const QString& name, const SettingsValue& value);
  // False when the value did not exist or the file could not be written.
  bool DeleteValue(const QString& key, const QString& name);
  // The key with all its values and sub-keys; false when it did not exist.
  bool DeleteKey(const QString& key);

  // Many changes, one read-merge-write per file: collect the writes, then
  // Commit (the destructor commits what is still pending). Reads through the
  // store do not see pending changes.
  class Batch {
   public:
    explicit Batch(SettingsStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void CreateKey(const QString& key);
    void WriteInteger(const QString& key, const QString& name, int32_t value);
    void WriteBool(const QString& key, const QString& name, bool value);
    void WriteDouble(const QString& key, const QString& name, double value);
    void WriteString(const QString& key, const QString& name, const QString& value);
    void WriteBinary(const QString& key, const QString& name, const QByteArray& value);
    void WriteValue(const QString& key, const QString& name, const SettingsValue& value);
    void DeleteValue(const QString& key, const QString& name);
    void DeleteKey(const QString& key);

    // Applies the pending changes; true when every file was written. The
    // batch is empty afterwards either way.
    bool Commit();
    // Drops the pending changes.
    void Discard();
    bool IsEmpty() const;

    struct Change;  // one pending change (settings_store.cpp)

   private:
    friend class SettingsStore;
    SettingsStore& store_;
    std::vector<Change> changes_;
  };

  // A file write that failed (the file stayed as it was): which file, why.
  struct WriteFailed {
    QString path;
    SaveFailure failure;
  };
  // The last failed write since the previous call, taken (the next call
  // answers nothing until another write fails).
  std::optional<WriteFailed> TakeWriteFailure();

  // How long a writer waits for another program's lock (ms).
  void SetLockTimeout(int milliseconds);

  struct Impl;  // parsing, cache and files (settings_store.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

// A registry object of the original's kind: a store and one open key, so
// code written for "open the key, read and write values" reads the same.
class SettingsKey {
 public:
  explicit SettingsKey(SettingsStore& store = SettingsStore::Instance());

  // Opens the key; with canCreate the key is created when missing, else a
  // missing key fails. A failed open leaves no key open.
  bool OpenKey(const QString& key, bool canCreate);
  void CloseKey();
  bool IsOpen() const { return !current_.isEmpty(); }
  // The open key in normal form (parts joined by "\"); empty when closed.
  QString CurrentPath() const { return current_; }
  SettingsStore& Store() const { return store_; }

  // With no open key every read is absent and every write fails.
  bool ValueExists(const QString& name) const;
  std::optional<int32_t> ReadInteger(const QString& name) const;
  std::optional<bool> ReadBool(const QString& name) const;
  std::optional<double> ReadDouble(const QString& name) const;
  std::optional<QString> ReadString(const QString& name) const;
  std::optional<QByteArray> ReadBinary(const QString& name) const;
  QStringList ValueNames() const;
  QStringList SubKeyNames() const;
  bool WriteInteger(const QString& name, int32_t value);
  bool WriteBool(const QString& name, bool value);
  bool WriteDouble(const QString& name, double value);
  bool WriteString(const QString& name, const QString& value);
  bool WriteBinary(const QString& name, const QByteArray& value);
  bool DeleteValue(const QString& name);

 private:
  SettingsStore& store_;
  QString current_;
};

// The key in normal form: parts joined by single "\", no leading or
// trailing "\" ("\Software\X\" gives "Software\X").
QString NormalizeSettingsKey(const QString& key);

}  // namespace idsnap
