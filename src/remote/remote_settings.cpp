/*
 * Loads and saves the camera program's settings under kRemoteKey through a SettingsStore. Each
 * field starts at its struct default and is replaced only by a stored value of the matching kind.
 * Saving writes every field and reports whether all writes succeeded.
 */
#include "remote/remote_settings.h"

#include "foundation/settings_store.h"
#include "foundation/utils.h"

namespace remote {

namespace {

// Assigns only when the reader yields a value, so a missing or wrongly typed entry leaves the
// field as it was.
template <typename T, typename Read>
void Apply(T& field, Read read) {
  if (auto value = read()) field = *value;
}

}  // namespace

RemoteSettings LoadRemoteSettings(idsnap::SettingsStore& store) {
  RemoteSettings s;
  // Set before reading so that a stored EditPCDirectory replaces it.
  s.EditPCDirectory = idsnap::GetKnownFolderPath(-1, idsnap::KnownFolder::Documents);
  const QString& k = kRemoteKey;
  // Only values of their own kind count: a string where a number belongs is ignored.
  auto integer = [&](const char* name) -> std::optional<int32_t> {
    if (store.ValueKind(k, QLatin1String(name)) != idsnap::SettingsKind::Int32) return std::nullopt;
    return store.ReadInteger(k, QLatin1String(name));
  };
  // Booleans are stored as Int32, and any nonzero value reads as true; a stored 2 gives true.
  auto boolean = [&](const char* name) -> std::optional<bool> {
    const auto v = integer(name);
    return v ? std::optional<bool>(*v != 0) : std::nullopt;
  };
  auto text = [&](const char* name) -> std::optional<QString> {
    if (store.ValueKind(k, QLatin1String(name)) != idsnap::SettingsKind::String) return std::nullopt;
    return store.ReadString(k, QLatin1String(name));
  };
  Apply(s.EditPCDirectory, [&] { return text("EditPCDirectory"); });
  Apply(s.EditEditor, [&] { return text("EditEditor"); });
  Apply(s.CheckBoxDebug, [&] { return boolean("CheckBoxDebug"); });
  Apply(s.ComboBoxTransferMode, [&] { return integer("ComboBoxTransferMode"); });
  Apply(s.ComboBoxViewfinderThread, [&] { return integer("ComboBoxViewfinderThread"); });
  Apply(s.CheckBoxOnlySupportedParam, [&] { return boolean("CheckBoxOnlySupportedParam"); });
  Apply(s.CheckBoxProbeRemoteParameters, [&] { return boolean("CheckBoxProbeRemoteParameters"); });
  Apply(s.PageSettings, [&] { return integer("PageSettings"); });
  return s;
}

// Each write stays on the left of `&& ok`, so it runs even after an earlier failure. The result is
// false if CreateKey or any single write failed.
bool SaveRemoteSettings(idsnap::SettingsStore& store, const RemoteSettings& s) {
  const QString& k = kRemoteKey;
  bool ok = store.CreateKey(k);
  ok = store.WriteString(k, QStringLiteral("EditPCDirectory"), s.EditPCDirectory) && ok;
  ok = store.WriteString(k, QStringLiteral("EditEditor"), s.EditEditor) && ok;
  ok = store.WriteBool(k, QStringLiteral("CheckBoxDebug"), s.CheckBoxDebug) && ok;
  ok = store.WriteInteger(k, QStringLiteral("ComboBoxTransferMode"), s.ComboBoxTransferMode) && ok;
  ok = store.WriteInteger(k, QStringLiteral("ComboBoxViewfinderThread"), s.ComboBoxViewfinderThread) && ok;
  ok = store.WriteBool(k, QStringLiteral("CheckBoxOnlySupportedParam"), s.CheckBoxOnlySupportedParam) && ok;
  ok = store.WriteBool(k, QStringLiteral("CheckBoxProbeRemoteParameters"), s.CheckBoxProbeRemoteParameters) && ok;
  ok = store.WriteInteger(k, QStringLiteral("PageSettings"), s.PageSettings) && ok;
  return ok;
}

}  // namespace remote
