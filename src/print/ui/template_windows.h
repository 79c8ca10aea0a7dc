// The print template windows: the list that previews, deletes and picks a
// template ("Шаблоны печати") and the one that names a new template
// ("Сохранить шаблон").
#pragma once

#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace idsnap::print {

class TTemplateList;

inline const QString kMsgTemplateDefaultUndeletable = QStringLiteral("Шаблон \"По умолчанию\" не может быть удален");
inline const QString kAskDeleteTemplate = QStringLiteral("Удалить выбранный шаблон из списка?");
inline const QString kNoTemplateEntry = QStringLiteral("Без шаблона");

// The list window. Its answer: Accepted ("Применить шаблон", the hidden
// reset) or Rejected ("Отмена").
class TFormPrintTemplates : public QDialog {
  Q_OBJECT
 public:
  // The entry of the applied template is selected when it still bears its
  // name. Deleting writes the list to its file.
  TFormPrintTemplates(TTemplateList& list, int appliedNum, const QString& appliedName, QWidget* parent = nullptr);
  ~TFormPrintTemplates() override;

  // The choice: -1 for none.
  int TemplateNum() const { return FTemplateNum; }
  const QString& TemplateName() const { return FTemplateName; }
  // Told of every deleted template's index, after the list has it no more.
  std::function<void(int deleted)> OnTemplateDeleted;

  void StartTemplateFill();
  void ListBoxTemplatesClick();
  void TimerSeeBigPreviewTimer();
  void BtnApplyClick();
  void BtnWithOutTemplateClick();
  void BtnDeleteTemplateClick();

  // The close picture's spot of an entry: 18 to 3 pixels left of its right
  // edge, up to 20 pixels below its top.
  static QRect CloseSpot(const QRect& entry);
  static constexpr int kLandscapeEntryHeight = 130;
  static constexpr int kEntryHeight = 195;

  // Controls by their names, for tests and screenshots.
  QListWidget* ListBoxTemplates() const { return FListBoxTemplates; }
  QLabel* ImagePreview() const { return FImagePreview; }
  QWidget* PanelEmptyTemplate() const { return FPanelEmptyTemplate; }
  QPushButton* BtnDeleteTemplate() const { return FBtnDeleteTemplate; }
  QPushButton* BtnApply() const { return FBtnApply; }
  QTimer* TimerSeeBigPreview() { return &FTimerSeeBigPreview; }
  // The small previews, one per template (null where the file is missing).
  const std::vector<std::optional<QImage>>& Previews() const { return FPreviews; }
  const TTemplateList& List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TTemplateList& list_;
  int FTemplateNum = -1;
  QString FTemplateName;
  std::vector<std::optional<QImage>> FPreviews;
  QListWidget* FListBoxTemplates = nullptr;
  QLabel* FImagePreview = nullptr;
  QWidget* FPanelEmptyTemplate = nullptr;
  QPushButton* FBtnDeleteTemplate = nullptr;
  QPushButton* FBtnApply = nullptr;
  QPushButton* FBtnClose = nullptr;
  QPushButton* FBtnWithOutTemplate = nullptr;
  QTimer FTimerSeeBigPreview;
};

// Asks for a new template's name; "Сохранить шаблон" refuses a blank name
// and one the list holds.
class TFormSaveTemplate : public QDialog {
  Q_OBJECT
 public:
  TFormSaveTemplate(const TTemplateList& list, const QString& name, QWidget* parent = nullptr);

  QString Name() const;
  void ButtonSaveClick();

  QLineEdit* EditName() const { return FEditName; }
  QPushButton* ButtonSave() const { return FButtonSave; }

 private:
  const TTemplateList& list_;
  QLineEdit* FEditName = nullptr;
  QPushButton* FButtonSave = nullptr;
};

}  // namespace idsnap::print
