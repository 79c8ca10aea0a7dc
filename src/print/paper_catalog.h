// The paper format windows' rules without widgets: the checks before the
// catalogue saves, the preview shape, the picker's height, and the window
// whose paper button opens them.
#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "print/page_formats.h"

namespace idsnap::print {

inline const QString kPaperNewFormatName = QStringLiteral("Новый формат");
inline const QString kPaperAskDelete = QStringLiteral("Удалить выбранный формат?");
inline const QString kPaperBadName = QStringLiteral("Название для формата страницы указано неверно.");
// %1: the format's name.
inline const QString kPaperTooSmall = QStringLiteral("Размеры страницы в формате \"%1\" слишком малы.");
inline const QString kPaperTooLarge = QStringLiteral("Размеры страницы в формате \"%1\" слишком велики.");
inline const QString kPaperMarginsTooLarge = QStringLiteral("Поля страницы в формате \"%1\" слишком велики.");
inline const QString kPaperTooLargePixels =
    QStringLiteral("Размеры страницы в формате \"%1\" слишком велики: в пикселях сторона может быть не больше 10157.");

// The first format that may not be saved, with its message.
struct PaperProblem {
  int index = -1;
  QString message;
};
// The formats in list order: a blank name; sizes under 50 mm (2 in) or over
// 430 mm (17 in); less than 50 mm (2 in) left inside the margins. Formats in
// pixels are checked for their name and kMaxPaperPixels a side only.
std::optional<PaperProblem> CheckPaperFormats(const TPageManager& formats);

// The sheet's shape inside the preview box's client area: the largest
// centred square less 8 pixels at the sides and bottom and 24 at the top,
// the sheet's proportions fitted in it, the longer side across when landscape.
QRect PaperPreviewRect(const QRect& client, float width, float height, bool landscape);

// The picker: 24-pixel entries, 18 pixels of frame, at most 375 high.
inline constexpr int kPaperPickerWidth = 230;
inline constexpr int kPaperPickerItemHeight = 24;
int PaperPickerHeight(int count);

// The window whose paper button opened the picker or the catalogue.
class PaperFormatSender {
 public:
  virtual ~PaperFormatSender() = default;
  // The paper its sheet uses (the page settings' Tag).
  virtual int PaperIndex() const = 0;
  // The caption of its paper button.
  virtual QString PaperCaption() const = 0;
  // The user picked paper `index` in the picker.
  virtual void PaperChosen(int index) = 0;
};

}  // namespace idsnap::print
