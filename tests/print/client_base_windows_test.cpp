// The client base windows, driven as a user drives them: the add window's
// name completion and checks, and the base window's search, views,
// loading and deleting.
#include "print/ui/client_base_windows.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "client_base_fixture.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "short_writes.h"
#include "small_screen.h"

namespace idsnap::print::test {
namespace {

// Typed as keys: QTest's own typing takes only Latin letters.
void Type(QWidget* widget, const QString& text) {
  // Each character goes out as a press and a release that carry the character as text with no key
  // code, so the widget handles every keystroke as it would real typing; for example, "Пе" sends
  // two such pairs and lets completion run after each one.
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Adds two things to the client base fixture: a settings store under a temporary path, and a fake
// host whose project already holds a cropped photo. Windows that take their photo from the project
// therefore always have something to store.
class ClientBaseWindowsTest : public ClientBaseTest {
 protected:
  void SetUp() override {
    // This runs first, before source, format and TempPath are used below.
    ClientBaseTest::SetUp();
    store = std::make_unique<SettingsStore>(TempPath(QStringLiteral("config")));
    host = std::make_unique<FakeBaseHost>();
    host->project.SetSrcFile(source);
    TFormatInfo document;  // 35 x 45 mm, two points
    // Only the name is taken from the fixture's format; every other field keeps its default.
    document.Name = format.Name;
    host->project.SetFormat(document);
    TCropInfo marks = Photo().CropInfo;
    marks.AngleEye = 0;
    host->project.SetPreviewCropInfo(marks);
    // The cut bitmap is checked here, with the crop errors printed on failure, so a bad crop stops
    // the test at this point instead of surfacing later as a window fault.
    const Bitmap32* cut = host->project.FinalBitmap();
    ASSERT_TRUE(cut && !cut->Empty()) << host->project.ErrorsCrop().toStdString();
  }
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<FakeBaseHost> host;
};

// Two names share the prefix "Пе". The second one added is the newest, so typing the prefix must
// complete to "Петрова Анна".
TEST_F(ClientBaseWindowsTest, TypingCompletesToTheNewestClientAndAddsToIt) {
  AddClient(base, QStringLiteral("Петров Олег"));
  AddClient(base, QStringLiteral("Петрова Анна"));
  TFormBaseAdd add(base, host->project, format);
  EXPECT_EQ(add.LabelPhotoFormat()->text(), QStringLiteral("Формат фото: Паспорт РФ"));
  add.show();
  Type(add.EditFIO(), QStringLiteral("Пе"));
  EXPECT_EQ(add.EditFIO()->text(), QStringLiteral("Петрова Анна"));
  // The completed tail is left selected, with the cursor after the two typed letters, so the next
  // key either replaces the tail or keeps typing into it.
  EXPECT_EQ(add.EditFIO()->selectedText(), QStringLiteral("трова Анна"));
  EXPECT_EQ(add.EditFIO()->cursorPosition(), 2);
  EXPECT_TRUE(add.FindAdd());
  // ID 1 is the second client, the newest, so saving adds to it rather than making a third client.
  EXPECT_EQ(add.FindID(), 1);
  QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
  EXPECT_EQ(add.result(), QDialog::Accepted);
  ASSERT_EQ(base.GetClientCount(), 2);
  // Two photos means the click added one to the photo that AddClient had already given this
  // client.
  EXPECT_EQ(base.Clients[1].ClientPhotos.size(), 2u);
}

TEST_F(ClientBaseWindowsTest, ACompletionUndoneByDeletingMakesANewClient) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  TFormBaseAdd add(base, host->project, format);
  add.show();
  Type(add.EditFIO(), QStringLiteral("Пе"));
  // Backspace removes only the selected tail, so the name reverts to exactly what was typed.
  QTest::keyClick(add.EditFIO(), Qt::Key_Backspace);  // drops the completed part
  EXPECT_EQ(add.EditFIO()->text(), QStringLiteral("Пе"));
  QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
  ASSERT_EQ(base.GetClientCount(), 2);
  // Client 0 still has its single photo and a new client called "Пе" was made. Undoing the
  // completion therefore also undid the match.
  EXPECT_EQ(base.Clients[0].ClientPhotos.size(), 1u);
  EXPECT_EQ(base.Clients[1].UserFIO, QStringLiteral("Пе"));
}

// Three refusals are tried in turn on one open window, and each must leave the base empty: a name
// made only of spaces, a source file removed after the window opened, and a missing clients
// folder.
TEST_F(ClientBaseWindowsTest, TheAddWindowRefusesBlanksAndTellsOfFailures) {
  TFormBaseAdd add(base, host->project, format);
  add.show();
  Type(add.EditFIO(), QStringLiteral("   "));
  QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
  // A name made only of spaces counts as blank. It yields exactly one prompt, and the window stays
  // open.
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgEnterClientName);
  EXPECT_TRUE(add.isVisible());
  EXPECT_EQ(base.GetClientCount(), 0);
  // The source went away after opening.
  add.EditFIO()->setText(QStringLiteral("Иванов"));
  QFile::remove(source);
  QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
  EXPECT_EQ(prompts.messages.back().text, kMsgSourceMissing);
  EXPECT_EQ(base.GetClientCount(), 0);
  // The clients folder went away: nothing is stored, and the window says so.
  ASSERT_TRUE(Gradient(300, 400).save(source));
  ASSERT_TRUE(QDir(folder).removeRecursively());
  QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
  EXPECT_EQ(prompts.messages.back().text, ClientPhotoNotSavedText({WriteFailure::Unavailable, {}}, folder));
  EXPECT_EQ(base.GetClientCount(), 0);
  EXPECT_TRUE(add.isVisible());
}

// A disk with no byte free, a read-only one, and one that takes the photo's
// files but loses the index at its sync: the window says why and what to
// do, stays open, and the base on disk and on screen is as it was; once the
// disk takes files again, the same click adds the photo, once.
TEST_F(ClientBaseWindowsTest, TheAddWindowTellsWhyTheDiskRefusedThePhotoAndTheBaseStaysWhole) {
  enum class Cut { Full, ReadOnly, IndexLost };
  // Both the full disk and the index lost at sync are expected to be reported as a full disk; the
  // lost index gets its ENOSPC from the commit hook.
  const std::pair<Cut, WriteFailure> cases[] = {{Cut::Full, WriteFailure::DiskFull},
                                                {Cut::ReadOnly, WriteFailure::NoRights},
                                                {Cut::IndexLost, WriteFailure::DiskFull}};
  for (const auto& [cut, kind] : cases) {
    SCOPED_TRACE(int(cut));
    const QString root = TempPath(QStringLiteral("disk-%1").arg(int(cut)));
    // Each case gets its own small tmpfs under a separate root. Where it cannot be made, the whole
    // test is skipped rather than failed.
    idsnap::test::SmallTmpfs disk(root, 4096);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const QString clients = root + "/Clients/";
    ASSERT_TRUE(QDir().mkpath(clients));
    TClientBase onDisk;
    onDisk.LoadUserDB(clients + kClientsFile);
    onDisk.AddNewUser(QStringLiteral("Петрова Анна"));
    onDisk.AddNewUserPhotos(Photo(), -1);
    ASSERT_TRUE(onDisk.SaveUserDB(clients + kClientsFile));
    // The index bytes and the sorted file list, hidden files included, are captured here so the
    // state after the refusal can be compared with them byte for byte.
    const QByteArray index = idsnap::test::FileBytes(clients + kClientsFile);
    const QStringList files = QDir(clients).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Clearing the messages means only prompts from the add window are counted below.
    prompts.messages.clear();

    TFormBaseAdd add(onDisk, host->project, format);
    add.show();
    add.EditFIO()->setText(QStringLiteral("Иванов Иван"));
    {
      // The refusal and the commit hooks last only as long as this block, so the second click
      // further down meets a disk that works.
      std::unique_ptr<idsnap::test::RefusingDisk> refusing;
      idsnap::test::ScopedSaveCommit commits;
      if (cut == Cut::IndexLost) {
        // Here the disk itself accepts writes; only the index is dropped at its sync, which tests
        // the case where the photo's files got written but the index did not.
        commits.lostAtSync << clients + kClientsFile;
        commits.syncErrno = ENOSPC;
      } else {
        refusing = std::make_unique<idsnap::test::RefusingDisk>(
            disk, root, cut == Cut::Full ? idsnap::test::DiskRefusal::Full : idsnap::test::DiskRefusal::ReadOnly);
        ASSERT_TRUE(refusing->ok());
      }
      QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, ClientPhotoNotSavedText({kind, {}}, clients));
    EXPECT_TRUE(add.isVisible());
    EXPECT_EQ(idsnap::test::FileBytes(clients + kClientsFile), index) << "the index stays as it was";
    EXPECT_EQ(QDir(clients).entryList(QDir::Files | QDir::Hidden, QDir::Name), files) << "no file of the photo left";
    // The in-memory base has not grown either, so the screen and the disk agree after the failure.
    ASSERT_EQ(onDisk.GetClientCount(), 1) << "nothing new shown";

    // The same click, with nothing else changed, now succeeds, which shows the failed attempt left
    // nothing that blocks a retry.
    QTest::mouseClick(add.BtnSave(), Qt::LeftButton);
    EXPECT_EQ(add.result(), QDialog::Accepted);
    // The base is read back from disk so the check covers what was stored, not just what sits in
    // memory.
    TClientBase reread;
    reread.LoadUserDB(clients + kClientsFile);
    ASSERT_EQ(reread.GetClientCount(), 2);
    EXPECT_EQ(reread.Clients[1].UserFIO, QStringLiteral("Иванов Иван"));
    EXPECT_EQ(reread.Clients[1].ClientPhotos.size(), 1u) << "added once";
    EXPECT_EQ(QDir(clients).entryList(QDir::Files | QDir::Hidden, QDir::Name).size(), files.size() + 4)
        << "one photo's files more";
  }
}

// The add window names its field; the base shows its dates as the program
// does everywhere, also on a machine whose locale is not Russian.
TEST_F(ClientBaseWindowsTest, TheNameFieldIsLabelledAndDatesReadDayMonthYear) {
  TFormBaseAdd add(base, host->project, format);
  const QList<QLabel*> labels = add.findChildren<QLabel*>();
  // The caption is found through its buddy link, not its text, so the check proves the label is
  // tied to the name field.
  const auto named = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == add.EditFIO(); });
  ASSERT_NE(named, labels.end()) << "the name field has no caption";
  EXPECT_EQ((*named)->text(), QStringLiteral("Фамилия Имя Отчество:"));

  const QLocale previous;
  // The C locale stands in for a machine whose locale is not Russian. The previous default is
  // restored at the end so later tests keep their own locale.
  QLocale::setDefault(QLocale::c());
  AddClient(base, QStringLiteral("Петрова Анна"));
  TFormUserBaseView view(base, *host, *store);
  view.show();
  const QDate day = view.Model()->Rows()[0].EditDate.date();
  // Column 3 holds the edit date, and it must read day.month.year whatever the locale.
  EXPECT_EQ(view.Model()->index(0, 3).data().toString(), day.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(view.DateEditStart()->text(), view.DateEditStart()->date().toString(QStringLiteral("dd.MM.yyyy")));
  QLocale::setDefault(previous);
}

// With no clients, both views show the add-clients hint, searching and deleting are disabled, and
// loading is refused with a message.
TEST_F(ClientBaseWindowsTest, AnEmptyBaseShowsItsHint) {
  TFormUserBaseView view(base, *host, *store);
  view.show();
  EXPECT_EQ(view.LabelNoDataFoundView()->text(), kHintAddClients);
  EXPECT_EQ(view.LabelNoDataFoundTable()->text(), kHintAddClients);
  EXPECT_FALSE(view.PanelFindData()->isEnabled());
  EXPECT_FALSE(view.BtnDelete()->isEnabled());
  EXPECT_FALSE(view.BtnSave()->isEnabled());
  view.BtnSaveClick();
  EXPECT_EQ(prompts.messages.back().text, kMsgBaseEmpty);
}

TEST_F(ClientBaseWindowsTest, SearchesOnce250msAfterTheLastChange) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  // The 2 here gives this client a second entry, so the model shows three rows for two clients.
  AddClient(base, QStringLiteral("Иванов Пётр"), 2);
  TFormUserBaseView view(base, *host, *store);
  view.show();
  EXPECT_FALSE(view.PanelFindResults()->isVisible());
  EXPECT_EQ(view.Model()->rowCount(), 3);
  const int before = view.SearchCount();
  EXPECT_EQ(view.TimerSearch()->interval(), kSearchDelayMs);
  // The timer only starts at this point; the search itself waits for events to be handled.
  Type(view.EditSearch(), QStringLiteral("ива"));
  EXPECT_TRUE(view.TimerSearch()->isActive());
  // The wait is over before the last key (no events are handled meanwhile,
  // so it cannot search yet): the key starts it anew.
  QTest::qSleep(kSearchDelayMs);
  Type(view.EditSearch(), QStringLiteral("н"));
  EXPECT_GT(view.TimerSearch()->remainingTime(), 0) << "the wait starts again at each change";
  EXPECT_EQ(view.SearchCount(), before);
  // qWaitFor processes events until the count changes, capped at kHangMs, so a search that never
  // fires fails the test instead of hanging it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.SearchCount() != before; }, idsnap::test::kHangMs));
  EXPECT_EQ(view.SearchCount(), before + 1);
  EXPECT_FALSE(view.TimerSearch()->isActive()) << "no second search to come";
  EXPECT_TRUE(view.PanelFindResults()->isVisible());
  // Searching for "иван" matches both of Иванов's photos, which gives two rows and a count of two.
  EXPECT_EQ(view.LabelSearchResult()->text(), QStringLiteral("Результаты поиска: 2 фото"));
  EXPECT_EQ(view.Model()->rowCount(), 2);

  // The end date before the start: the two change places.
  view.DateEditStart()->setDate(QDate(2024, 3, 10));
  view.DateEditEnd()->setDate(QDate(2024, 3, 1));
  EXPECT_EQ(view.DateEditStart()->date(), QDate(2024, 3, 1));
  EXPECT_EQ(view.DateEditEnd()->date(), QDate(2024, 3, 10));
  EXPECT_TRUE(view.TimerSearch()->isActive());

  view.BtnClearFilterClick();
  // FillData is called directly so the test does not depend on the timer to see the cleared
  // filter.
  view.FillData();
  EXPECT_FALSE(view.PanelFindResults()->isVisible());
  EXPECT_EQ(view.Model()->rowCount(), 3);
  EXPECT_EQ(view.EditSearch()->text(), QString());
}

TEST_F(ClientBaseWindowsTest, BothViewsShareOneSelectionAndTheTableSettingIsKept) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  AddClient(base, QStringLiteral("Иванов Пётр"));
  {
    TFormUserBaseView view(base, *host, *store);
    view.show();
    // The thumbnails and the table share one selection model, so choosing in either view moves the
    // other.
    EXPECT_EQ(view.ImageEnMView()->selectionModel(), view.StringGridData()->selectionModel());
    // Columns 0 and 4 stay in the model but are hidden from the table.
    EXPECT_TRUE(view.StringGridData()->isColumnHidden(0));
    EXPECT_TRUE(view.StringGridData()->isColumnHidden(4));
    EXPECT_EQ(view.GetSelectedCount(), 1);  // the first thumbnail
    view.ImageEnMView()->selectionModel()->setCurrentIndex(view.Model()->index(1, 1),
                                                           QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(view.StringGridData()->currentIndex().row(), 1);
    // Rows are ordered newest first, so the client added first ends up in row 1.
    EXPECT_EQ(view.Model()->Rows()[1].UserFIO, QStringLiteral("Петрова Анна"));  // newest first
    QTest::mouseClick(view.CheckBoxTable(), Qt::LeftButton);
    EXPECT_EQ(view.PageControlView()->currentIndex(), 1);
    // Closing the window and leaving the scope destroys it, after which the table choice must be
    // found in the store.
    view.reject();
  }
  EXPECT_EQ(store->ReadBool(kProductKey, kDBTableValue), std::optional<bool>(true));
  // The new window is never shown, so the table view is set while it is being constructed.
  TFormUserBaseView again(base, *host, *store);
  EXPECT_TRUE(again.CheckBoxTable()->isChecked());
  EXPECT_EQ(again.PageControlView()->currentIndex(), 1);
}

TEST_F(ClientBaseWindowsTest, LoadingPutsThePhotoBackAndCloses) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  AddClient(base, QStringLiteral("Иванов Пётр"));
  TFormUserBaseView view(base, *host, *store);
  view.show();
  // Loading needs exactly one photo: selecting all is refused, and so is selecting none, each with
  // its own message.
  view.ImageEnMView()->selectAll();
  view.BtnSaveClick();
  EXPECT_EQ(prompts.messages.back().text, kMsgChooseOnePhoto);
  view.ImageEnMView()->clearSelection();
  view.BtnSaveClick();
  EXPECT_EQ(prompts.messages.back().text, kMsgChoosePhoto);
  view.ImageEnMView()->selectionModel()->setCurrentIndex(view.Model()->index(1, 1),
                                                         QItemSelectionModel::ClearAndSelect);
  view.BtnSaveClick();
  EXPECT_EQ(view.result(), QDialog::Accepted);
  // Row 1 holds the oldest client, Clients[0], and loading it points the project at that photo's
  // file inside the clients folder.
  EXPECT_EQ(host->project.SrcFile(), folder + base.Clients[0].ClientPhotos[0].SrcPhoto);
}

TEST_F(ClientBaseWindowsTest, DeletingTheLastPhotoLeavesTheEmptyBase) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  TFormUserBaseView view(base, *host, *store);
  view.show();
  // Answering No to the question leaves the client in place. Only the Yes that follows actually
  // deletes.
  prompts.messageAnswers = {MsgResult::No};
  view.MenuItemDelPhotoClick();
  EXPECT_EQ(prompts.messages.back().text, kAskDeletePhotos);
  EXPECT_EQ(base.GetClientCount(), 1);
  prompts.messageAnswers = {MsgResult::Yes};
  // Delete is bound to the action, so the key and the menu item follow the same path.
  EXPECT_EQ(view.ItemDel()->shortcut(), QKeySequence(Qt::Key_Delete));
  view.ItemDel()->trigger();
  EXPECT_EQ(base.GetClientCount(), 0);
  EXPECT_EQ(view.Model()->rowCount(), 0);
  EXPECT_FALSE(view.PanelFindData()->isEnabled());
  EXPECT_FALSE(view.BtnDelete()->isEnabled());
  EXPECT_EQ(view.LabelNoDataFoundView()->text(), kHintAddClients);
  TClientBase again;
  // Reading the index back from disk confirms the deletion was stored and not just shown.
  again.LoadUserDB(Index());
  EXPECT_EQ(again.GetClientCount(), 0);
}

// A deletion or the clearing the disk refuses is told with its cause and
// taken back: the window shows what the disk holds, and no file goes.
TEST_F(ClientBaseWindowsTest, ADeletionTheDiskRefusesIsToldAndTheBaseStaysAsItWas) {
  const QString root = TempPath(QStringLiteral("disk"));
  idsnap::test::SmallTmpfs disk(root, 4096);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  // The fixture's folder is moved onto the small disk, and the base is loaded from there, so every
  // later save lands on that disk.
  folder = root + "/Clients/";
  ASSERT_TRUE(QDir().mkpath(folder));
  base.LoadUserDB(Index());
  AddClient(base, QStringLiteral("Петрова Анна"), 2);
  AddClient(base, QStringLiteral("Иванов Иван"));
  const QByteArray index = idsnap::test::FileBytes(Index());
  const QStringList files = Files();
  TFormUserBaseView view(base, *host, *store);
  view.show();
  ASSERT_EQ(view.Model()->rowCount(), 3);

  // Every kind of refusal is tried for both deleting a photo and clearing the base, and each
  // attempt must be reported and then taken back.
  for (const auto& [how, kind] : idsnap::test::kDiskRefusals) {
    for (const QString& head : {kMsgClientPhotosNotDeleted, kMsgClientBaseNotCleared}) {
      SCOPED_TRACE(idsnap::test::Describe(how) + ", " + head.toStdString());
      prompts.messages.clear();
      // One Yes answers the confirmation. The second message expected is the report of the
      // failure.
      prompts.messageAnswers = {MsgResult::Yes};
      {
        idsnap::test::RefusingDisk refusing(disk, root, how);
        ASSERT_TRUE(refusing.ok());
        // Clearing the base runs through the drop-database menu handler, and deleting a photo runs
        // through the delete action.
        if (head == kMsgClientBaseNotCleared)
          view.MenuItemDropDataBaseClick();
        else
          view.ItemDel()->trigger();
      }
      ASSERT_EQ(prompts.messages.size(), 2u);
      EXPECT_EQ(prompts.messages[1].text, ClientBaseNotChangedText(head, {kind, {}}, folder));
      EXPECT_EQ(view.Model()->rowCount(), 3) << "the window shows what the disk holds";
      // Two clients still hold three photos, matching the index captured before any attempt.
      EXPECT_EQ(base.GetClientCount(), 2);
      EXPECT_EQ(idsnap::test::FileBytes(Index()), index);
      EXPECT_EQ(Files(), files) << "no photo's file goes";
    }
  }

  // Once the disk takes files, the same deletion goes through, the refused
  // ones not with it.
  prompts.messages.clear();
  prompts.messageAnswers = {MsgResult::Yes};
  view.ItemDel()->trigger();
  // A single message, the question, means no failure was reported.
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(view.Model()->rowCount(), 2);
  TClientBase reread;
  reread.LoadUserDB(Index());
  size_t photos = 0;
  for (const TClients& client : reread.Clients) photos += client.ClientPhotos.size();
  // Three photos less the one deleted leaves two across all clients once the index is read back.
  EXPECT_EQ(photos, 2u);
}

TEST_F(ClientBaseWindowsTest, OnlyThumbnailsInSightAreDecoded) {
  base.AddNewUser(QStringLiteral("Много Фото"));
  // Twenty-four photos of one client are more than a 700 by 500 window can show at once.
  for (int i = 0; i < 24; ++i) base.AddNewUserPhotos(Photo(), -1);
  ASSERT_TRUE(base.SaveUserDB(Index()));
  TFormUserBaseView view(base, *host, *store);
  view.resize(700, 500);
  view.show();
  // The first decode is awaited, and then fewer than all 24 must have been decoded, since only the
  // visible thumbnails get decoded.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Model()->DecodeCount() > 0; }, idsnap::test::kHangMs));
  EXPECT_LT(view.Model()->DecodeCount(), 24);
}

TEST_F(ClientBaseWindowsTest, BothWindowsFitASmallScreen) {
  AddClient(base, QStringLiteral("Петрова Анна"));
  TFormBaseAdd add(base, host->project, format);
  // An empty string from SmallScreenFaults means no fault was found. Both windows are checked
  // without being shown.
  EXPECT_EQ(idsnap::test::SmallScreenFaults(add), "");
  TFormUserBaseView view(base, *host, *store);
  EXPECT_EQ(idsnap::test::SmallScreenFaults(view), "");
}

}  // namespace
}  // namespace idsnap::print::test
