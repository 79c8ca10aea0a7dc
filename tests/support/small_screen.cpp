#include "small_screen.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QWidget>

namespace idsnap::test {
namespace {

QString Named(const QWidget* w) {
  const QString name = w->objectName();
  if (!name.isEmpty()) return name;
  if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
    return QStringLiteral("\"%1\"").arg(button->text());
  return QString::fromLatin1(w->metaObject()->className());
}

bool InScrollArea(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p)) return true;
  return false;
}

// The part of `w` its panels let be seen, in the window's coordinates.
QRect SeenPart(const QWidget* w, const QWidget* window) {
  QRect seen(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    seen &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    if (p == window) break;
  }
  return seen;
}

bool Fits(QSize size) { return size.width() <= kSmallScreenRoom.width() && size.height() <= kSmallScreenRoom.height(); }

QStringList FaultsInTheCurrentLook(QWidget& window) {
  QStringList faults;
  QApplication::processEvents();  // the new look's polish and layout
  const QSize frame = window.frameGeometry().size() - window.size();
  window.resize(window.size().boundedTo(kSmallScreenRoom - frame));
  QApplication::processEvents();
  const QSize size = window.frameGeometry().size();
  if (!Fits(size))
    faults << QStringLiteral("the window is %1 x %2, at least %3 x %4")
                  .arg(size.width())
                  .arg(size.height())
                  .arg(window.minimumWidth())
                  .arg(window.minimumHeight());
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->window() != &window || InScrollArea(button, &window)) continue;
    const QRect whole(button->mapTo(&window, QPoint(0, 0)), button->size());
    if (!window.rect().contains(whole))
      faults << Named(button) + QStringLiteral(" lies outside the %1 x %2 window at %3, %4")
                                    .arg(window.width())
                                    .arg(window.height())
                                    .arg(whole.x())
                                    .arg(whole.y());
    else if (SeenPart(button, &window) != whole)
      faults << Named(button) + QStringLiteral(" is cut by its panel");
  }
  return faults;
}

}  // namespace

std::string SmallScreenFaults(QWidget& window) {
  // The skins' paddings and fonts make the same window larger.
  const QString folder = QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins");
  QStringList faults;
  window.show();
  QApplication::processEvents();
  if (!window.isMaximized() && !window.isFullScreen() && !Fits(window.frameGeometry().size()))
    faults
        << QStringLiteral("opens at %1 x %2").arg(window.frameGeometry().width()).arg(window.frameGeometry().height());
  window.setWindowState(Qt::WindowNoState);
  QApplication::processEvents();
  for (const QString& skin : QStringList{QString()} + QDir(folder).entryList({QStringLiteral("*.qss")})) {
    QString sheet;
    if (!skin.isEmpty()) {
      QFile file(folder + QLatin1Char('/') + skin);
      if (!file.open(QIODevice::ReadOnly)) return "cannot read " + skin.toStdString();
      sheet = QString::fromUtf8(file.readAll()).replace(QStringLiteral("%SKINS%"), folder);
    }
    window.setStyleSheet(sheet);
    for (const QString& fault : FaultsInTheCurrentLook(window))
      faults << (skin.isEmpty() ? QStringLiteral("no skin") : skin) + QStringLiteral(": ") + fault;
  }
  window.setStyleSheet(QString());
  return faults.join(QStringLiteral("; ")).toStdString();
}

}  // namespace idsnap::test
