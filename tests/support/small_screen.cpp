#include "small_screen.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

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

QStringList ButtonsOutOfReach(QWidget& window) {
  QStringList faults;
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
  return faults + ButtonsOutOfReach(window);
}

// The skins' style sheets by name, the first "no skin" with an empty sheet.
std::vector<std::pair<QString, QString>> Looks(QString* error) {
  const QString folder = QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins");
  std::vector<std::pair<QString, QString>> looks{{QStringLiteral("no skin"), QString()}};
  for (const QString& skin : QDir(folder).entryList({QStringLiteral("*.qss")})) {
    QFile file(folder + QLatin1Char('/') + skin);
    if (!file.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("cannot read ") + skin;
      return {};
    }
    looks.emplace_back(skin, QString::fromUtf8(file.readAll()).replace(QStringLiteral("%SKINS%"), folder));
  }
  return looks;
}

bool IsGauge(const QWidget* w) {
  return qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
         w->inherits("idsnap::Gauge");
}

// The least height the control needs: its minimum size hint, or the
// minimum size it was given when that is more.
int LeastHeight(const QWidget* w) {
  const QSize hint = w->minimumSizeHint();
  return std::max(hint.isValid() ? hint.height() : 0, w->minimumHeight());
}

// A button's text against the room its style gives it: the widest line
// (with an icon beside it) against the content's width; the lines against
// its height. Empty when the text fits.
QString ButtonTextFault(const QAbstractButton* button) {
  const QStringList lines =
      button->text().remove(QLatin1Char('&')).split(QRegularExpression(QStringLiteral("\\r?\\n")));
  const QFontMetrics metrics = button->fontMetrics();
  int wide = 0;
  for (const QString& line : lines) wide = std::max(wide, metrics.horizontalAdvance(line.trimmed()));
  if (wide == 0) return {};
  const int high = int(lines.size()) * metrics.height();
  const bool icon = !button->icon().isNull();
  QRect room = button->rect().adjusted(2, 2, -2, -2);
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
    if (icon && tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) wide += button->iconSize().width() + 4;
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return {};
  } else if (qobject_cast<const QPushButton*>(button)) {
    room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    if (icon) wide += button->iconSize().width() + 4;
  } else {
    // Check and radio boxes: the text beside the indicator.
    const bool radio = button->inherits("QRadioButton");
    room = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                           &option, button);
  }
  if (wide > room.width())
    return QStringLiteral("the text of %1 needs %2 px, the button gives it %3")
        .arg(Named(button))
        .arg(wide)
        .arg(room.width());
  // A push or tool button draws its lines over its whole face: with more
  // than one, it needs the height its style asks for them.
  const bool face = qobject_cast<const QToolButton*>(button) || qobject_cast<const QPushButton*>(button);
  if (face && lines.size() > 1 && button->height() < button->sizeHint().height())
    return QStringLiteral("the %1 lines of %2 need %3 px, the button is %4 px high")
        .arg(lines.size())
        .arg(Named(button))
        .arg(button->sizeHint().height())
        .arg(button->height());
  if (!face && high > room.height())
    return QStringLiteral("the text of %1 needs %2 px high, the button gives it %3")
        .arg(Named(button))
        .arg(high)
        .arg(room.height());
  return {};
}

// Whether `layout` or one nested in it places `w`.
bool Places(const QLayout* layout, const QWidget* w) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w) return true;
    if (item->layout() && Places(item->layout(), w)) return true;
  }
  return false;
}

}  // namespace

QStringList CrushedControls(const QWidget& root) {
  QStringList faults;
  const QWidget* window = root.window();
  auto visible = [&](const QWidget* w) { return w->isVisible() && w->window() == window && !w->size().isEmpty(); };
  QList<const QWidget*> widgets{&root};
  for (const QWidget* w : root.findChildren<QWidget*>()) widgets << w;
  for (const QWidget* w : std::as_const(widgets)) {
    if (!visible(w)) continue;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
      const int need = label->wordWrap() ? label->heightForWidth(label->width()) : LeastHeight(label);
      if (label->height() < need)
        faults << QStringLiteral("label \"%1\" is %2 px high, its text needs %3")
                      .arg(label->text().left(40))
                      .arg(label->height())
                      .arg(need);
      else if (!label->wordWrap() && label->textFormat() != Qt::RichText &&
               label->width() < label->minimumSizeHint().width())
        faults << QStringLiteral("label \"%1\" is %2 px wide, its text needs %3")
                      .arg(label->text().left(40))
                      .arg(label->width())
                      .arg(label->minimumSizeHint().width());
      continue;
    }
    if (IsGauge(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)) {
      if (w->height() < LeastHeight(w))
        faults << QStringLiteral("%1 is %2 px high, at least %3").arg(Named(w)).arg(w->height()).arg(LeastHeight(w));
      continue;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (const QString fault = ButtonTextFault(button); !fault.isEmpty()) faults << fault;
    }
  }
  // A button over another control of its panel's layout: the panel had no
  // room for them and the layout laid one over the other. Controls placed by
  // hand over others are left alone.
  for (const QWidget* w : std::as_const(widgets)) {
    if (!visible(w) || !w->layout()) continue;
    QList<const QWidget*> placed;
    for (const QObject* child : w->children())
      if (const auto* c = qobject_cast<const QWidget*>(child); c && visible(c) && Places(w->layout(), c)) placed << c;
    for (const QWidget* button : std::as_const(placed)) {
      if (!qobject_cast<const QAbstractButton*>(button)) continue;
      for (const QWidget* other : std::as_const(placed))
        if (other != button && button->geometry().intersects(other->geometry()))
          faults << QStringLiteral("%1 lies %2 px over %3")
                        .arg(Named(button))
                        .arg((button->geometry() & other->geometry()).height())
                        .arg(Named(other));
    }
  }
  // Labels of one panel over each other.
  for (const QWidget* w : std::as_const(widgets)) {
    if (!visible(w)) continue;
    QList<const QLabel*> labels;
    for (const QObject* child : w->children())
      if (const auto* label = qobject_cast<const QLabel*>(child); label && visible(label) && !label->text().isEmpty())
        labels << label;
    for (qsizetype i = 0; i < labels.size(); ++i)
      for (qsizetype j = i + 1; j < labels.size(); ++j)
        if (labels[i]->geometry().intersects(labels[j]->geometry()))
          faults << QStringLiteral("labels \"%1\" and \"%2\" lie over each other")
                        .arg(labels[i]->text().left(40), labels[j]->text().left(40));
  }
  return faults;
}

std::string CrushedAt(QWidget& window, QSize size) {
  QString error;
  const auto looks = Looks(&error);
  if (!error.isEmpty()) return error.toStdString();
  QStringList faults;
  window.show();
  window.setWindowState(Qt::WindowNoState);
  QApplication::processEvents();
  // Each skin as the program switches it: over the whole application, while
  // the window is open.
  const QString before = qApp->styleSheet();
  for (const auto& [name, sheet] : looks) {
    qApp->setStyleSheet(sheet);
    QApplication::processEvents();
    window.resize(size.expandedTo(window.minimumSize()));
    QApplication::processEvents();
    QStringList found = CrushedControls(window) + ButtonsOutOfReach(window);
    for (const QString& fault : std::as_const(found)) faults << name + QStringLiteral(": ") + fault;
  }
  qApp->setStyleSheet(before);
  QApplication::processEvents();
  return faults.join(QStringLiteral("; ")).toStdString();
}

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

std::string CrushedWhenMadeAt(const WindowCase& made, QSize size) {
  QString error;
  const auto looks = Looks(&error);
  if (!error.isEmpty()) return error.toStdString();
  QStringList faults;
  const QString before = qApp->styleSheet();
  for (const auto& [name, sheet] : looks) {
    qApp->setStyleSheet(sheet);
    QApplication::processEvents();
    const std::unique_ptr<QWidget> window = made.make();
    window->setWindowState(Qt::WindowNoState);
    window->resize(size.expandedTo(window->minimumSize()));
    window->show();
    QApplication::processEvents();
    QStringList found = CrushedControls(*window) + ButtonsOutOfReach(*window);
    for (const QString& fault : std::as_const(found)) faults << name + QStringLiteral(": ") + fault;
  }
  qApp->setStyleSheet(before);
  QApplication::processEvents();
  return faults.join(QStringLiteral("; ")).toStdString();
}

}  // namespace idsnap::test
