#include "remote/ui/form_about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "remote/remote_texts.h"
#include "remote/ui/dialog_parts.h"

namespace remote {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 300;

// A dusk-blue backdrop with a camera lens at the right.
QPixmap DrawBackground() {
  // Same size as the fixed dialog, so the later drawPixmap into rect() draws it without scaling.
  QPixmap pixmap(kWidth, kHeight);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, kWidth, kHeight);
  sky.setColorAt(0, QColor(0xF4, 0xF7, 0xFB));
  sky.setColorAt(1, QColor(0xC9, 0xD6, 0xE8));
  p.fillRect(pixmap.rect(), sky);
  // The lens sits 80 px in from the right edge and 90 px down, so at a width of 480 its centre x
  // is 400.
  const QPointF centre(kWidth - 80, 90);
  const qreal rings[] = {70, 58, 44, 30};
  const QColor colours[] = {QColor(0x3A, 0x44, 0x55, 70), QColor(0x25, 0x2C, 0x38, 90), QColor(0x1A, 0x22, 0x30, 110),
                            QColor(0x10, 0x18, 0x28, 140)};
  // Rings are drawn largest first, so each smaller, darker ring covers the middle of the one
  // before.
  for (int i = 0; i < 4; ++i) {
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 90), 1.5));
    p.setBrush(colours[i]);
    p.drawEllipse(centre, rings[i], rings[i]);
  }
  // A highlight offset up and left of the centre, fading from semi-opaque white to transparent
  // over radius 18.
  QRadialGradient glint(centre + QPointF(-10, -12), 18);
  glint.setColorAt(0, QColor(0xFF, 0xFF, 0xFF, 150));
  glint.setColorAt(1, QColor(0xFF, 0xFF, 0xFF, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glint);
  p.drawEllipse(centre + QPointF(-10, -12), 18, 18);
  return pixmap;
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), background_(DrawBackground()) {
  setObjectName(QStringLiteral("FormAbout"));
  setWindowTitle(QStringLiteral("О программе..."));
  setWindowFlags(dialog_parts::kDialogFlags);
  setFixedSize(kWidth, kHeight);
  TitleLabel = new QLabel(texts::ProgramName, this);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  QFont big = TitleLabel->font();
  // The title font is 2.2 times the label's default point size, so 9 pt becomes 19.8 pt.
  big.setPointSizeF(big.pointSizeF() * 2.2);
  big.setBold(true);
  TitleLabel->setFont(big);
  InfoLabel = new QLabel(QStringLiteral("Съемка на фотокамеру Canon с компьютера: параметры съемки, просмотр снимков "
                                        "и передача выбранной фотографии в редактор."),
                         this);
  InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
  InfoLabel->setWordWrap(true);
  InfoLabel->setMaximumWidth(300);
  VersionLabel = new QLabel(idsnap::texts::AboutVersion + QStringLiteral(": ") + texts::ProgramVersion, this);
  VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
  AuthorLabel = new QLabel(idsnap::texts::AboutCopyright + QStringLiteral(": ") + texts::CopyrightHolder, this);
  AuthorLabel->setObjectName(QStringLiteral("AuthorLabel"));
  auto link = [this](const QString& objectName, const QString& text, const QString& page) {
    auto* label =
        new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(page.toHtmlEscaped(), text.toHtmlEscaped()), this);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(label, &QLabel::linkActivated, this, [](const QString& target) {
      const QString url = idsnap::texts::SitePage(target);
      if (!url.isEmpty()) idsnap::ShellOpen(url);
    });
    return label;
  };
  LabelSite = link(QStringLiteral("LabelSite"), idsnap::texts::AboutSiteLink, texts::ProductPage);
  LabelSupport = link(QStringLiteral("LabelSupport"), idsnap::texts::AboutSupportLink, idsnap::texts::PageSupport);
  // Not accepting: the close button rejects and is the default button, so Enter closes the box.
  CloseButton = dialog_parts::CloseButton(this, QStringLiteral("CloseButton"), idsnap::texts::ButtonClose, false, true);

  auto* links = new QHBoxLayout;
  links->setSpacing(24);
  links->addWidget(LabelSite);
  links->addWidget(LabelSupport);
  links->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(8);
  layout->addWidget(TitleLabel);
  layout->addWidget(InfoLabel);
  layout->addStretch(1);
  layout->addWidget(VersionLabel);
  layout->addWidget(AuthorLabel);
  layout->addSpacing(4);
  layout->addLayout(links);
  layout->addSpacing(8);
  layout->addLayout(dialog_parts::ButtonRow({CloseButton}));
}

void TFormAbout::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The pixmap is drawn first, so the base paintEvent and the child labels paint over it.
  p.drawPixmap(rect(), background_);
  QDialog::paintEvent(event);
}

}  // namespace remote
