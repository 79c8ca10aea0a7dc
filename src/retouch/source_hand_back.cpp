/*
 * Hands an editor's result back to the project. ConfirmHandBack compares the version taken when
 * the editor opened with the project's current version and asks the user only when they differ.
 * HandBack then takes the result's pixels, forces them opaque, replaces the source and makes the
 * host follow.
 */
#include "retouch/source_hand_back.h"

#include <utility>

#include "foundation/prompts.h"
#include "photo/idsnap_project.h"
#include "retouch/editor_host.h"

namespace idsnap::retouch {

SourceCopy::SourceCopy(const TIdsnapProject& project) : picture_(project.SrcBitmap()), version_(project.SrcVersion()) {}

bool ConfirmHandBack(const TIdsnapProject& project, SourceCopy& from) {
  if (from.version_ == project.SrcVersion()) return true;
  if (Prompts::Current().ShowMessageBox(kAskReplaceChangedSource, {MsgButtons::YesNo, MsgIcon::Warning}) !=
      MsgResult::Yes)
    return false;
  // Accepting adopts the current version, so the next result from this editor does not ask again.
  from.version_ = project.SrcVersion();
  return true;
}

bool HandBack(EditorHost& host, SourceCopy& from, Bitmap32& picture, LogKind kind, const QString& record) {
  TIdsnapProject& project = host.IdsnapProject();
  if (!ConfirmHandBack(project, from)) return false;
  Bitmap32 result;
  result.TakePixels(picture);
  for (int y = 0; y < result.Height(); ++y) {
    uint32_t* row = result.ScanLine(y);
    for (int x = 0; x < result.Width(); ++x) row[x] |= 0xFF000000u;
  }
  result.DrawMode = dmOpaque;
  // When the replacement fails, the function returns before the host is touched.
  if (!project.ReplaceSrcBitmap(std::move(result), from.version_)) return false;
  from.version_ = project.SrcVersion();
  host.UpdateFormat();
  host.UpdateImageCorners();
  host.PressButtonNext2();
  if (TLogManager* log = host.LogManager()) log->AddRecord(kind, record);
  host.SetModifiedProject(true);
  return true;
}

}  // namespace idsnap::retouch
