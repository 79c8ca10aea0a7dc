/*
 * Builds the editor's small modal dialogs in code, each a ModalForm whose exec() code is a
 * MsgResult number. Shared helpers make named buttons and word-wrapped labels, and lay a question
 * out as the icon beside its text above a right-aligned row of buttons. Texts pass through Display
 * before they are shown. TFormProgress needs its calls in order: ShowModalEx stores the job,
 * showEvent starts TimerStart, Start runs the job once inside the modal loop, and the job reports
 * back through SetPosition, ProcessMessages and SetModalResult.
 */
#include "foundation/ui/small_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/user_texts.h"
#include "foundation/utils.h"

namespace idsnap {

namespace {

QLabel* QuestionIcon(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("ImageIcon"));
  // Sized by the current style's message-box icon metric, so it matches the size that style gives
  // message-box icons.
  const int size = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, parent);
  label->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, parent).pixmap(size, size));
  label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return label;
}

QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  // A floor of 96 pixels keeps a short caption such as "OK" from making a narrow button; a longer
  // text still widens it.
  button->setMinimumWidth(96);
  return button;
}

QLabel* MakeTextLabel(const QString& name, QWidget* parent, int minimumWidth) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  // Zero or less leaves the minimum width to the layout.
  if (minimumWidth > 0) label->setMinimumWidth(minimumWidth);
  return label;
}

// The question icon beside its text (a label, or a column of them).
QHBoxLayout* QuestionRow(QWidget* parent, QLabel* text, QLayout* column = nullptr) {
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  row->addWidget(QuestionIcon(parent));
  // With a column, the text label is expected inside it, so `text` is not added a second time.
  if (column)
    row->addLayout(column, 1);
  else
    row->addWidget(text, 1);
  return row;
}

// The buttons at the right; `leading`, when given, at the left.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons, QWidget* leading = nullptr) {
  auto* row = new QHBoxLayout;
  if (leading) row->addWidget(leading);
  // The stretch pushes the buttons to the right edge while `leading` stays at the left.
  row->addStretch(1);
  for (QWidget* button : buttons) row->addWidget(button);
  return row;
}

// A question dialog: the icon and text above, the buttons below.
void LayOutQuestion(QDialog* dialog, QLabel* text, QHBoxLayout* buttons, QLayout* column = nullptr) {
  // Constructing the layout with the dialog installs it there; the question row gets stretch 1, so
  // extra height goes to it rather than to the buttons.
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(18);
  layout->addLayout(QuestionRow(dialog, text, column), 1);
  layout->addLayout(buttons);
}

MsgResult ToResult(int code) {
  // Any code outside the range from 0 to MsgResult::No becomes None; for example, -1 gives None.
  return code >= 0 && code <= static_cast<int>(MsgResult::No) ? static_cast<MsgResult>(code) : MsgResult::None;
}

// Breaks of the original's texts ("\r\n") as Qt shows them.
QString Display(const QString& text) {
  QString t = text;
  // Only "\r\n" pairs are replaced; a lone "\r" is left as it is.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

}  // namespace

// --- Windows ----------------------------------------------------------------

ModalForm::ModalForm(QWidget* parent) : QDialog(parent) { setWindowFlag(Qt::WindowContextHelpButtonHint, false); }

TFormYesNo::TFormYesNo(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormYesNo"));
  LabelMsg = MakeTextLabel(QStringLiteral("LabelMsg"), this, 320);
  ButtonYes = MakeButton(QStringLiteral("ButtonYes"), texts::ButtonYes, this);
  ButtonNo = MakeButton(QStringLiteral("ButtonNo"), texts::ButtonNo, this);
  CheckBoxNoMore = new QCheckBox(texts::DontShowAgain, this);
  CheckBoxNoMore->setObjectName(QStringLiteral("CheckBoxNoMore"));
  // Yes is the default button, so Enter answers Yes; the check box sits at the left of the button
  // row and is read afterwards through DontShowAgain.
  ButtonYes->setDefault(true);

  LayOutQuestion(this, LabelMsg, ButtonRow({ButtonYes, ButtonNo}, CheckBoxNoMore));
  connect(ButtonYes, &QPushButton::clicked, this, [this] { Close(MsgResult::Yes); });
  connect(ButtonNo, &QPushButton::clicked, this, [this] { Close(MsgResult::No); });
}

void TFormYesNo::SetMessage(const QString& text) { LabelMsg->setText(Display(text)); }

bool TFormYesNo::DontShowAgain() const { return CheckBoxNoMore->isChecked(); }

void TFormYesNo::keyPressEvent(QKeyEvent* event) {
  // Only a bare Esc answers No here; any other key goes on to QDialog's own handling.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Close(MsgResult::No);
    return;
  }
  ModalForm::keyPressEvent(event);
}

TFormConfirm::TFormConfirm(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormConfirm"));
  LabelText = MakeTextLabel(QStringLiteral("LabelText"), this, 320);
  LabelDetails = MakeTextLabel(QStringLiteral("LabelDetails"), this, 0);
  LabelDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Mouse selection lets the text of the list be selected and copied.
  LabelDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LabelDetails->setContentsMargins(6, 4, 6, 4);
  ScrollDetails = new QScrollArea(this);
  ScrollDetails->setObjectName(QStringLiteral("ScrollDetails"));
  // A resizable widget takes the area's width, so word wrap works; with the horizontal bar off,
  // long lines wrap instead of scrolling sideways.
  ScrollDetails->setWidgetResizable(true);
  ScrollDetails->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollDetails->setWidget(LabelDetails);
  // Hidden until Setup receives details.
  ScrollDetails->hide();
  Button1 = MakeButton(QStringLiteral("Button1"), QString(), this);
  Button2 = MakeButton(QStringLiteral("Button2"), QString(), this);
  Button3 = MakeButton(QStringLiteral("Button3"), QString(), this);
  Button1->setDefault(true);
  // The list under the text, between it and the buttons.
  auto* column = new QVBoxLayout;
  column->setSpacing(12);
  column->addWidget(LabelText);
  column->addWidget(ScrollDetails, 1);
  // LabelText is already in the column, so only the column goes beside the icon.
  LayOutQuestion(this, LabelText, ButtonRow({Button1, Button2, Button3}), column);
  // Button1, Button2 and Button3 answer Yes, No and Cancel, whatever captions Setup gives them.
  connect(Button1, &QPushButton::clicked, this, [this] { Close(MsgResult::Yes); });
  connect(Button2, &QPushButton::clicked, this, [this] { Close(MsgResult::No); });
  connect(Button3, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
}

void TFormConfirm::Setup(const QString& caption, const QString& text, const QString& yes, const QString& no,
                         const QString& cancel) {
  // Empty details, so the list stays hidden.
  Setup(ConfirmRequest{caption, text, yes, no, cancel, QString()});
}

void TFormConfirm::Setup(const ConfirmRequest& request) {
  setWindowTitle(request.caption);
  LabelText->setText(Display(request.text));
  const std::pair<QPushButton*, QString> buttons[] = {
      {Button1, request.yes}, {Button2, request.no}, {Button3, request.cancel}};
  for (const auto& [button, label] : buttons) {
    button->setText(label);
    // A caption that is empty or only spaces hides its button; for example, an empty cancel text
    // leaves a two-button question.
    button->setHidden(label.trimmed().isEmpty());
  }
  LabelDetails->setText(Display(request.details));
  ScrollDetails->setHidden(request.details.isEmpty());
  // A few lines of the list at least; the rest scrolls.
  ScrollDetails->setMinimumHeight(3 * LabelDetails->fontMetrics().lineSpacing() + 2 * ScrollDetails->frameWidth() + 8);
  // Sizing comes after the texts and visibility are set, because the size hint depends on them.
  FitToScreen();
}

void TFormConfirm::FitToScreen() {
  // As large as the text asks, within the screen: a window's own first
  // size stops at two thirds of it, which cuts a long text short.
  QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
  // Without a screen or a layout, the window keeps the size Qt gives it.
  if (!on || !layout()) return;
  // A fixed allowance for the title bar, taken off the available height below.
  constexpr int kTitleBar = 40;
  const QRect room = on->availableGeometry();
  // Activating first makes sizeHint and the height-for-width figures reflect the texts Setup has
  // just set.
  layout()->activate();
  // A long text reads in wide lines rather than in a tall narrow window.
  constexpr qsizetype kLongText = 400;
  const bool long_text = !ScrollDetails->isHidden() || LabelText->text().size() > kLongText;
  // For example, an average character width of 7 gives 630 pixels; a short text without details
  // gets 0 here and keeps its own hint.
  const int wide = long_text ? 90 * fontMetrics().averageCharWidth() : 0;
  // Never narrower than the hint and never wider than the screen's available width.
  const int width = std::min(std::max(sizeHint().width(), wide), room.width());
  // Word-wrapped labels make the height depend on the width, so the height is asked for at the
  // chosen width.
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  // The height is clipped to the available height less the title-bar allowance.
  resize(width, std::min(height, room.height() - kTitleBar));
}

TFormFinalSave::TFormFinalSave(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormFinalSave"));
  setWindowTitle(texts::ProgramName);
  LabelText = MakeTextLabel(QStringLiteral("LabelText"), this, 340);
  LabelText->setText(texts::FileSavedAskOpen);
  ButtonOpenFile = MakeButton(QStringLiteral("ButtonOpenFile"), texts::OpenFile, this);
  ButtonOpenFolder = MakeButton(QStringLiteral("ButtonOpenFolder"), texts::OpenFileFolder, this);
  ButtonOpenFile->setDefault(true);
  LayOutQuestion(this, LabelText, ButtonRow({ButtonOpenFile, ButtonOpenFolder}));
  // Both buttons close with OK; which one was pressed is kept in choice_ and read with Choice().
  // Closing the window leaves Closed, with a Cancel result.
  connect(ButtonOpenFile, &QPushButton::clicked, this, [this] {
    choice_ = FinalSaveChoice::OpenFile;
    Close(MsgResult::OK);
  });
  connect(ButtonOpenFolder, &QPushButton::clicked, this, [this] {
    choice_ = FinalSaveChoice::OpenFolder;
    Close(MsgResult::OK);
  });
}

void SetPasswordMask(QLineEdit* edit) {
  // 8226 is the code of "•"; this sheet gives the mask to this edit whatever the application's
  // style supplies.
  edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
}

TEditForm::TEditForm(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("EditForm"));
  MessageLabel = MakeTextLabel(QStringLiteral("MessageLabel"), this, 0);
  TextEdit = new QLineEdit(this);
  TextEdit->setObjectName(QStringLiteral("TextEdit"));
  TextEdit->setMinimumWidth(320);
  // Set here, before Prepare chooses the echo mode, as SetPasswordMask requires.
  SetPasswordMask(TextEdit);
  ButtonOk = MakeButton(QStringLiteral("ButtonOk"), texts::ButtonOk, this);
  ButtonCancel = MakeButton(QStringLiteral("ButtonCancel"), texts::ButtonCancel, this);
  ButtonOk->setDefault(true);
  auto* buttons = ButtonRow({ButtonOk, ButtonCancel});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(10);
  layout->addWidget(MessageLabel);
  layout->addWidget(TextEdit);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  connect(ButtonOk, &QPushButton::clicked, this, &TEditForm::OkClicked);
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
}

void TEditForm::Prepare(const QString& Title, const QString& Msg, const QString& DefaultText, bool IsPassword) {
  setWindowTitle(Title);
  MessageLabel->setText(Display(Msg));
  TextEdit->setEchoMode(IsPassword ? QLineEdit::Password : QLineEdit::Normal);
  TextEdit->setText(DefaultText);
  // Selected and focused, so typing replaces the default text at once.
  TextEdit->selectAll();
  TextEdit->setFocus();
}

MsgResult TEditForm::ShowModalEx(const QString& Title, const QString& Msg, const QString& DefaultText,
                                 bool IsPassword) {
  Prepare(Title, Msg, DefaultText, IsPassword);
  return ToResult(exec());
}

void TEditForm::OkClicked() {
  // When OnCheck is set and answers false, the window stays open with the text as typed; without
  // OnCheck, any text is accepted.
  if (OnCheck && !OnCheck(TextEdit->text())) return;
  Close(MsgResult::OK);
}

TFormSavePreset::TFormSavePreset(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormSavePreset"));
  setWindowTitle(texts::SavePresetCaption);
  LabelText = new QLabel(Display(texts::SavePresetText), this);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  auto* labelName = new QLabel(texts::SavePresetName, this);
  labelName->setObjectName(QStringLiteral("LabelName"));
  EditName = new QLineEdit(texts::DefaultPresetName, this);
  EditName->setObjectName(QStringLiteral("EditName"));
  EditName->setMinimumWidth(260);
  labelName->setBuddy(EditName);
  ButtonSave = MakeButton(QStringLiteral("ButtonSave"), texts::SavePresetSave, this);
  ButtonCancel = MakeButton(QStringLiteral("ButtonCancel"), texts::SavePresetCancel, this);
  ButtonSave->setDefault(true);
  auto* name = new QHBoxLayout;
  name->addWidget(labelName);
  name->addWidget(EditName, 1);
  auto* buttons = ButtonRow({ButtonSave, ButtonCancel});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(14);
  layout->addWidget(LabelText);
  layout->addLayout(name);
  layout->addLayout(buttons);
  // Save follows the text: it is disabled while the name is empty or only spaces.
  connect(EditName, &QLineEdit::textChanged, this, &TFormSavePreset::UpdateButtons);
  connect(ButtonSave, &QPushButton::clicked, this, &TFormSavePreset::SaveClicked);
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
  EditName->selectAll();
  // Run once so the button starts in step with the default name.
  UpdateButtons();
}

void TFormSavePreset::UpdateButtons() { ButtonSave->setEnabled(!EditName->text().trimmed().isEmpty()); }

void TFormSavePreset::SaveClicked() {
  // A blank name never closes the window, whatever state the button is in.
  if (EditName->text().trimmed().isEmpty()) return;
  // An answer of true means the name is taken: a warning shows and the window stays open for
  // another name.
  if (OnCheckName && OnCheckName(EditName->text())) {
    ShowMessageBox(texts::PresetExists, {MsgButtons::OK, MsgIcon::Warning});
    return;
  }
  Close(MsgResult::OK);
}

TFormProgress::TFormProgress(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormProgress"));
  LabelText = MakeTextLabel(QStringLiteral("LabelText"), this, 0);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setMinimumWidth(360);
  ButtonCancel = MakeButton(QStringLiteral("ButtonCancel"), texts::ButtonCancel, this);
  ButtonCancel->setDefault(true);  // Enter cancels too
  auto* buttons = ButtonRow({ButtonCancel});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 16);
  layout->setSpacing(12);
  layout->addWidget(LabelText);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);
  TimerStart.setObjectName(QStringLiteral("TimerStart"));
  // The job waits until the modal loop is running and the window has been shown; the delay is
  // kStartDelayMs.
  TimerStart.setInterval(kStartDelayMs);
  connect(&TimerStart, &QTimer::timeout, this, &TFormProgress::Start);
  // Cancel records the result and closes the window; a job running inside Start can see it through
  // ModalResult after it calls ProcessMessages.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(MsgResult::Cancel); });
}

MsgResult TFormProgress::ShowModalEx(const QString& Caption, const QString& Text, const ProgressJob& OnStart) {
  // Without a job, the window is never shown.
  if (!OnStart) return MsgResult::None;
  setWindowTitle(Caption);
  LabelText->setText(Display(Text));
  FOnStart = OnStart;
  // Reset for each showing, because showEvent and Start both test for None and the same form may
  // be shown again.
  modalResult_ = MsgResult::None;
  ProgressBar->setValue(0);
  // The code exec() returns is ignored; the answer is modalResult_, set through SetModalResult or
  // reject.
  exec();
  // Stops a timer that started but never fired before the window closed, so a later tick cannot
  // reach Start.
  TimerStart.stop();
  return modalResult_;
}

void TFormProgress::showEvent(QShowEvent* event) {
  ModalForm::showEvent(event);
  // The timer starts only while a job is waiting and no result has been set.
  if (FOnStart && modalResult_ == MsgResult::None) TimerStart.start();
}

void TFormProgress::Start() {
  // The timer repeats, so it is stopped first; otherwise a tick during the job's ProcessMessages
  // calls would enter Start again.
  TimerStart.stop();
  if (!FOnStart || modalResult_ != MsgResult::None) return;
  // Runs a copy of the job, so the job stays alive even if FOnStart is replaced while it runs.
  const ProgressJob job = FOnStart;
  job(*this);
}

// Values outside 0..100 are clamped; for example, 130 shows 100 and -5 shows 0.
void TFormProgress::SetPosition(int position) { ProgressBar->setValue(std::clamp(position, 0, 100)); }

// The job runs in the GUI thread from the timer's slot, so it calls this to keep the window
// painted and let Cancel clicks through.
void TFormProgress::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TFormProgress::SetModalResult(MsgResult result) {
  modalResult_ = result;
  // None only records the result; any other result also closes the window with it.
  if (result != MsgResult::None) Close(result);
}

// Esc and the window's close button come here, so they count as Cancel, just like the button.
void TFormProgress::reject() { SetModalResult(MsgResult::Cancel); }

TFormAbout::TFormAbout(QWidget* parent) : ModalForm(parent) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(texts::AboutCaption);
  auto* name = new QLabel(texts::ProgramName, this);
  name->setObjectName(QStringLiteral("LabelName"));
  QFont big = name->font();
  big.setPointSizeF(big.pointSizeF() * 2.0);
  big.setBold(true);
  name->setFont(big);
  auto* version = new QLabel(texts::AboutVersion + QStringLiteral(": ") + texts::ProgramVersion, this);
  version->setObjectName(QStringLiteral("LabelVersion"));
  auto* copyright = new QLabel(texts::AboutCopyright + QStringLiteral(": ") + texts::AboutCopyrightText, this);
  copyright->setObjectName(QStringLiteral("LabelCopyright"));
  copyright->setWordWrap(true);
  auto* description = new QLabel(texts::AboutDescription, this);
  description->setObjectName(QStringLiteral("LabelDescription"));
  description->setWordWrap(true);
  auto link = [this](const QString& objectName, const QString& text, const QString& page) {
    // Both the page and the text are HTML-escaped before they go into the link markup, so
    // characters such as "<" or "&" show as written.
    auto* label =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(page.toHtmlEscaped(), text.toHtmlEscaped()), this);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(label, &QLabel::linkActivated, this, [](const QString& target) {
      // The href "index" stands for the site's main page; any other target goes to
      // texts::SitePage, and an empty URL opens nothing.
      const QString url = target == QLatin1String("index") ? texts::SiteUrl() : texts::SitePage(target);
      if (!url.isEmpty()) ShellOpen(url);
    });
    return label;
  };
  LabelSite = link(QStringLiteral("LabelSite"), texts::AboutSiteLink, QStringLiteral("index"));
  LabelSupport = link(QStringLiteral("LabelSupport"), texts::AboutSupportLink, texts::PageSupport);
  ButtonClose = MakeButton(QStringLiteral("ButtonClose"), texts::ButtonClose, this);
  ButtonClose->setDefault(true);
  auto* links = new QHBoxLayout;
  links->setSpacing(24);
  links->addWidget(LabelSite);
  links->addWidget(LabelSupport);
  links->addStretch(1);
  auto* buttons = ButtonRow({ButtonClose});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(8);
  layout->addWidget(name);
  layout->addWidget(version);
  layout->addWidget(copyright);
  layout->addSpacing(8);
  layout->addWidget(description);
  layout->addSpacing(8);
  layout->addLayout(links);
  layout->addSpacing(12);
  layout->addLayout(buttons);
  setMinimumWidth(440);
  connect(ButtonClose, &QPushButton::clicked, this, [this] { Close(MsgResult::Cancel); });
}

TFormFullScreen::TFormFullScreen(const QImage& picture, QWidget* parent) : ModalForm(parent), picture_(picture) {
  setObjectName(QStringLiteral("FormFullScreen"));
  // Replacing the flags drops the frame and title bar; the maximised state then fills the screen's
  // available area.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowState(Qt::WindowMaximized);
}

QRectF TFormFullScreen::FitRect(const QSize& picture, const QSize& size) {
  // An empty picture or view gives an empty rect, which also avoids a division by zero.
  if (picture.isEmpty() || size.isEmpty()) return {};
  // The smaller ratio fits both sides. For example, a 400x200 picture in an 800x600 view gets
  // scale 2 (not 3): 800x400 placed at (0, 100).
  const double scale = std::min(double(size.width()) / picture.width(), double(size.height()) / picture.height());
  const double w = picture.width() * scale;
  const double h = picture.height() * scale;
  return QRectF((size.width() - w) / 2.0, (size.height() - h) / 2.0, w, h);
}

void TFormFullScreen::paintEvent(QPaintEvent*) {
  // Black whatever the skin says.
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // A null image leaves only the black area.
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(FitRect(picture_.size(), size()), picture_);
}

// Any key closes with Cancel, not only Esc.
void TFormFullScreen::keyPressEvent(QKeyEvent*) { Close(MsgResult::Cancel); }

// A press of any mouse button closes it too.
void TFormFullScreen::mousePressEvent(QMouseEvent*) { Close(MsgResult::Cancel); }

}  // namespace idsnap
