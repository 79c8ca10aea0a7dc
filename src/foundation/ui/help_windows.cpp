/*
 * Builds the three help windows and finds their picture files. Each window assembles its labels
 * and buttons through the shared Make helpers. The layout-info and instruction windows put a
 * picture beside their text through LayOut and close with Cancel and OK. The home-shooting window
 * stacks its headed sections in one column with no picture and closes with OK. ShowHelpWindow only
 * hands the choice to the current Prompts object.
 */
#include "foundation/ui/help_windows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/paths.h"
#include "foundation/user_texts.h"

namespace idsnap {

namespace {

const QString kInfoLayoutCaption = QStringLiteral("Подробнее...");
const QString kInfoLayoutTitle = QStringLiteral("Автоматическое расширение фотографии");
const QString kInfoLayoutText = QStringLiteral(
    "Вокруг головы на исходной фотографии оказалось слишком мало места, чтобы вырезать фото выбранного "
    "формата.\n\n"
    "Поэтому фон фотографии был расширен автоматически.\n\n"
    "Вы можете заменить фотографию на снимок, где вокруг головы больше свободного места, или оставить "
    "полученный результат.");

const QString kInstructionCaption = QStringLiteral("Проверка правильности разметки");
const QString kInstructionTitle = QStringLiteral("Рекомендации по правильной разметке фото.");
// Shown in this order and numbered from 1 by TFormInstruction.
const QString kInstructionRules[] = {
    QStringLiteral("Глаза должны находиться на одной горизонтальной линии."),
    QStringLiteral("Голова должна целиком помещаться на фотографии вместе с частью шеи."),
    QStringLiteral("Рамка обрезки не должна выходить за края фотографии."),
    QStringLiteral("При высокой прическе линию макушки располагайте ниже верхнего края волос."),
    QStringLiteral("Допускаются отклонения от размеров формата на 1–3 мм."),
    QStringLiteral("Для детских фотографий допустимы и более значительные отклонения."),
};
// Cyrillic О and К, as the window has always shown them.
const QString kInstructionOk = QStringLiteral("\u041E\u041A");

const QString kHomeCaption = QStringLiteral("Правила съёмки");
const QString kHomeTitle = QStringLiteral("Как сделать фотографию на документы дома");
// Narrow UTF-8 literals, converted with QString::fromUtf8 when the labels are made.
const std::pair<const char*, const char*> kHomeSections[] = {
    {"Освещение",
     "Снимайте при мягком рассеянном свете: у окна в пасмурный день или с двумя одинаковыми лампами по бокам от "
     "фотоаппарата. Лицо должно быть освещено равномерно, без бликов на коже и очках и без резких теней на лице и "
     "на фоне. Не используйте встроенную вспышку напрямую."},
    {"Фон",
     "Встаньте перед ровным светлым фоном: белым, светло-серым или светло-голубым, как требует документ. На фоне не "
     "должно быть предметов, узоров, складок и теней. Отойдите от стены на полметра–метр, чтобы тень от головы не "
     "падала на фон."},
    {"Качество снимка",
     "Снимок должен быть резким и контрастным, без искажений. Держите фотоаппарат на уровне глаз, снимайте с "
     "расстояния полтора–два метра с фокусным расстоянием от 50 до 100 мм (в пересчёте на полный кадр); не "
     "снимайте широкоугольным объективом или фронтальной камерой телефона вблизи. Голова и плечи должны целиком "
     "поместиться в кадр, вокруг головы оставьте свободное место."},
};

// The pictures are made for these boxes; a larger replacement is scaled down.
constexpr QSize kInfoLayoutPictureBox(280, 360);
constexpr QSize kInstructionPictureBox(300, 375);

// The picture label; hidden when the file is missing or unreadable.
QLabel* MakePicture(HelpWindow window, QSize box, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("ImageExample"));
  label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  // The header is read first, so only a picture larger than the box is decoded at reduced size.
  // For example, 560×720 in 280×360 becomes 280×360, and 400×300 becomes 280×210. Smaller pictures
  // are never enlarged.
  QImageReader reader(HelpPicturePath(window));
  // An unreadable or missing file gives an invalid size, so no scaling is asked for, the read
  // returns a null image, and the label is hidden.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
    reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
  const QImage picture = reader.read();
  if (picture.isNull())
    label->hide();
  else
    label->setPixmap(QPixmap::fromImage(picture));
  return label;
}

QLabel* MakeTitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("LabelTitle"));
  label->setWordWrap(true);
  QFont font = label->font();
  // A quarter larger than the label's inherited font. For example, a 9-point font becomes 11.25
  // points.
  font.setPointSizeF(font.pointSizeF() * 1.25);
  font.setBold(true);
  label->setFont(font);
  return label;
}

QLabel* MakeText(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setMinimumWidth(96);
  // As the default button, it is the one Enter activates.
  button->setDefault(true);
  return button;
}

// Title on top, the picture beside the content, the button at the bottom right.
void LayOut(QDialog* dialog, QLabel* title, QLabel* picture, QLayout* content, QPushButton* button) {
  auto* row = new QHBoxLayout;
  row->setSpacing(18);
  // The picture keeps its own size at the top. The content takes all spare width (stretch 1), and
  // the row takes all spare height of the window.
  row->addWidget(picture, 0, Qt::AlignTop);
  row->addLayout(content, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(button);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(14);
  layout->addWidget(title);
  layout->addLayout(row, 1);
  layout->addLayout(buttons);
}

}  // namespace

void ShowHelpWindow(HelpWindow window) { Prompts::Current().ShowHelp(window); }

QString HelpPicturePath(HelpWindow window) {
  // The folder name is appended directly to ProgramDir's result with no separator added.
  const QString samples = Paths::ProgramDir() + QStringLiteral("Res/Samples/");
  switch (window) {
    case HelpWindow::InfoLayout:
      return samples + QStringLiteral("InfoLayout.jpg");
    case HelpWindow::Instruction:
      return samples + QStringLiteral("Instruction.jpg");
    case HelpWindow::HomeInstruction:
      // The home window has no picture, so its path is empty.
      return {};
  }
  // Reached only for a value outside the enum's three cases.
  return {};
}

TFormInfoLayout::TFormInfoLayout(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormInfoLayout"));
  setWindowTitle(kInfoLayoutCaption);
  LabelTitle = MakeTitle(kInfoLayoutTitle, this);
  ImageExample = MakePicture(HelpWindow::InfoLayout, kInfoLayoutPictureBox, this);
  LabelText = MakeText(QStringLiteral("LabelText"), kInfoLayoutText, this);
  // The picture sits beside this label, so this minimum keeps the text column from being squeezed
  // to a few words per line.
  LabelText->setMinimumWidth(320);
  ButtonClose = MakeButton(QStringLiteral("ButtonClose"), texts::ButtonClose, this);
  auto* content = new QVBoxLayout;
  content->addWidget(LabelText);
  content->addStretch(1);
  LayOut(this, LabelTitle, ImageExample, content, ButtonClose);
  // Closing reports Cancel, not OK, although the button is the only way out offered here.
  connect(ButtonClose, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
}

TFormInstruction::TFormInstruction(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormInstruction"));
  setWindowTitle(kInstructionCaption);
  LabelTitle = MakeTitle(kInstructionTitle, this);
  ImageExample = MakePicture(HelpWindow::Instruction, kInstructionPictureBox, this);
  // Numbers in their own column, so a wrapped rule keeps its indent.
  auto* rules = new QGridLayout;
  rules->setHorizontalSpacing(6);
  rules->setVerticalSpacing(10);
  rules->setColumnStretch(1, 1);
  int row = 0;
  for (const QString& rule : kInstructionRules) {
    // The visible number and the object-name suffix are the same, for example LabelNumber3 and
    // LabelRule3 for the third rule.
    const QString number = QString::number(row + 1);
    auto* numberLabel = MakeText(QStringLiteral("LabelNumber") + number, number + QLatin1Char('.'), this);
    auto* ruleLabel = MakeText(QStringLiteral("LabelRule") + number, rule, this);
    ruleLabel->setMinimumWidth(320);
    rules->addWidget(numberLabel, row, 0);
    rules->addWidget(ruleLabel, row, 1);
    LabelRules.append(ruleLabel);
    ++row;
  }
  // A stretch row after the last rule keeps the rules packed at the top when the picture is taller
  // than them.
  rules->setRowStretch(row, 1);
  ButtonOk = MakeButton(QStringLiteral("ButtonOk"), kInstructionOk, this);
  LayOut(this, LabelTitle, ImageExample, rules, ButtonOk);
  connect(ButtonOk, &QPushButton::clicked, this, [this] { Close(MsgResult::OK); });
}

TFormHomeInstruction::TFormHomeInstruction(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormHomeInstruction"));
  setWindowTitle(kHomeCaption);
  LabelTitle = MakeTitle(kHomeTitle, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(8);
  layout->addWidget(LabelTitle);
  int index = 0;
  for (const auto& [heading, text] : kHomeSections) {
    // Incremented before use, so the names run LabelHeading1, LabelText1 and onward, matching the
    // section order.
    ++index;
    auto* headingLabel = MakeText(QStringLiteral("LabelHeading%1").arg(index), QString::fromUtf8(heading), this);
    QFont bold = headingLabel->font();
    bold.setBold(true);
    headingLabel->setFont(bold);
    auto* textLabel = MakeText(QStringLiteral("LabelText%1").arg(index), QString::fromUtf8(text), this);
    // With no picture column here, this width sets how wide the single column of text can shrink.
    textLabel->setMinimumWidth(460);
    layout->addSpacing(6);
    layout->addWidget(headingLabel);
    layout->addWidget(textLabel);
    LabelHeadings.append(headingLabel);
    LabelTexts.append(textLabel);
  }
  // Pushes the button to the bottom when the window is taller than its sections need.
  layout->addStretch(1);
  ButtonOk = MakeButton(QStringLiteral("ButtonOk"), QStringLiteral("OK"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOk);
  layout->addLayout(buttons);
  // Both the instruction and home windows report OK; only the layout-info window reports Cancel.
  connect(ButtonOk, &QPushButton::clicked, this, [this] { Close(MsgResult::OK); });
}

}  // namespace idsnap
