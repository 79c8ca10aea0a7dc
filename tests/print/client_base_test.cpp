// The client base: storing photos with their files, the index and effects
// files, searching, deleting inside the clients folder only, two editors
// sharing the folder, and putting a photo back through a host double.
#include "print/client_base.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRegularExpression>

#include "client_base_fixture.h"
#include "foundation/project_file.h"
#include "foundation/simplo_xml.h"
#include "photo/photo_light_params_manager.h"

namespace idsnap::print::test {
namespace {

TEST_F(ClientBaseTest, StoresANewClientsFirstPhotoWithItsFiveFiles) {
  // Enabling the background with a picture makes the base write a fifth file, the background
  // picture, beside the source, edited picture, effects file and preview.
  effects.PhotoParams.Brightness = 61;
  effects.BackgroundParams.Enabled = true;
  effects.BackgroundParams.BackgroundBitmap()->SetImage(Gradient(300, 400));
  // The padded name is stored as given; the reload below compares it with its spaces intact.
  base.AddNewUser(QStringLiteral("  Петрова Анна  "));
  base.AddNewUserPhotos(Photo(), -1);
  ASSERT_EQ(base.LastError, AddError::None);
  ASSERT_EQ(base.GetClientCount(), 1);
  const TClientPhotos& p = base.Clients[0].ClientPhotos.at(0);
  // Stored names are ten characters from A to Z and 1 to 9, plus an extension.
  const QRegularExpression name(QStringLiteral("^[A-Z1-9]{10}\\.(png|efcts|jpg)$"));
  for (const QString& file : {p.SrcPhoto, p.ApparelIMG, p.EffectsFile, p.EffectsBMP, p.SmallPreview}) {
    EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
    EXPECT_TRUE(QFileInfo(folder + file).isFile()) << file.toStdString();
  }
  EXPECT_EQ(Files().size(), 5);
  EXPECT_TRUE(p.SrcPhoto.endsWith(".png") && p.ApparelIMG.endsWith(".png") && p.EffectsFile.endsWith(".efcts") &&
              p.SmallPreview.endsWith(".jpg"));
  const QSize thumb = QImageReader(folder + p.SmallPreview).size();
  // The preview is expected at 220 by 165, half the result picture's 440 by 330.
  EXPECT_EQ(thumb, QSize(220, 165));

  // A fresh base reading the saved index must see the same ID, name, files, crop and format.
  ASSERT_TRUE(base.SaveUserDB(Index()));
  TClientBase again;
  again.LoadUserDB(Index());
  ASSERT_EQ(again.GetClientCount(), 1);
  EXPECT_EQ(again.Clients[0].ID, base.Clients[0].ID);
  EXPECT_EQ(again.Clients[0].UserFIO, QStringLiteral("  Петрова Анна  "));
  const TClientPhotos& q = again.Clients[0].ClientPhotos.at(0);
  EXPECT_EQ(q.SrcPhoto, p.SrcPhoto);
  EXPECT_EQ(q.EffectsBMP, p.EffectsBMP);
  EXPECT_EQ(q.CropInfo, p.CropInfo);
  // Only the day of the fixed clock is kept; the time of day reads back as midnight.
  EXPECT_EQ(q.EditDate, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
  EXPECT_EQ(q.PhotoFormat.Name, format.Name);
  EXPECT_EQ(q.PhotoFormat.Id, 7);
}

TEST_F(ClientBaseTest, LastErrorSaysWhyNothingWasStored) {
  // No client has been added yet, so there is nothing to attach the photo to.
  base.AddNewUserPhotos(Photo(), -1);
  EXPECT_EQ(base.LastError, AddError::NoClient);
  base.AddNewUser(QStringLiteral("   "));
  EXPECT_EQ(base.LastError, AddError::EmptyName);
  // A blank name adds no client.
  EXPECT_EQ(base.GetClientCount(), 0);
  base.AddNewUser(QStringLiteral("Иванов"));
  EXPECT_EQ(base.LastError, AddError::None);
  NewClientPhoto noPath = Photo();
  noPath.SrcPath = QStringLiteral("  ");
  Bitmap32 empty;
  NewClientPhoto noPicture = Photo();
  noPicture.ResultPhoto = &empty;
  // A blank source path and an empty result picture both count as no source.
  for (const NewClientPhoto& p : {noPath, noPicture}) {
    base.AddNewUserPhotos(p, -1);
    EXPECT_EQ(base.LastError, AddError::NoSource);
  }
  // The source vanished: what was written goes, and the client made for it.
  NewClientPhoto gone = Photo();
  gone.SrcPath = TempPath(QStringLiteral("gone.jpg"));
  base.AddNewUserPhotos(gone, -1);
  // A missing source file fails the write; the base then removes the files already written and the
  // client added for this photo, so neither the folder nor the saved index keeps anything.
  EXPECT_EQ(base.LastError, AddError::WriteFailed);
  EXPECT_EQ(base.GetClientCount(), 0);
  EXPECT_TRUE(Files().isEmpty());
  ASSERT_TRUE(base.SaveUserDB(Index()));
  TClientBase again;
  again.LoadUserDB(Index());
  EXPECT_EQ(again.GetClientCount(), 0);
}

TEST_F(ClientBaseTest, ReadOnlyFormatsKeepTheEditedPictureAsPng) {
  const QString raw = TempPath(QStringLiteral("shot.cr2"));
  ASSERT_TRUE(QFile::copy(source, raw));
  NewClientPhoto p = Photo();
  p.SrcPath = raw;
  base.AddNewUser(QStringLiteral("Сидоров"));
  base.AddNewUserPhotos(p, -1);
  ASSERT_EQ(base.LastError, AddError::None);
  const TClientPhotos& stored = base.Clients[0].ClientPhotos[0];
  // The copied source keeps its own extension, while the edited picture is stored as PNG.
  EXPECT_TRUE(stored.SrcPhoto.endsWith(".cr2"));
  EXPECT_TRUE(stored.ApparelIMG.endsWith(".png"));
}

TEST_F(ClientBaseTest, EffectsRoundTripInTheirStoredOrder) {
  effects.PhotoParams = {};
  effects.PhotoParams.Contrast = 70;
  effects.PhotoParams.SharpenMode = 2;
  effects.PhotoLightParams.Detailing = 33;
  effects.PhotoLevels.InputMinValues = {5, 6, 7, 8};
  effects.PhotoLevels.InputGammaValues = {1.5, 0.75, 1, 2.25};
  effects.BackgroundParams.NewColor = 0x102030;
  effects.BackgroundParams.Method = bmFull;
  finalEffects.SetDPI(300);
  finalEffects.SetHighlightMode(hmHeadSize);
  QString bg;
  // No background picture is set in this test, so no background file name comes back.
  ASSERT_TRUE(base.SaveEffects(folder + "E.efcts", effects, bg, finalEffects));
  EXPECT_TRUE(bg.isEmpty());

  TProjectFile file;
  file.SetFileName(folder + "E.efcts");
  // Opened with true to read what SaveEffects wrote; the gamma test below creates its file with
  // false.
  file.OpenFile(true);
  const TElementDocXML* lights =
      TProjectFile::FindTag(TProjectFile::FindTag(file.GetRoot(), u"Effects"), u"PhotoLightParams");
  ASSERT_TRUE(lights);
  QStringList names;
  for (const auto& e : lights->Elements()) names << e->Name();
  // The children of PhotoLightParams are compared in sequence, so their stored order is part of
  // the file format.
  EXPECT_EQ(names.join(','), QStringLiteral("Name,LightenDarkAreas,DimmingLightAreas,") + kLightsDetailingKey +
                                 QStringLiteral(",Saturation,Realism,DepthOfProcessing,ContrastEnhancement"));
  const TElementDocXML* levels =
      TProjectFile::FindTag(TProjectFile::FindTag(file.GetRoot(), u"Effects"), u"PhotoLevels");
  // The four channel values are joined with '*'; under the Russian locale set in SetUp the gamma
  // values carry a decimal comma.
  EXPECT_EQ(file.ReadString(levels, u"InputMinValues", {}), QStringLiteral("5*6*7*8"));
  EXPECT_EQ(file.ReadString(levels, u"InputGammaValues", {}), QStringLiteral("1,5*0,75*1*2,25"));
  file.CloseFile();

  TIdsnapEffects read;
  TIdsnapFinalEffects readFinal;
  base.LoadEffects(folder + "E.efcts", read, readFinal);
  EXPECT_EQ(read.PhotoParams, effects.PhotoParams);
  EXPECT_EQ(read.PhotoLightParams, effects.PhotoLightParams);
  EXPECT_EQ(read.PhotoLevels, effects.PhotoLevels);
  EXPECT_EQ(read.BackgroundParams.NewColor, 0x102030u);
  EXPECT_EQ(read.BackgroundParams.Method, bmFull);
  EXPECT_EQ(readFinal.DPI(), 300);
  EXPECT_EQ(readFinal.HighlightMode(), hmHeadSize);

  // A missing file keeps the defaults.
  TIdsnapEffects untouched;
  untouched.PhotoParams.Brightness = 12;
  // A missing file leaves the passed effects as they were and tells the user nothing.
  base.LoadEffects(folder + "none.efcts", untouched, readFinal);
  EXPECT_EQ(untouched.PhotoParams.Brightness, 12);
  EXPECT_TRUE(prompts.messages.empty());

  // A damaged file keeps the defaults too, and the user hears which file it was.
  QFile damaged(folder + "D.efcts");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("not an effects file");
  damaged.close();
  // A damaged file also leaves them unchanged, but it produces exactly one message naming the file
  // with native separators.
  base.LoadEffects(folder + "D.efcts", untouched, readFinal);
  EXPECT_EQ(untouched.PhotoParams.Brightness, 12);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(folder + "D.efcts")));
}

TEST_F(ClientBaseTest, GammaReadsWithEitherSeparatorAndBadPartsGiveZero) {
  TProjectFile file;
  file.SetFileName(folder + "G.efcts");
  // The file is built by hand to hold values the base itself would not write.
  file.OpenFile(false);
  file.SimploXML().CreateRoot("UserBase_Effects");
  TElementDocXML* levels = file.AddElementXML("PhotoLevels", file.AddElementXML("Effects", file.GetRoot()));
  // Parts may use a dot or a comma; the unreadable x becomes 0, giving 1.5, 0.5, 0 and 2.
  file.WriteString(levels, "InputGammaValues", "1.5*0,5*x*2");
  // A blank value keeps the default of 255 for each channel.
  file.WriteString(levels, "OutputMaxValues", "  ");
  file.FlushXML();
  file.CloseFile();
  TIdsnapEffects read;
  TIdsnapFinalEffects final;
  base.LoadEffects(folder + "G.efcts", read, final);
  EXPECT_EQ(read.PhotoLevels.InputGammaValues, (TGimpFloatValues{1.5, 0.5, 0, 2}));
  EXPECT_EQ(read.PhotoLevels.OutputMaxValues, (TGimpIntValues{255, 255, 255, 255}));
}

TEST_F(ClientBaseTest, SearchesByNameFormatAndDate) {
  // The first client has one passport photo at the fixed time; the second has two visa photos five
  // days later. The hits below therefore count photos, three in all.
  AddClient(base, QStringLiteral("Петрова Анна"));
  clock.Set(QDateTime(QDate(2024, 3, 20), QTime(9, 0)));
  format.Name = QStringLiteral("Виза США");
  AddClient(base, QStringLiteral("Анна Смирнова"), 2);
  // Collects the formats in the order they first appear, and the earliest and latest edit days,
  // each at midnight.
  base.FillStartEndDateBasic(true);
  EXPECT_EQ(base.Formats, QStringList({QStringLiteral("Паспорт РФ"), QStringLiteral("Виза США")}));
  EXPECT_EQ(base.FDef_StartDate, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
  EXPECT_EQ(base.FDef_EndDate, QDateTime(QDate(2024, 3, 20), QTime(0, 0)));
  base.Filter_Start_Date = base.FDef_StartDate;
  base.Filter_End_Date = base.FDef_EndDate;

  struct Case {
    const char* name;
    QString format;
    QDate start, end;  // null: the default
    int hits;
  } cases[] = {
      {"", kAnyFormat, {}, {}, 3},
      {"пЕТ", kAnyFormat, {}, {}, 1},
      {"анна", kAnyFormat, {}, {}, 3},
      {"смир", kAnyFormat, {}, {}, 2},  // inside the name
      {"", QStringLiteral("Виза США"), {}, {}, 2},
      {"", QStringLiteral("виза сша"), {}, {}, 0},  // formats compare exactly
      {"", kAnyFormat, QDate(2024, 3, 16), {}, 2},
      {"", kAnyFormat, {}, QDate(2024, 3, 15), 1},  // the end day is included
      {"", kAnyFormat, QDate(2024, 3, 16), QDate(2024, 3, 19), 0},
  };
  // Null dates fall back to the defaults, so each case narrows only by what it sets; the search
  // returns true exactly when it found something.
  for (const Case& c : cases) {
    base.Filter_Format = c.format;
    base.Filter_Start_Date = c.start.isNull() ? base.FDef_StartDate : QDateTime(c.start, QTime(0, 0));
    base.Filter_End_Date = c.end.isNull() ? base.FDef_EndDate : QDateTime(c.end, QTime(0, 0));
    TSearchUserIDxs hits;
    EXPECT_EQ(base.GetUsersByFiltersOne(QString::fromUtf8(c.name), hits), c.hits > 0) << c.name;
    EXPECT_EQ(int(hits.size()), c.hits) << c.name << " " << c.format.toStdString();
  }
  TSearchUserIDxs add;
  // The add search matches the start of the name, ignoring case, and gives one entry per client
  // with photo index -1.
  EXPECT_TRUE(base.GetUsersForAdd(QStringLiteral("пЕ"), add));
  EXPECT_EQ(add, (TSearchUserIDxs{{0, -1}}));
  add.clear();
  EXPECT_FALSE(base.GetUsersForAdd(QStringLiteral("смир"), add));  // only at the start
  add.clear();
  EXPECT_TRUE(base.GetUsersForAdd(QStringLiteral("АН"), add));
  EXPECT_EQ(add, (TSearchUserIDxs{{1, -1}}));  // newest first

  TSearchUserIDxs all;
  ASSERT_TRUE(base.GetUsersAllB(all));
  // Rows come newest first: row 0 is the second client's second photo, row 2 the first client's
  // only photo.
  const std::vector<ClientBaseRow> rows = base.FillAllData_FilterOutside(all);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].ClientIndex, 1);
  EXPECT_EQ(rows[0].PhotoIndex, 1);
  EXPECT_EQ(rows[2].UserFIO, QStringLiteral("Петрова Анна"));
  int c = -1, p = -1;
  // Only the file name counts, and the leading folder is ignored; row 1's preview belongs to the
  // second client's first photo.
  EXPECT_TRUE(base.FindUserPhotoBySmallPrewName("/x/" + rows[1].PreviewName, c, p));
  EXPECT_EQ(c, 1);
  EXPECT_EQ(p, 0);
}

TEST_F(ClientBaseTest, DeletingKeepsTheOpenSourceAndTakesEmptyClients) {
  // No background picture is enabled here, so each photo has four files.
  AddClient(base, QStringLiteral("Один"), 2);
  AddClient(base, QStringLiteral("Два"));
  const TClientPhotos first = base.Clients[0].ClientPhotos[0];
  // The callback names this source as the file open in the editor, so deleting its photo must
  // leave that file in place.
  base.SetOpenSourceFile([&] { return folder + first.SrcPhoto; });
  base.DeleteUserPhotoByID(0, 0);
  // Nothing goes before the index is committed.
  EXPECT_TRUE(QFileInfo::exists(folder + first.SmallPreview));
  ASSERT_TRUE(base.SaveUserDB(Index()));
  EXPECT_TRUE(QFileInfo::exists(folder + first.SrcPhoto));
  for (const QString& name : {first.ApparelIMG, first.EffectsFile, first.SmallPreview})
    EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString();
  // The first client now has one photo left; deleting it removes the client too, leaving the
  // second.
  base.DeleteUserPhotoByID(0, 0);  // the last photo takes its client
  ASSERT_TRUE(base.SaveUserDB(Index()));
  ASSERT_EQ(base.GetClientCount(), 1);
  EXPECT_EQ(base.Clients[0].UserFIO, QStringLiteral("Два"));
  base.DeleteUserPhotoByID(5, 0);  // outside: nothing
  EXPECT_EQ(base.GetClientCount(), 1);

  // With true the clients leave memory but their files stay, as the count below shows.
  base.DropBase(true);
  EXPECT_EQ(base.GetClientCount(), 0);
  EXPECT_EQ(Files().size(), 1 + 4 + 1);  // the kept source, the fast-dropped photo's four files, the index
  AddClient(base, QStringLiteral("Три"));
  // With no open source named, a full drop removes files, four of them here, and the reloaded
  // index holds no clients.
  base.SetOpenSourceFile({});
  const QStringList before = Files();
  base.DropBase(false);
  TClientBase again;
  again.LoadUserDB(Index());
  EXPECT_EQ(again.GetClientCount(), 0);
  EXPECT_EQ(Files().size(), before.size() - 4);
}

// An index written by hand naming files outside the folder.
void WriteIndexNaming(const QString& index, const QStringList& names) {
  // Each record gets only a ClientID, a name and one photo whose source and preview are both the
  // given name.
  TProjectFile file;
  file.SetFileName(index);
  file.OpenFile(false);
  file.SimploXML().CreateRoot("UserBase");
  for (int i = 0; i < names.size(); ++i) {
    TElementDocXML* user = file.AddElementXML(QStringLiteral("User_%1").arg(i), file.GetRoot());
    file.WriteString(user, "ClientID", QStringLiteral("ID%1").arg(i));
    file.WriteString(user, "UserFIO", QStringLiteral("Клиент %1").arg(i));
    TElementDocXML* photo = file.AddElementXML("TempPhoto_Num_0", file.AddElementXML("ClientPhotos", user));
    file.WriteString(photo, "SrcPhoto", names[i]);
    file.WriteString(photo, "SmallPreview", names[i]);
  }
  file.FlushXML();
  file.CloseFile();
}

TEST_F(ClientBaseTest, NamesLeavingTheFolderAreNeitherReadNorDeleted) {
  // One file sits beside the clients folder, reachable by "../". The other lies outside the app
  // folder and is named both by an absolute path and by a link inside the clients folder.
  const QString victim = TempPath(QStringLiteral("appdata/Data/victim.txt"));
  const QString absolute = TempPath(QStringLiteral("absolute.txt"));
  for (const QString& path : {victim, absolute}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
  }
  // QFile::link makes a symbolic link on Unix, so LINKED.jpg is a bare name inside the folder that
  // points outside it.
  ASSERT_TRUE(QFile::link(absolute, folder + "LINKED.jpg"));
  WriteIndexNaming(
      Index(), {QStringLiteral("good.png"), QStringLiteral("../victim.txt"), absolute, QStringLiteral("LINKED.jpg")});
  base.LoadUserDB(Index());
  // The two records naming paths outside the folder are dropped, and the load is marked damaged.
  EXPECT_TRUE(base.LoadDamaged());
  ASSERT_EQ(base.GetClientCount(), 2);  // the good one and the link (a bare name)
  // Resolving the link gives nothing because its target lies outside the folder, so no file is
  // read through it.
  EXPECT_TRUE(base.ClientFilePath(QStringLiteral("LINKED.jpg")).isEmpty());
  base.DeleteUserByID(1);
  base.DeleteUserByID(0);
  ASSERT_TRUE(base.SaveUserDB(Index()));
  // Deleting both clients, saving and a full drop must still leave both outside files in place.
  base.DropBase(false);
  EXPECT_TRUE(QFileInfo::exists(victim));
  EXPECT_TRUE(QFileInfo::exists(absolute));
}

TEST_F(ClientBaseTest, ADamagedRecordCostsOnlyItselfAndTheIndexIsCopiedAside) {
  AddClient(base, QStringLiteral("Первый"));
  AddClient(base, QStringLiteral("Второй"));
  AddClient(base, QStringLiteral("Третий"));
  // The middle record loses its ClientID.
  TProjectFile file;
  file.SetFileName(Index());
  file.OpenFile(true);
  // The root's second element is the middle client; its first child is removed.
  TElementDocXML* middle = file.GetRoot()->Element(1);
  middle->Delete(0);
  const QString text = file.SimploXML().AsString();
  file.CloseFile();
  TProjectFile out;
  out.SetFileName(Index());
  out.OpenFile(false);
  // The edited tree is written back through a fresh file so that the index on disk holds it.
  ASSERT_TRUE(out.SimploXML().LoadFromString(text));
  out.FlushXML();
  out.CloseFile();

  TClientBase loaded;
  loaded.LoadUserDB(Index());
  ASSERT_EQ(loaded.GetClientCount(), 2);
  EXPECT_EQ(loaded.Clients[0].UserFIO, QStringLiteral("Первый"));
  EXPECT_EQ(loaded.Clients[1].UserFIO, QStringLiteral("Третий"));
  // The neighbours survive; only the broken record is lost, and the load is marked damaged.
  EXPECT_TRUE(loaded.LoadDamaged());
  ASSERT_TRUE(loaded.SaveUserDB(Index()));
  // The first save after a damaged load copies the old index aside, named with the clock's date
  // and time.
  const QString copy = Index() + ".bad-20240315-103000";
  EXPECT_TRUE(QFileInfo(copy).isFile());
  EXPECT_EQ(loaded.DamagedCopy(), copy);
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgClientBaseDamaged.arg(QDir::toNativeSeparators(copy)));
  ASSERT_TRUE(loaded.SaveUserDB(Index()));
  EXPECT_EQ(prompts.messages.size(), 1u);  // told once

  // Garbage reads as an empty base and is kept aside as well.
  QFile garbage(Index());
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a base at all");
  garbage.close();
  // 1000 moves the clock by one second, so this copy gets a new suffix and does not replace the
  // earlier one.
  clock.Advance(1000);
  TClientBase fromGarbage;
  fromGarbage.LoadUserDB(Index());
  EXPECT_EQ(fromGarbage.GetClientCount(), 0);
  ASSERT_TRUE(fromGarbage.SaveUserDB(Index()));
  EXPECT_TRUE(QFileInfo(Index() + ".bad-20240315-103001").isFile());
}

TEST_F(ClientBaseTest, ABaseLargerThanOneDocumentTreeStillLoadsWhole) {
  // More items than the container's tree takes at once.
  const int clients = int(kMaxTagItems / 150);
  TProjectFile file;
  file.SetFileName(Index());
  file.OpenFile(false);
  file.SimploXML().CreateRoot("UserBase");
  TClients client;
  client.ClientPhotos.resize(1);
  client.ClientPhotos[0].SrcPhoto = QStringLiteral("A.jpg");
  // The ampersand and angle brackets in the names check escaping on the way out and back in.
  client.ClientPhotos[0].PhotoFormat.Name = QStringLiteral("Паспорт <РФ>");
  for (int i = 0; i < clients; ++i) {
    client.SetID(QStringLiteral("ID%1").arg(i));
    client.SetFIO(QStringLiteral("Клиент & %1").arg(i));
    client.SaveToXML(file, file.AddElementXML(QStringLiteral("User_%1").arg(i), file.GetRoot()));
  }
  file.FlushXML();
  file.CloseFile();
  base.LoadUserDB(Index());
  // No record is lost, so the load is not marked damaged.
  EXPECT_FALSE(base.LoadDamaged());
  ASSERT_EQ(base.GetClientCount(), clients);
  EXPECT_EQ(base.Clients.back().UserFIO, QStringLiteral("Клиент & %1").arg(clients - 1));
  EXPECT_EQ(base.Clients.back().ClientPhotos.at(0).PhotoFormat.Name, QStringLiteral("Паспорт <РФ>"));
}

TEST_F(ClientBaseTest, TwoBasesSavingInTurnKeepBothClients) {
  TClientBase other;
  // other reads the still-empty index before either base saves.
  other.LoadUserDB(Index());
  AddClient(base, QStringLiteral("Из первого"));
  AddClient(other, QStringLiteral("Из второго"));
  EXPECT_EQ(other.GetClientCount(), 2);  // the base in memory became the merge
  // base still holds only its own client with one photo, so this delete removes that client; the
  // save then merges in the other base's client from disk.
  base.DeleteUserPhotoByID(0, 0);
  ASSERT_TRUE(base.SaveUserDB(Index()));
  ASSERT_EQ(base.GetClientCount(), 1);
  EXPECT_EQ(base.Clients[0].UserFIO, QStringLiteral("Из второго"));
}

TEST_F(ClientBaseTest, ASaveFailingBeforeCommitLeavesTheOldFile) {
  AddClient(base, QStringLiteral("Старый"));
  QFile before(Index());
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray old = before.readAll();
  before.close();
  base.AddNewUser(QStringLiteral("Новый"));
  base.AddNewUserPhotos(Photo(), -1);
  {
    idsnap::test::ScopedSaveCommit commits;
    // The index's commit is refused, so the save fails without replacing the file.
    commits.refused << Index();
    EXPECT_FALSE(base.SaveUserDB(Index()));
  }
  QFile after(Index());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), old);
  // The change is kept for the next save.
  ASSERT_TRUE(base.SaveUserDB(Index()));
  TClientBase again;
  again.LoadUserDB(Index());
  EXPECT_EQ(again.GetClientCount(), 2);
  // An empty path and a path inside a missing folder both fail to save.
  EXPECT_FALSE(base.SaveUserDB(QString()));
  EXPECT_FALSE(base.SaveUserDB(TempPath("nowhere/Clients.data")));
}

TEST_F(ClientBaseTest, PuttingAPhotoBackRestoresItAsItWas) {
  FakeBaseHost host;
  effects.PhotoParams.Brightness = 64;
  effects.PhotoLightParams.Realism = 120;
  effects.BackgroundParams.Enabled = true;
  effects.BackgroundParams.NewColor = 0x00FF00;
  finalEffects.SetDPI(450);
  finalEffects.SetHighlightMode(hmTopBorder);
  // The edited picture differs from the source copy.
  srcBitmap = Bitmap32(Gradient(300, 400).mirrored(true, false));
  AddClient(base, QStringLiteral("Клиент"));

  EXPECT_EQ(base.GetBaseUser(host, 0, 0), BaseLoadResult::Done);
  // The restored source is the mirrored edited picture, not the copy of the source file.
  EXPECT_EQ(host.project.SrcBitmap().Pixel(0, 0), srcBitmap.Pixel(0, 0));
  EXPECT_EQ(host.project.SrcBitmap().Pixel(299, 399), srcBitmap.Pixel(299, 399));
  EXPECT_EQ(host.project.Croper().CropInfo(), Photo().CropInfo);
  EXPECT_EQ(host.rotate, 1.25);
  // The first StopCrop comes from the host's own open road, before the base restarts the markup.
  EXPECT_EQ(host.markup.calls, QStringList({"StopCrop", "StartCrop", "SetFoundCrop", "StopCrop"}));
  // Marks are handed to the markup in preview coordinates: positions on the 300-pixel-wide source
  // are scaled by the preview's width over 300.
  const float sx = float(host.project.PreviewSrcBitmap().Width()) / 300.0f;
  EXPECT_NEAR(host.markup.marks.LeftEye.X, 100 * sx, 1);
  EXPECT_EQ(host.page, 2);
  EXPECT_EQ(host.project.Effects().PhotoParams.Brightness, 64);
  EXPECT_EQ(host.project.Effects().PhotoLightParams.Realism, 120);
  EXPECT_TRUE(host.project.Effects().BackgroundParams.Enabled);
  EXPECT_EQ(host.project.Effects().BackgroundParams.NewColor, 0x00FF00u);
  EXPECT_EQ(host.project.FinalEffects().DPI(), 450);
  EXPECT_EQ(host.project.FinalEffects().HighlightMode(), hmTopBorder);
  // The format's Id is not in the catalogue: the stored format stands.
  EXPECT_EQ(host.format.Name, QStringLiteral("Паспорт РФ"));
  // Putting a photo back leaves the project unmodified, and every window lock is undone.
  EXPECT_FALSE(host.modified);
  EXPECT_EQ(host.locks, 0);

  // The catalogue's format wins when it has the Id.
  auto known = std::make_unique<TFormatInfo>();
  known->Name = QStringLiteral("Паспорт РФ (каталог)");
  // The catalogue takes ownership of the format; the returned pointer sets its Id to the stored
  // one.
  host.formats.AddFormat(std::move(known))->Id = 7;
  EXPECT_EQ(base.GetBaseUser(host, 0, 0), BaseLoadResult::Done);
  EXPECT_EQ(host.format.Name, QStringLiteral("Паспорт РФ (каталог)"));

  // Without the edited picture the copy stands; without the copy: -1.
  const TClientPhotos& p = base.Clients[0].ClientPhotos[0];
  // Without the edited picture the base falls back to the source copy, the unmirrored gradient.
  ASSERT_TRUE(QFile::remove(folder + p.ApparelIMG));
  EXPECT_EQ(base.GetBaseUser(host, 0, 0), BaseLoadResult::Done);
  EXPECT_EQ(host.project.SrcBitmap().Pixel(0, 0), Bitmap32(Gradient(300, 400)).Pixel(0, 0));
  ASSERT_TRUE(QFile::remove(folder + p.SrcPhoto));
  EXPECT_EQ(base.GetBaseUser(host, 0, 0), BaseLoadResult::Failed);
}

// A stored photo the open road did not open (cancelled at the save
// question, or unreadable: the road told the user) gets nothing of the
// stored photo applied, and the open photo keeps its modified state.
TEST_F(ClientBaseTest, NothingIsAppliedWhenTheStoredPhotoDidNotOpen) {
  effects.PhotoParams.Brightness = 64;
  AddClient(base, QStringLiteral("Клиент"));
  for (BaseLoadResult answer : {BaseLoadResult::Cancelled, BaseLoadResult::Failed}) {
    SCOPED_TRACE(int(answer));
    // Each answer gets a fresh host with a photo open, marked modified, on page 1, so anything the
    // base applied would show.
    FakeBaseHost host;
    host.project.SetSrcFile(source);
    host.modified = true;
    host.page = 1;
    host.openAnswer = answer;
    // The open road's answer comes back unchanged, after exactly one open of the stored source.
    EXPECT_EQ(base.GetBaseUser(host, 0, 0), answer);
    EXPECT_EQ(host.opened, QStringList{folder + base.Clients[0].ClientPhotos[0].SrcPhoto});
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(host.page, 1);
    EXPECT_TRUE(host.format.Name.isEmpty()) << "the stored format was applied";
    // The project keeps the neutral brightness, not the stored 64.
    EXPECT_EQ(host.project.Effects().PhotoParams.Brightness, TPhotoParams::kNeutral);
    EXPECT_TRUE(host.markup.calls.isEmpty());
    EXPECT_EQ(host.locks, 0);
  }
}

}  // namespace
}  // namespace idsnap::print::test
