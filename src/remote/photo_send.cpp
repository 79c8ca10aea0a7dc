/*
 * Sends a saved photo either to the calling editor through the hand-over or to an outside editor
 * started as its own process. The checks run in order: no photo file, then no editor file, then
 * the token decides which route is taken.
 */
#include "remote/photo_send.h"

#include <QFileInfo>

#include "foundation/process_launcher.h"
#include "handover/handover.h"

namespace remote {

SendOutcome SendPhotoToEditor(int32_t token, const QString& editorPath, const QString& photo) {
  const QFileInfo picture(photo);
  // A missing photo wins over a missing editor, so Nothing is reported first.
  if (photo.isEmpty() || !picture.isFile()) return SendOutcome::Nothing;
  if (editorPath.isEmpty() || !QFileInfo::exists(editorPath)) return SendOutcome::EditorMissing;
  // With a token the editor path is checked but not started; the result depends only on whether
  // the hand-over was delivered.
  if (token != 0)
    return idsnap::handover::SendHandover(token, idsnap::handover::kPhotoPath, picture.absoluteFilePath()) ==
                   idsnap::handover::SendResult::Delivered
               ? SendOutcome::HandedOver
               : SendOutcome::HandoverFailed;
  // Never through a shell: the photo is the editor's one argument.
  return idsnap::ProcessLauncher::Current().StartDetached(editorPath, {picture.absoluteFilePath()},
                                                          picture.absolutePath())
             ? SendOutcome::EditorStarted
             : SendOutcome::StartFailed;
}

}  // namespace remote
