// The main window's client base commands: the base is made and loaded at
// start, and the add command needs a finished markup.
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "main_window_fixture.h"
#include "print/client_base.h"

namespace idsnap::test {
namespace {

using MainFormClientsTest = MainWindowTest;

// Scans the menu bar's top-level actions for the one captioned "Файл" and returns its menu, or
// nullptr when no caption matches, which the test asserts before using it.
QMenu* FileMenu(TMainForm& form) {
  for (QAction* action : form.menuBar()->actions())
    if (action->text() == QStringLiteral("Файл")) return action->menu();
  return nullptr;
}

// The base index lives at the application folder plus the clients folder and file. The add command
// is disabled until OpenAndMark finishes a markup. A photo stored from that markup is then loaded
// back through GetBaseUser and must reopen marked and unmodified.
TEST_F(MainFormClientsTest, TheBaseIsLoadedAtStartAndAddingNeedsAFinishedMarkup) {
  ASSERT_TRUE(Ctx().UserDB);
  EXPECT_EQ(Ctx().UserDB->IndexFileName(), Ctx().AppDirectory() + print::kClientsFolder + print::kClientsFile);
  EXPECT_TRUE(QFileInfo(Ctx().AppDirectory() + print::kClientsFolder).isDir());
  QMenu* file = FileMenu(*form);
  ASSERT_TRUE(file);
  auto* base = Child<QAction>("ItemClientBase");
  auto* add = Child<QAction>("ItemSaveToBase");
  ASSERT_TRUE(base && add);
  EXPECT_EQ(base->text(), QStringLiteral("База клиентов"));
  EXPECT_EQ(add->text(), QStringLiteral("Добавить клиента в базу"));
  // Emitting aboutToShow makes the window recompute which items are enabled, as opening the menu
  // would.
  emit file->aboutToShow();
  EXPECT_FALSE(add->isEnabled());
  OpenAndMark();
  emit file->aboutToShow();
  EXPECT_TRUE(add->isEnabled());
  // A stored photo comes back into this window on the processing page.
  print::TClientBase& db = *Ctx().UserDB;
  db.AddNewUser(QStringLiteral("Клиент"));
  print::NewClientPhoto photo;
  photo.SrcPath = this->photo;
  photo.SrcPhoto = &Project().SrcBitmap();
  photo.ResultPhoto = Project().FinalBitmap();
  photo.FormatPhoto = Ctx().Format.get();
  photo.CropInfo = Project().Croper().CropInfo();
  ASSERT_TRUE(photo.ResultPhoto);
  db.AddNewUserPhotos(photo, -1);
  ASSERT_EQ(db.LastError, print::AddError::None);
  // The base is written to its index file before the stored photo is read back.
  ASSERT_TRUE(db.SaveUserDB(db.IndexFileName()));
  const TCropInfo marks = Project().Croper().CropInfo();
  prompts.messageAnswers = {MsgResult::No};  // the save question of the marked photo
  // Loads client 0, photo 0 into this window. Settle lets the queued work of the load run before
  // the page, file, crop step, marks and journal are checked.
  EXPECT_EQ(db.GetBaseUser(form->AsClientBaseHost(), 0, 0), print::BaseLoadResult::Done);
  Settle();
  EXPECT_EQ(Page(), kPageEditor);
  EXPECT_EQ(Project().SrcFile(), Ctx().AppDirectory() + print::kClientsFolder + db.Clients[0].ClientPhotos[0].SrcPhoto);
  EXPECT_EQ(Markup().CropStep(), csFinish);
  EXPECT_EQ(Project().Croper().CropInfo().LeftEye, marks.LeftEye);
  ASSERT_TRUE(Project().FinalBitmap());
  EXPECT_FALSE(Ctx().ModifiedProject);
  EXPECT_EQ(Journal(LogKind::ClientBase).size(), 1u);
}

// A stored photo that cannot be opened costs nothing: the prepared photo,
// its marks, page and modified state stay, the open road says why once, and
// the journal records no opening.
TEST_F(MainFormClientsTest, ABadStoredPhotoLeavesTheOpenPhoto) {
  OpenAndMark();
  print::TClientBase& db = *Ctx().UserDB;
  db.AddNewUser(QStringLiteral("Клиент"));
  print::NewClientPhoto stored;
  stored.SrcPath = photo;
  stored.SrcPhoto = &Project().SrcBitmap();
  stored.ResultPhoto = Project().FinalBitmap();
  stored.FormatPhoto = Ctx().Format.get();
  ASSERT_TRUE(stored.ResultPhoto);
  db.AddNewUserPhotos(stored, -1);
  ASSERT_EQ(db.LastError, print::AddError::None);
  // The path of the copy the base keeps of the photo. The loop below damages or deletes this copy
  // so that loading it fails.
  const QString copy = Ctx().AppDirectory() + print::kClientsFolder + db.Clients[0].ClientPhotos[0].SrcPhoto;

  const TCropInfo marks = Project().PreviewCropInfo();
  const TFormatInfo format = *Ctx().Format;
  struct Case {
    const char* name;
    bool missing;
  };
  // One case overwrites the copy with bytes that are not a picture. The other leaves it removed,
  // so both the unreadable and the absent file are covered.
  for (const Case& c : {Case{"damaged copy", false}, Case{"missing copy", true}}) {
    SCOPED_TRACE(c.name);
    QFile::remove(copy);
    if (!c.missing) {
      QFile f(copy);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("not a picture");
    }
    // Set to true beforehand so the test can see that the failed load leaves the modified flag as
    // it was.
    Ctx().ModifiedProject = true;
    // The combined count of client-base and open-file records is the baseline. An unchanged sum
    // afterwards shows that neither kind was journalled.
    const size_t journal = Journal(LogKind::ClientBase).size() + Journal(LogKind::OpenFile).size();
    const int page = Page();
    prompts.messages.clear();
    prompts.messageAnswers = {MsgResult::No};
    EXPECT_EQ(db.GetBaseUser(form->AsClientBaseHost(), 0, 0), print::BaseLoadResult::Failed);
    Settle();
    EXPECT_EQ(Project().SrcFile(), photo);
    EXPECT_FALSE(Project().SrcBitmap().Empty());
    EXPECT_EQ(Project().PreviewCropInfo(), marks);
    EXPECT_EQ(Markup().CropStep(), csFinish);
    EXPECT_EQ(Ctx().Format->Name, format.Name);
    EXPECT_EQ(Page(), page);
    EXPECT_TRUE(Ctx().ModifiedProject);
    EXPECT_EQ(Journal(LogKind::ClientBase).size() + Journal(LogKind::OpenFile).size(), journal);
    ASSERT_FALSE(prompts.messages.empty());
    const QString told = prompts.messages.back().text;
    // A missing copy is reported alone, with no save question before it. A damaged copy first
    // brings the save question, answered No, and then the open-failed message.
    if (c.missing) {
      ASSERT_EQ(prompts.messages.size(), 1u);
      EXPECT_EQ(told, kMsgFileNotFound);
    } else {
      ASSERT_EQ(prompts.messages.size(), 2u);
      EXPECT_EQ(prompts.messages[0].text, kAskSavePrepared);
      EXPECT_TRUE(told.startsWith(kMsgOpenFailed)) << told.toStdString();
    }
  }
}

}  // namespace
}  // namespace idsnap::test
