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

QMenu* FileMenu(TMainForm& form) {
  for (QAction* action : form.menuBar()->actions())
    if (action->text() == QStringLiteral("Файл")) return action->menu();
  return nullptr;
}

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
  ASSERT_TRUE(db.SaveUserDB(db.IndexFileName()));
  const TCropInfo marks = Project().Croper().CropInfo();
  EXPECT_EQ(db.GetBaseUser(*form, 0, 0), print::BaseLoadResult::Done);
  Settle();
  EXPECT_EQ(Page(), kPageEditor);
  EXPECT_EQ(Project().SrcFile(), Ctx().AppDirectory() + print::kClientsFolder + db.Clients[0].ClientPhotos[0].SrcPhoto);
  EXPECT_EQ(CornerManager().CropStep(), csFinish);
  EXPECT_EQ(Project().Croper().CropInfo().LeftEye, marks.LeftEye);
  ASSERT_TRUE(Project().FinalBitmap());
  EXPECT_FALSE(Ctx().ModifiedProject);
  EXPECT_EQ(Journal(LogKind::ClientBase).size(), 1u);
}

}  // namespace
}  // namespace idsnap::test
