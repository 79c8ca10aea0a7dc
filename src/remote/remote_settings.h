// The camera program's values under "Software\Orvel Software\Tetherio", named
// after their controls. A value missing or of another type keeps its default.
#pragma once

#include <QString>
#include <cstdint>

namespace idsnap {
class SettingsStore;
}

namespace remote {

inline const QString kRemoteKey = QStringLiteral("Software\\Orvel Software\\Tetherio");

struct RemoteSettings {
  QString EditPCDirectory;  // the Documents folder with "/" unless stored
  QString EditEditor;
  bool CheckBoxDebug = false;
  int32_t ComboBoxTransferMode = 0;
  int32_t ComboBoxViewfinderThread = 0;
  bool CheckBoxOnlySupportedParam = true;
  bool CheckBoxProbeRemoteParameters = true;
  int32_t PageSettings = 0;
};

RemoteSettings LoadRemoteSettings(idsnap::SettingsStore& store);
// Errors are swallowed; false when a value could not be written.
bool SaveRemoteSettings(idsnap::SettingsStore& store, const RemoteSettings& settings);

}  // namespace remote
