// The program's own documents a user or a download can hand it: print
// templates, the advertising block's design, the adjustment presets, the
// paper files, and the texts of the update check and the maker's news with
// its picture.
#include <QDateTime>

#include "editor/online_services.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "photo/background_params_manager.h"
#include "photo/photo_light_params_manager.h"
#include "photo/photo_params_manager.h"
#include "print/ads_design.h"
#include "print/page_formats.h"
#include "print/template_list.h"

namespace idsnap::fuzz {

// Writes the input as the templates file inside the templates folder, loads the list from that
// folder and queries each template's format name and count.
int FuzzTemplates(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString file = in.Write(print::kTemplatesFolder + print::kTemplatesFile, data, size);
  print::TTemplateList list(in.Path() + print::kTemplatesFolder);
  list.LoadTemplates(file);
  for (int i = 0; i < list.TemplateCount(); ++i) {
    const print::TTemplate* t = list.Template(i);
    // A null entry for an index below TemplateCount is a violation before the template is used.
    if (!t) Violated("a listed template is missing");
    t->GetFormatName(-1, true);
    t->GetFormatCount(-1, true);
    // A preview name from the file never reaches outside the templates folder.
    for (const QString& preview : {list.BigPreviewFile(*t), list.SmallPreviewFile(*t)})
      if (!preview.isEmpty() && !preview.startsWith(list.Folder())) Violated("a preview outside the folder");
  }
  return 0;
}

// Loads the design against a program folder and a font family, renders it on an empty QImage and
// requires the block to have exactly the canvas size of the design's proportion.
int FuzzAdsDesign(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString file = in.Write(QStringLiteral("Data/Ads.data"), data, size);
  const print::AdsDesign design =
      print::AdsDesign::Load(file, in.Path() + QStringLiteral("program/"), QStringLiteral("DejaVu Sans"));
  // A fixed moment keeps the rendering of one input the same from run to run.
  const QImage block = print::RenderAds(design, QImage(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
  if (block.size() != print::AdsCanvasSize(design.Props)) Violated("the block is not its proportion's canvas");
  return 0;
}

int FuzzPresets(const uint8_t* data, size_t size) {
  InputFolder in;
  // The same bytes are written under all three preset names, so each manager reads the input as
  // its own file.
  for (const char* name : {"BCS.data", "Light.data", "Backgrounds.data"})
    in.Write(QStringLiteral("presets/") + QLatin1String(name), data, size);
  const QString folder = in.Path() + QStringLiteral("presets/");
  TPhotoParamsManager basic;
  basic.LoadFromFolder(folder);
  TPhotoLightParamsManager lights;
  lights.LoadFromFolder(folder);
  TBackgroundParamsManager background;
  background.LoadFromFolder(folder);
  // The three managers add their names to one list; only that loading and listing complete is
  // tested.
  QStringList names;
  basic.GetParamsNames(names);
  lights.GetParamsNames(names);
  background.GetParamsNames(names);
  return 0;
}

// The one file is read both as a paper list and as page settings, and the settings' pixel size and
// work area are derived from it without further checks.
int FuzzPageFiles(const uint8_t* data, size_t size) {
  InputFolder in;
  const QString file = in.Write(QStringLiteral("Data/page.data"), data, size);
  print::TPageManager papers;
  papers.LoadFromFile(file);
  QStringList names;
  papers.GetNames(&names);
  print::TPageSettings settings;
  settings.LoadFromFile(file);
  settings.GetSizeInPx();
  settings.GetWorkArea();
  return 0;
}

// Feeds one download body to the update parser, the version parser, the news reader and the
// picture decoder.
int FuzzOnlineTexts(const uint8_t* data, size_t size) {
  const QByteArray bytes = Bytes(data, size);
  const QString text = DecodeUtf16Body(bytes);
  ParseUpdateText(text);
  const QStringList lines = SplitTextLines(text);
  // The version parse gets only the first line, and only when the text has one.
  if (!lines.isEmpty()) ParseVersionNumber(lines.first());
  ReadNews(NewsParams(lines), -1);
  // The same bytes decoded as UTF-8 reach the news reader too, so both decodings of a download are
  // read.
  ReadNews(NewsParams(SplitTextLines(QString::fromUtf8(bytes))), 3);
  // The news picture comes from the same site.
  const QImage picture = DecodeNewsPicture(bytes);
  if (picture.width() > kMaxNewsPicture || picture.height() > kMaxNewsPicture)
    Violated("a news picture above its size limit");
  return 0;
}

}  // namespace idsnap::fuzz
