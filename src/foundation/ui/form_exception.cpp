/*
 * Builds and shows the modal error report window. ShowExceptionReport picks a visible main window
 * as owner, fills a TFormException through LoadException and runs it with exec. A function-local
 * flag sends any report raised during that run to stderr instead of opening a second window. The
 * window has a critical icon, an explanatory label, a non-wrapping memo holding the report, a
 * support button that opens the site's support page and leaves the window open, and a cancel
 * button that rejects.
 */
#include "foundation/ui/form_exception.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/exception_report.h"
#include "foundation/failure_texts.h"
#include "foundation/user_texts.h"

namespace idsnap {

TFormException::TFormException(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormException"));
  setWindowTitle(QStringLiteral("Обнаружена ошибка"));
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  LabelText = new QLabel(QStringLiteral("В процессе работы программы обнаружена ошибка.\nПожалуйста, скопируйте и "
                                        "отправьте нам это сообщение, а также опишите ваши действия перед "
                                        "возникновением ошибки:"),
                         this);
  LabelText->setWordWrap(true);
  top->addWidget(LabelText, 1);
  main->addLayout(top);
  MemoException = new QPlainTextEdit(this);
  MemoException->setObjectName(QStringLiteral("MemoException"));
  // No wrapping, so each report line stays one visual line and copies out as it is.
  MemoException->setLineWrapMode(QPlainTextEdit::NoWrap);
  main->addWidget(MemoException, 1);

  auto* buttons = new QHBoxLayout;
  ButtonSupport = new QPushButton(QStringLiteral("Сообщить в службу тех. поддержки"), this);
  ButtonSupport->setObjectName(QStringLiteral("ButtonSupport"));
  ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
  ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
  buttons->addStretch(1);
  buttons->addWidget(ButtonSupport);
  buttons->addWidget(ButtonCancel);
  main->addLayout(buttons);
  resize(520, 360);

  // When SitePage gives an empty text the button is disabled, so the captured address is never
  // opened empty.
  const QString support = texts::SitePage(QStringLiteral("support.php"));
  ButtonSupport->setEnabled(!support.isEmpty());
  // The window stays open: the user still copies the report.
  connect(ButtonSupport, &QPushButton::clicked, this, [support] { OpenPageOrTellAddress(QUrl(support)); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormException::LoadException(const QStringList& lines) {
  for (const QString& line : lines) {
    QString one = line;
    // A CR or LF inside one report line would split it over several memo lines; replacing them
    // with spaces keeps one memo line per report line. Example: "a\r\nb" becomes "a  b".
    one.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    MemoException->appendPlainText(one);
  }
}

void ShowExceptionReport(const QStringList& lines) {
  // Shared by all calls: true while a window is inside exec, so a report raised from that event
  // loop goes to stderr.
  static bool open = false;
  if (open) {
    WriteExceptionReportToStderr(lines);
    return;
  }
  QWidget* owner = nullptr;
  // The first visible QMainWindow among the top-level widgets becomes the owner; with none the
  // dialog has no parent.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
      owner = w;
      break;
    }
  open = true;
  // Clears the flag when the function leaves, also when LoadException or exec throws, so a later
  // report can open a window again.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{open};
  TFormException window(owner);
  window.LoadException(lines);
  window.exec();
}

}  // namespace idsnap
