// The print templates: the list, its file "Templates/Templates.data" of the
// data folder, the preview files beside it, and the off-screen renderer that
// lays a sheet out again on the sample photo to make those previews.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "photo/crop_info.h"
#include "print/actions_print.h"
#include "print/page_formats.h"
#include "print/print_sheet.h"
#include "print/sheet_view.h"
#include "print/template_records.h"

namespace idsnap {
class TAppDataManager;
class TIdsnapProject;
}  // namespace idsnap

namespace idsnap::print {

inline const QString kTemplatesFolder = QStringLiteral("Templates/");
inline const QString kTemplatesFile = QStringLiteral("Templates.data");
inline const QString kTemplatesRoot = QStringLiteral("TemplateList");
// The renderer's sample photo, in the program folder.
inline const QString kTemplateSample = QStringLiteral("Res/Samples/001.jpg");
// The preview stems are drawn from this alphabet, this long.
inline const QString kPreviewAlphabet = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM123456789");
inline constexpr int kPreviewStemLength = 15;
inline constexpr int kBigPreviewSize = 1024;
inline constexpr int kSmallPreviewW = 113, kSmallPreviewH = 160;
inline constexpr int kPreviewDpi = 300;
inline const QString kBigPreviewSuffix = QStringLiteral(".jpg");
inline const QString kSmallPreviewSuffix = QStringLiteral("_small.png");

inline const QString kMsgTemplateSaved = QStringLiteral("Шаблон печати успешно сохранен.");
inline const QString kMsgTemplateNotSaved = QStringLiteral("Не удалось сохранить шаблон.");
inline const QString kMsgTemplateNameEmpty = QStringLiteral("Для сохранения шаблона необходимо ввести его имя");
inline const QString kMsgTemplateNameTaken =
    QStringLiteral("Шаблон с таким именем существует. Укажите другое имя шаблона");
inline const QString kMsgTemplatePaperMissing = QStringLiteral("Не найден формат бумаги. Добавить его?");
inline const QString kMsgTemplatePaperNotAdded =
    QStringLiteral("Формат бумаги не был добавлен или не найден. Попробуйте добавить формат бумаги вручную");
inline const QString kLogTemplateDropped = QStringLiteral("Сброс шаблона");
// %1: the template's name, %2: its paper's name.
inline const QString kMsgTemplateRefused = QStringLiteral(
    "Шаблон \"%1\" не загружен: его формат бумаги \"%2\" больше наибольшего (430 мм, 17 дюймов или 10157 "
    "пикселей на сторону).");

// The sample photo's marks, in its own pixels.
TCropInfo TemplateSampleMarks();

// Whether a stored preview stem names files the list may load and delete:
// exactly as the list draws them. Anything else (a path, another length)
// has no previews.
bool IsPreviewStem(const QString& stem);

// The journal text of an applied template: "Применен шаблон <paper> - 2
// формата и 6 фото".
QString TemplateAppliedText(const QString& paperName, const TTemplate& Template);

// The off-screen sheet on the sample photo: a photo project, a sheet model
// with its own page editor, and a view.
struct TemplateRenderer {
  TemplateRenderer();
  ~TemplateRenderer();
  std::unique_ptr<TIdsnapProject> Project;
  std::unique_ptr<TPrintManager> Manager;
  SheetView View;
  std::unique_ptr<TPageEditor> Editor;
};

// What the print page says of the sheet a template is made from.
struct TemplateSheet {
  const TPrintManager* PrintManager = nullptr;
  bool Landscape = false;                      // ButtonLandscape
  bool UseAds = false;                         // CheckBoxAds
  FloatRect AdsRect;                           // the block in the renderer's view
  bool PageRotate = false;                     // CheckBoxPrintRotate
  int32_t DPI = 0;                             // the output resolution
  const TFormatInfo* CurrentFormat = nullptr;  // for pictures without a format of their own
};

// Renders the preview sheet once (the fall-back way when asked); an empty
// picture when it cannot be made.
using TemplatePreviewRender = std::function<QImage(bool fallback)>;

class TTemplateList : public PrintTemplatesHost {
 public:
  // The templates folder (with its trailing "/"); the data folder's manager
  // deletes preview files (null: they are removed directly).
  explicit TTemplateList(QString folder = {}, TAppDataManager* dataFolder = nullptr);
  ~TTemplateList() override;
  TTemplateList(const TTemplateList&) = delete;
  TTemplateList& operator=(const TTemplateList&) = delete;

  const QString& Folder() const { return folder_; }
  QString TemplatesFileName() const { return folder_.isEmpty() ? QString() : folder_ + kTemplatesFile; }
  // The two preview files of a template; empty for a stem the list did not draw.
  QString BigPreviewFile(const TTemplate& t) const;
  QString SmallPreviewFile(const TTemplate& t) const;

  void Clear() { Templates.clear(); }
  int TemplateCount() const override { return int(Templates.size()); }
  const TTemplate* Template(int index) const override;
  TTemplate* Template(int index);

  // Letter case counts.
  bool FindByName(const QString& Name) const;
  // Clears, then one template per child of the root whatever its name, then
  // the summaries. A template whose paper is larger than the largest paper is
  // left out, its message added to refused (when given). Failed: the file is
  // damaged (the templates read so far stay, without summaries).
  FileOutcome LoadTemplates(const QString& FileName, QStringList* refused = nullptr);
  // Missing for an empty name or a missing folder; Failed when the write
  // could not be made (the user has been told). A file that did not read
  // whole is copied aside first.
  FileOutcome SaveTemplates(const QString& FileName) const;
  // Renders both previews, then appends the template. False, adding nothing,
  // when neither way makes the previews.
  bool AddTemplate(const QString& TemplateName, const TPageFormat& PageFormat, const TemplateSheet& Sheet,
                   const TemplatePreviewRender& Render);
  // Deletes the previews and the template; nothing outside the list.
  void DeleteTemplateByNum(int TemplateNum);
  void FillTemplateFormatInfo();
  void FillTemplateFormatInfoByNum(int Num);
  void FillTemplateFormatInfoLast();

  // The renderer lives from InitTemplateCreator to FinalTemplateCreator;
  // null outside. The sample comes from programFolder (its trailing "/").
  void InitTemplateCreator(const QString& programFolder);
  void InitCroper(const QString& programFolder);
  void FinalTemplateCreator();
  TemplateRenderer* Renderer() const { return renderer_.get(); }

  std::vector<TTemplate> Templates;

 private:
  QString folder_;
  TAppDataManager* dataFolder_;
  std::unique_ptr<TemplateRenderer> renderer_;
};

// The picture fitted into w × h (area averaging) and written at 300 dpi.
bool SavePreviewPicture(const QImage& sheet, const QString& fileName, int w, int h);

}  // namespace idsnap::print
