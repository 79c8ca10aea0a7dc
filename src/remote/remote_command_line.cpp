#include "remote/remote_command_line.h"

#include <QFileInfo>

#include "handover/handover.h"

namespace remote {

RemoteCommandLine ParseRemoteCommandLine(const QStringList& arguments) {
  RemoteCommandLine line;
  if (arguments.isEmpty()) return line;
  const QFileInfo editor(arguments.first());
  // A program has no ".exe" here: an executable regular file stands for it.
  if (!editor.exists() || !editor.isFile() || !editor.isExecutable()) return line;
  line.editorPath_ = editor.absoluteFilePath();
  if (arguments.size() > 1) line.FNDHandle = idsnap::handover::ParseHandoverToken(arguments.at(1));
  return line;
}

}  // namespace remote
