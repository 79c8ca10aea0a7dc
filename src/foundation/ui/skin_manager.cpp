#include "foundation/ui/skin_manager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "foundation/paths.h"

namespace idsnap {

namespace {

constexpr qint64 kMaxSheetBytes = 1 << 20;
const QString kBuiltInFolder = QStringLiteral(":/idsnap/skins/");
const QString kPlaceholder = QStringLiteral("%SKINS%");

QString BuiltInSheetPath(const QString& name) {
  if (!name.endsWith(kInternalSkinSuffix, Qt::CaseInsensitive)) return {};
  const QString base = name.left(name.size() - kInternalSkinSuffix.size());
  for (const QString& known : TAppSkinManager::SkinNames())
    if (known.compare(base, Qt::CaseInsensitive) == 0) return kBuiltInFolder + known + QStringLiteral(".qss");
  return {};
}

// How much of a disabled picture shows: enough to make it out, little
// enough that it never passes for a working button on a light or dark skin.
constexpr qreal kDisabledPictureOpacity = 0.35;

// "•", the mask of every password field.
constexpr int kPasswordMask = 0x2022;

class SkinStyle final : public QProxyStyle {
 public:
  SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

  // Password fields mask with "•", not Fusion's "●". A field's own sheet
  // cannot say so under a skin: with the application's sheet set, a
  // field's sheet only repolishes it, and the field keeps the mask it took
  // from the application's style when it was made.
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return kPasswordMask;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

  QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override {
    const QPixmap base = QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    if (mode != QIcon::Disabled || base.isNull()) return base;
    QPixmap faded(base.size());
    faded.setDevicePixelRatio(base.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kDisabledPictureOpacity);
    painter.drawPixmap(0, 0, base);
    painter.end();
    return faded;
  }
};

// The application's style while it is ours: the application deletes it when
// another style takes its place. (QApplication::style() answers a wrapper
// while a sheet is set, so it cannot be asked.)
QPointer<QStyle> gApplicationSkinStyle;

}  // namespace

std::optional<QString> LoadSkinSheet(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  if (file.size() > kMaxSheetBytes) return std::nullopt;
  const QByteArray bytes = file.read(kMaxSheetBytes + 1);
  if (bytes.size() > kMaxSheetBytes || bytes.contains('\0')) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString sheet = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  QString folder = QFileInfo(path).path();
  if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  sheet.replace(kPlaceholder, folder);
  return sheet;
}

// --- SkinComponent ----------------------------------------------------------

SkinComponent::SkinComponent(QObject* parent) : QObject(parent), skinDirectory_(SkinsFolder()), active_(false) {
  SetSkinName(TAppSkinManager::SkinNames().front() + kInternalSkinSuffix);
}

void SkinComponent::SetSkinDirectory(const QString& folder) { skinDirectory_ = WithTrailingSlash(folder); }

bool SkinComponent::SetSkinName(const QString& name) {
  const QString trimmed = name.trimmed();
  // A name, never a path: a stored value cannot reach outside the folder.
  if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))) return false;
  QString path = BuiltInSheetPath(trimmed);
  if (path.isEmpty()) path = skinDirectory_ + trimmed + QStringLiteral(".qss");
  const std::optional<QString> sheet = LoadSkinSheet(path);
  if (!sheet) return false;
  skinName_ = trimmed;
  styleSheet_ = *sheet;
  Apply();
  emit SkinChanged();
  return true;
}

void SkinComponent::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  Apply();
}

void SkinComponent::SetTarget(QWidget* target) {
  target_ = target;
  Apply();
}

void SkinComponent::Apply() {
  const QString sheet = active_ ? styleSheet_ : QString();
  if (target_) {
    target_->setStyleSheet(sheet);
  } else if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // The sheets are drawn over Fusion; a desktop's own style would show
    // through wherever a sheet leaves a part to the style.
    if (active_ && !gApplicationSkinStyle) {
      gApplicationSkinStyle = new SkinStyle;
      QApplication::setStyle(gApplicationSkinStyle);
    }
    if (active_ || !app->styleSheet().isEmpty()) app->setStyleSheet(sheet);
  }
}

}  // namespace idsnap
