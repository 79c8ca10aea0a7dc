// The camera program's command line, written by the editor that starts it:
// the editor's program file and the token of its hand-over socket.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace remote {

struct RemoteCommandLine {
  // The caller's program file; empty when started without a caller.
  QString editorPath_;
  // The caller's hand-over token (`FNDHandle`); 0 without a caller or when
  // the second argument is no token.
  int32_t FNDHandle = 0;
  bool HasCaller() const { return !editorPath_.isEmpty(); }
};

// `arguments` without the program's own name. The first counts only when it
// names an existing executable regular file; then the second is its token.
RemoteCommandLine ParseRemoteCommandLine(const QStringList& arguments);

}  // namespace remote
