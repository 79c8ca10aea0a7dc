// The camera program's small windows and the message boxes of its queue.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QWindow>
#include <QtTest/QTest>
#include <memory>
#include <stdexcept>

#include "fakes.h"
#include "foundation/user_texts.h"
#include "remote/ui/form_about.h"
#include "remote/ui/form_camera_settings.h"
#include "remote/ui/form_picture_style.h"
#include "remote/ui/form_select_camera.h"
#include "remote/ui/form_whitebalance_shift.h"
#include "remote/ui/message_box_presenter.h"
#include "remote/ui/wait_dialog.h"
#include "small_screen.h"

namespace remote {
namespace {

// The form is only reachable from inside the work callback, so its visibility, exposure, texts and
// position are recorded there; by the time ShowWaitDialog returns, the test expects the form to be
// destroyed already.
TEST(WaitDialog, WorkRunsWithTheWindowOnScreenThenItCloses) {
  QWidget owner;
  owner.resize(600, 400);
  owner.show();
  QPointer<QObject> seen;
  bool visible = false, exposed = false, centred = false;
  QString text, caption;
  // The caption is the first string and the label text the second, as the checks below on
  // windowTitle and LabelText show, and the test expects the call to return 2.
  const int result =
      ShowWaitDialog(&owner, QStringLiteral("Подключение..."), QStringLiteral("Подождите"), [&](QObject* sender) {
        auto* form = qobject_cast<TFormWait*>(sender);
        ASSERT_NE(form, nullptr);
        seen = form;
        visible = form->isVisible();
        // Being visible is not enough: the native window must also be exposed, so the work starts
        // only once the form has actually reached the screen.
        exposed = form->windowHandle() && form->windowHandle()->isExposed();
        text = form->LabelText->text();
        caption = form->windowTitle();
        // Comparing frame centres with a Manhattan distance of at most 2 pixels allows for a pixel
        // of rounding on each axis when the two sizes differ by an odd amount.
        const QPoint offset = form->frameGeometry().center() - owner.frameGeometry().center();
        centred = offset.manhattanLength() <= 2;
      });
  EXPECT_TRUE(visible);
  EXPECT_TRUE(exposed);
  EXPECT_TRUE(centred);
  EXPECT_EQ(text, QStringLiteral("Подождите"));
  EXPECT_EQ(caption, QStringLiteral("Подключение..."));
  EXPECT_EQ(result, 2);
  // QPointer clears itself when its QObject is destroyed, so a null pointer here proves the form
  // was deleted rather than merely hidden.
  EXPECT_TRUE(seen.isNull()) << "the form is freed after showing";
}

TEST(WaitDialog, AFailingWorkClosesTheWindowAndReachesTheCallerAfterwards) {
  QPointer<QObject> form;
  bool thrown = false;
  try {
    // With no owner the form still shows, and the exception thrown inside the work must come out
    // of ShowWaitDialog unchanged, message included.
    ShowWaitDialog(nullptr, QStringLiteral("x"), QStringLiteral("y"), [&](QObject* sender) {
      form = sender;
      throw std::runtime_error("camera gone");
    });
  } catch (const std::runtime_error& e) {
    thrown = true;
    EXPECT_STREQ(e.what(), "camera gone");
    // Rethrown only once the window has closed and gone.
    EXPECT_TRUE(form.isNull());
  }
  EXPECT_TRUE(thrown);
  // No top-level wait form may remain after the failure, so a failing work leaves no stray window
  // on screen.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TFormWait*>(w), nullptr);
}

TEST(FormAbout, ShowsVersionAndRightsAndOpensTheSitePages) {
  // ScopedDesktop collects in opened the URLs the links ask to open, and SiteUrlOverride supplies
  // the base address the relative links are resolved against.
  idsnap::test::ScopedDesktop desktop;
  idsnap::texts::SiteUrlOverride site(QStringLiteral("https://maker.example/"));
  QWidget main;
  TFormAbout about(&main);
  EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе..."));
  EXPECT_EQ(about.VersionLabel->text(), QStringLiteral("Версия: 1.1"));
  EXPECT_TRUE(about.AuthorLabel->text().startsWith(QStringLiteral("Авторские права: ")));
  EXPECT_GT(about.AuthorLabel->text().size(), QStringLiteral("Авторские права: ").size());
  EXPECT_EQ(about.CloseButton->text(), QStringLiteral("Закрыть"));
  EXPECT_TRUE(about.CloseButton->isDefault());

  // Each label holds rich text with one anchor; its href is pulled out and emitted through
  // linkActivated, the signal a user click would raise, so no mouse coordinates are needed.
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]+)\""));
  for (QLabel* link : {about.LabelSite, about.LabelSupport}) {
    const auto match = href.match(link->text());
    ASSERT_TRUE(match.hasMatch());
    emit link->linkActivated(match.captured(1));
  }
  // The relative pages tetherio.php and support.php are expected to be joined to the overridden
  // base address, in the order site first and support second.
  ASSERT_EQ(desktop.opened.size(), 2u);
  EXPECT_EQ(desktop.opened[0], QUrl(QStringLiteral("https://maker.example/tetherio.php")));
  EXPECT_EQ(desktop.opened[1], QUrl(QStringLiteral("https://maker.example/support.php")));
  EXPECT_TRUE(about.LabelSite->text().contains(QStringLiteral("Сайт программы")));
  EXPECT_TRUE(about.LabelSupport->text().contains(QStringLiteral("Техническая поддержка")));

  // The close button is the default button but must reject, not accept, the dialog and hide it.
  about.show();
  QTest::mouseClick(about.CloseButton, Qt::LeftButton);
  EXPECT_EQ(about.result(), QDialog::Rejected);
  EXPECT_FALSE(about.isVisible());
}

TEST(FormAbout, WithoutASiteTheLinksOpenNothing) {
  idsnap::test::ScopedDesktop desktop;
  TFormAbout about(nullptr);
  // With no site override in force, activating a link must leave the collected URL list untouched.
  emit about.LabelSite->linkActivated(QStringLiteral("tetherio.php"));
  EXPECT_TRUE(desktop.opened.empty());
}

TEST(FormPictureStyle, MonochromeSwapsWhichSettingsApply) {
  TFormPictureStyle form;
  // Checking texts at fixed indexes pins the order of the style list, so inserting or moving a
  // style shifts these positions and fails here.
  EXPECT_EQ(form.ComboBoxPictureStyle->count(), 13);
  EXPECT_EQ(form.ComboBoxPictureStyle->itemText(5), QStringLiteral("Monochrome"));
  EXPECT_EQ(form.ComboBoxPictureStyle->itemText(12), QStringLiteral("Auto"));
  EXPECT_EQ(form.SpinEditSharpness->minimum(), 0);
  EXPECT_EQ(form.SpinEditSharpness->maximum(), 7);
  // Contrast, saturation and colour tone share the range -4 to 4 while sharpness runs 0 to 7, and
  // all four start at zero.
  for (QSpinBox* spin : {form.SpinEditContrast, form.SpinEditSaturation, form.SpinEditColorTone}) {
    EXPECT_EQ(spin->minimum(), -4);
    EXPECT_EQ(spin->maximum(), 4);
  }
  for (QSpinBox* spin :
       {form.SpinEditContrast, form.SpinEditSharpness, form.SpinEditSaturation, form.SpinEditColorTone})
    EXPECT_EQ(spin->value(), 0);
  form.show();
  // The monochrome group box is not visible after show, yet its combo boxes still have an enabled
  // state, because isEnabled does not depend on visibility.
  EXPECT_FALSE(form.GroupBoxMonochrome->isVisible());

  // At creation: colour settings on, monochrome ones off.
  EXPECT_TRUE(form.SpinEditSaturation->isEnabled());
  EXPECT_TRUE(form.SpinEditColorTone->isEnabled());
  EXPECT_FALSE(form.ComboBoxMonochromeFilter->isEnabled());
  EXPECT_FALSE(form.ComboBoxMonochromeTone->isEnabled());

  // Checking the box flips both sides at once: the colour spin boxes go off and the monochrome
  // combo boxes come on.
  form.CheckBoxMonochrome->setChecked(true);
  EXPECT_FALSE(form.SpinEditSaturation->isEnabled());
  EXPECT_FALSE(form.SpinEditColorTone->isEnabled());
  EXPECT_TRUE(form.ComboBoxMonochromeFilter->isEnabled());
  EXPECT_TRUE(form.ComboBoxMonochromeTone->isEnabled());

  // Unchecking restores the creation state; one control from each side is rechecked.
  form.CheckBoxMonochrome->setChecked(false);
  EXPECT_TRUE(form.SpinEditSaturation->isEnabled());
  EXPECT_FALSE(form.ComboBoxMonochromeTone->isEnabled());
}

TEST(FormWhitebalanceShift, ShapesStepTheirBarWithinRange) {
  TFormWhitebalanceShift form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Twelve clicks on Shape2 leave the amber-blue bar at 9, so it stops at its upper limit; a
  // single Shape1 click then steps it down by one to 8.
  for (int i = 0; i < 12; ++i) QTest::mouseClick(form.Shape2, Qt::LeftButton);
  EXPECT_EQ(form.TrackBarWBShiftAB->value(), 9);
  QTest::mouseClick(form.Shape1, Qt::LeftButton);
  EXPECT_EQ(form.TrackBarWBShiftAB->value(), 8);
  // Calling the handler directly with 3, the tag Shape3 carries as checked below, moves the
  // green-magenta bar down; twenty calls end at -9, its lower limit.
  for (int i = 0; i < 20; ++i) form.Shape1MouseDown(3);
  EXPECT_EQ(form.TrackBarWBShiftGM->value(), -9);
  // Shape4 steps the green-magenta bar up by one, from -9 to -8.
  QTest::mouseClick(form.Shape4, Qt::LeftButton);
  EXPECT_EQ(form.TrackBarWBShiftGM->value(), -8);
  EXPECT_EQ(form.TrackBarWBShiftAB->value(), 8) << "green-magenta shapes leave amber-blue alone";
  EXPECT_EQ(form.Shape3->Tag(), 3);
}

TEST(FormSettingsAndCameraChoice, ButtonsCloseWithTheirResults) {
  TFormSettings settings;
  EXPECT_EQ(settings.windowTitle(), QStringLiteral("Настройки камеры"));
  EXPECT_TRUE(settings.ButtonApply->isDefault());
  EXPECT_EQ(settings.ButtonApply->text(), QStringLiteral("Применить"));
  // The ampersand marks the mnemonic letter and is kept in the raw text.
  EXPECT_EQ(settings.CheckBoxAFLight->text(), QStringLiteral("&AF assist lamp"));
  // The first click closes the dialog, so it is shown again before the cancel button is clicked.
  settings.show();
  QTest::mouseClick(settings.ButtonApply, Qt::LeftButton);
  EXPECT_EQ(settings.result(), QDialog::Accepted);
  settings.show();
  QTest::mouseClick(settings.ButtonCancel, Qt::LeftButton);
  EXPECT_EQ(settings.result(), QDialog::Rejected);

  TFormSelectCamera choice;
  EXPECT_EQ(choice.windowTitle(), QStringLiteral("Выбор камеры"));
  // The camera list is filled from outside the form; OK must accept with entries present.
  choice.ComboBoxCameras->addItems({QStringLiteral("Canon EOS 5D"), QStringLiteral("Canon EOS 1000D")});
  choice.show();
  QTest::mouseClick(choice.BitBtnOk, Qt::LeftButton);
  EXPECT_EQ(choice.result(), QDialog::Accepted);
}

// Each style packs three choices: a multiple of 16 picks the icon, the low bits pick the button
// set, and 0x100, 0x200 or 0x300 picks which button is default; for 32|4|0x100 that gives
// Question, Yes and No, and the second button, No, as default.
TEST(MessageBoxStyle, FlagsGiveIconsAndButtons) {
  const struct {
    int32_t style;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  } cases[] = {
      {48, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok},
      {0, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok},
      {16 | 1, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
      {32 | 4 | 0x100, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
      {64 | 3 | 0x200, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::Cancel},
      {4 | 0x300, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},  // no fourth button
  };
  // Streaming c.style after each expectation names the failing case in the test output.
  for (const auto& c : cases) {
    EXPECT_EQ(MessageBoxIcon(c.style), c.icon) << c.style;
    EXPECT_EQ(MessageBoxButtons(c.style), c.buttons) << c.style;
    EXPECT_EQ(MessageBoxDefaultButton(c.style), c.defaultButton) << c.style;
  }
}

TEST(QtMessageBoxPresenter, OpensANonModalWarningAndReportsItsClosing) {
  QWidget main;
  main.show();
  QtMessageBoxPresenter presenter(&main);
  int closed = 0;
  // Show takes the message and a callback that the test expects to run once, when the box closes.
  presenter.Show({QStringLiteral("Camera event-Battery level weak"), QStringLiteral("Camera warning event"), 48, false},
                 [&] { ++closed; });
  QMessageBox* box = presenter.OpenBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // The box must be non-modal so the main window keeps taking input; a null activeModalWidget
  // confirms no modal loop was started.
  EXPECT_FALSE(box->isModal());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(box->text(), QStringLiteral("Camera event-Battery level weak"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Camera warning event"));
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
  EXPECT_EQ(box->parentWidget(), &main);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(closed, 0);

  // Clicking OK runs the closing callback at once, while OpenBox may turn null only later, hence
  // the retrying check, after which the count must still be one.
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  QTRY_VERIFY(presenter.OpenBox() == nullptr);
  EXPECT_EQ(closed, 1);
}

TEST(QtMessageBoxPresenter, ThreeWarningsAppearOneAtATimeASecondApart) {
  QWidget main;
  main.show();
  QtMessageBoxPresenter presenter(&main);
  // TMessageThread takes queued messages and hands them to the presenter one at a time, with at
  // least kGapMs between one box closing and the next opening.
  TMessageThread thread(presenter);
  for (int i = 1; i <= 3; ++i)
    thread.AddMessage({QStringLiteral("warning %1").arg(i), QStringLiteral("Camera warning event"), 48, false});

  auto openBoxes = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++n;
    return n;
  };
  QElapsedTimer sinceClosed;
  for (int i = 1; i <= 3; ++i) {
    // The long timeout covers the pause the thread keeps between boxes.
    QTRY_VERIFY_WITH_TIMEOUT(presenter.OpenBox() != nullptr && presenter.OpenBox()->isVisible(), 60000);
    if (i > 1) {
      // The gap is timed from just before the click that closed the previous box.
      EXPECT_GE(sinceClosed.elapsed(), TMessageThread::kGapMs) << "box " << i;
    }
    EXPECT_EQ(openBoxes(), 1);
    EXPECT_EQ(presenter.OpenBox()->text(), QStringLiteral("warning %1").arg(i));
    // While a box is open nothing else appears.
    QTest::qWait(50);
    EXPECT_EQ(openBoxes(), 1);
    QPointer<QMessageBox> box = presenter.OpenBox();
    // The gap starts within the click: timed from before it, it is no longer than measured.
    sinceClosed.start();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // Waiting for the QPointer to clear proves the box was deleted, not just hidden, before the
    // next round.
    QTRY_VERIFY(box.isNull());
  }
  // After three boxes the queue must be empty; Terminate stops the thread while the presenter it
  // feeds still exists.
  EXPECT_EQ(thread.QueuedCount(), 0);
  thread.Terminate();
}

TEST(SmallScreen, EveryDialogFitsWithItsButtonsInReach) {
  const idsnap::test::WindowCase windows[] = {
      {"about", [] { return std::make_unique<TFormAbout>(nullptr); }},
      {"picture style", [] { return std::make_unique<TFormPictureStyle>(); }},
      {"white balance shift", [] { return std::make_unique<TFormWhitebalanceShift>(); }},
      {"camera settings", [] { return std::make_unique<TFormSettings>(); }},
      {"camera choice", [] { return std::make_unique<TFormSelectCamera>(); }},
      {"wait", [] { return std::make_unique<TFormWait>(nullptr); }},
  };
  for (const idsnap::test::WindowCase& w : windows) {
    // SCOPED_TRACE adds the window's name to any failure raised in this iteration.
    SCOPED_TRACE(w.name);
    const std::unique_ptr<QWidget> window = w.make();
    // SmallScreenFaults returns text describing any way the window fails to fit a small screen, so
    // the expected result is no text at all.
    EXPECT_EQ(idsnap::test::SmallScreenFaults(*window), "");
  }
}

}  // namespace
}  // namespace remote
