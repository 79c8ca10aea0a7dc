// The shooting flow on the simulated EOS camera: release mode, the camera's
// announcements counted, downloads one per tick into stamped names.
#include "remote/release_session.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <optional>

#include "fakes.h"
#include "peak_memory.h"
#include "picture_bytes.h"
#include "remote/held_shot.h"
#include "remote/sdk/sim/sim_picture.h"
#include "remote/shutterlink.h"
#include "short_writes.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using RE = RemoteEventCallbackType;

const char kCamera[] = R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1, "owner": "Studio",
    "battery": 80, "pictureSize": [640, 400], "frameSize": [960, 640], "frameIntervalMs": 0}]})";

class ReleaseSessionTest : public test::SimBackendTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
    ASSERT_EQ(control_->Reset(kCamera), 0u);
    control_->SetThreaded(false);
    TShutterlink::ResetForTests();
    link_ = std::make_unique<TShutterlink>();
    link_->OnRemoteEvent = [this](RE e, const AdditionNotifyRemoteEventType& d) {
      if (feed_) session_->ShutterlinkRemoteEvent(e, d);
    };
    ReleaseSessionHooks hooks;
    hooks.Log = [this](const QString& text) { log_ << text; };
    hooks.Status = [this](const QString& text) { status_ << text; };
    hooks.ThumbnailReceived = [this](const QString& path) { log_ << QStringLiteral("shown ") + path; };
    hooks.StartTakePictureTimer = [this] { ++timerStarts_; };
    session_ = std::make_unique<ReleaseSession>(*link_, hooks);
    session_->photoFolder_ = TempPath(QStringLiteral("photos"));
    session_->thumbnailPath_ = TempPath(QStringLiteral("tmp/thumbnail.jpg"));
    link_->OpenCameraEnumeration();
    link_->Connect(CamModType::CamModEOS, 0);
  }
  void TearDown() override {
    session_.reset();
    link_.reset();
    TShutterlink::ResetForTests();
    StopBackend();
    TempDirTest::TearDown();
  }
  void PumpAll() {
    while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  }
  QStringList LinesStarting(const QString& prefix) const { return log_.filter(QRegularExpression("^" + prefix)); }

  // After a fault: the session closed and the camera connected afresh, as
  // the window does it, and release mode entered again.
  void Reconnect() {
    link_->Disconnect();
    link_->CloseCameraEnumeration();
    link_->OpenCameraEnumeration();
    link_->Connect(CamModType::CamModEOS, 0);
    session_->StartReleasePic(false, QString());
  }
  // One shot taken and downloaded; returns the photo's path.
  QString ShootAndFetch() {
    session_->PreparePhotoFolder();
    session_->TakePicture();
    PumpAll();
    session_->TimerReceivePicturesTimer();
    return session_->TakePicFiles.isEmpty() ? QString() : session_->TakePicFiles.last();
  }
  // The picture the camera made as its file number n (its settings drawn in).
  QByteArray ShotBytes(int n) {
    const auto hex = [&](uint32_t id) {
      return QStringLiteral("0x") + QString::number(control_->GetProperty(0, id), 16).toUpper();
    };
    return sim::ShotPicture(
        {}, 640, 400, n,
        QStringLiteral("TV %1 AV %2 ISO %3").arg(hex(eds::kPropTv), hex(eds::kPropAv), hex(eds::kPropISO)));
  }
  static QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList PhotoFiles() const { return QDir(session_->photoFolder_).entryList(QDir::Files | QDir::Hidden); }

  idsnap::test::ScopedClock clock_{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))};
  std::unique_ptr<TShutterlink> link_;
  std::unique_ptr<ReleaseSession> session_;
  bool feed_ = true;
  QStringList log_, status_;
  int timerStarts_ = 0;
};

TEST_F(ReleaseSessionTest, AnEosShotFetchesOnlyThePictureUnderItsStamp) {
  session_->StartReleasePic(false, TempPath(QStringLiteral("tmp")));
  EXPECT_TRUE(session_->mReleaseProcessActive);
  EXPECT_EQ(status_, (QStringList{QStringLiteral("Подготовка к запуску камеры"), QStringLiteral("Камера подключена")}));
  EXPECT_EQ(LinesStarting(QStringLiteral("Remote capabaility ")).size(), 5);
  EXPECT_TRUE(log_.contains(QStringLiteral("Remote capabaility DoSupportViewfinder = -1")))
      << log_.join('\n').toStdString();

  session_->PreparePhotoFolder();
  session_->TakePicture();
  PumpAll();
  EXPECT_EQ(session_->mPicturesToReceive, 1);
  EXPECT_EQ(session_->mThumbnailsToReceive, 0);
  session_->TimerReceivePicturesTimer();
  const QString photo = TempPath(QStringLiteral("photos")) + QStringLiteral("/261214090507.jpg");
  EXPECT_EQ(session_->TakePicFiles, QStringList{photo});
  EXPECT_EQ(QImage(photo).size(), QSize(640, 400));
  EXPECT_TRUE(LinesStarting(QStringLiteral("Remote: Thumbnail")).isEmpty());
  // Nothing more announced: the next tick does nothing.
  session_->TimerReceivePicturesTimer();
  EXPECT_EQ(session_->TakePicFiles.size(), 1);
}

// A RAW shot keeps the camera's extension instead of ".jpg".
TEST_F(ReleaseSessionTest, ARawShotKeepsTheCamerasExtension) {
  ASSERT_EQ(control_->SetProperty(0, eds::kPropImageQuality, 0x0020FF0F), 0u);  // RAW only
  session_->StartReleasePic(false, QString());
  session_->PreparePhotoFolder();
  session_->TakePicture();
  PumpAll();
  session_->TimerReceivePicturesTimer();
  const QString photo = TempPath(QStringLiteral("photos")) + QStringLiteral("/261214090507.CR2");
  EXPECT_EQ(session_->TakePicFiles, QStringList{photo});
  EXPECT_TRUE(QFile::exists(photo));
  EXPECT_FALSE(QFile::exists(TempPath(QStringLiteral("photos")) + QStringLiteral("/261214090507.jpg")));
}

TEST_F(ReleaseSessionTest, ReleaseCompleteOfTwoGivesTwoTicksEachThumbnailThenPicture) {
  session_->StartReleasePic(false, QString());
  session_->PreparePhotoFolder();
  feed_ = false;  // the two shots are announced below as one release of two
  link_->RemoteTakePicture();
  link_->RemoteTakePicture();
  PumpAll();
  AdditionNotifyRemoteEventType two;
  two.NumOfEvents = 2;
  session_->ShutterlinkRemoteEvent(RE::RemoteEventCallbackReleaseComplete, two);
  log_.clear();
  session_->TimerReceivePicturesTimer();
  EXPECT_EQ(session_->TakePicFiles.size(), 1) << "one picture per tick";
  session_->TimerReceivePicturesTimer();
  const QString folder = TempPath(QStringLiteral("photos"));
  EXPECT_EQ(session_->TakePicFiles, (QStringList{folder + QStringLiteral("/261214090507.jpg"),
                                                 folder + QStringLiteral("/261214090507_1.jpg")}));
  QStringList order;
  for (const QString& line : log_)
    if (line.startsWith(QStringLiteral("Remote: Thumbnail receive request")) ||
        line.startsWith(QStringLiteral("Remote: Picture receive request")))
      order << line.section(' ', 1, 1);
  EXPECT_EQ(order, (QStringList{"Thumbnail", "Picture", "Thumbnail", "Picture"}));
  EXPECT_EQ(LinesStarting(QStringLiteral("shown ")).size(), 2);

  // The counters do not outlive the session.
  session_->ShutterlinkRemoteEvent(RE::RemoteEventCallbackReleaseComplete, two);
  session_->StopReleasePic();
  EXPECT_EQ(session_->mThumbnailsToReceive, 0);
  EXPECT_EQ(session_->mPicturesToReceive, 0);
  EXPECT_FALSE(session_->mReleaseProcessActive);
  EXPECT_EQ(status_.last(), QStringLiteral("Камера отключена"));
}

TEST_F(ReleaseSessionTest, CameraReleaseAndFailuresFollowTheirRoads) {
  session_->StartReleasePic(false, QString());
  session_->ShutterlinkRemoteEvent(RE::RemoteEventCallbackCamReleaseOn, {});
  EXPECT_EQ(timerStarts_, 1);

  // A download with nothing on the camera ends release mode and raises.
  AdditionNotifyRemoteEventType one;
  one.TypeOfPicture = TypeOfPictureType::TypeOfPicturePicture;
  session_->ShutterlinkRemoteEvent(RE::RemoteEventCallbackReleaseImageReady, one);
  session_->PreparePhotoFolder();
  EXPECT_THROW(session_->TimerReceivePicturesTimer(), idsnap::Exception);
  EXPECT_FALSE(session_->mReleaseProcessActive);
  EXPECT_EQ(status_.last(), QStringLiteral("Камера отключена"));
  EXPECT_EQ(LinesStarting(QStringLiteral("Exception=")).size(), 1);

  // A photo folder that cannot be made.
  QFile blocker(TempPath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  session_->photoFolder_ = TempPath(QStringLiteral("file/photos"));
  try {
    session_->PreparePhotoFolder();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Папки для снимков «") + session_->photoFolder_ +
                                       QStringLiteral("» нет, и создать её не удалось.")))
        << e.Message().toStdString();
  }
}

// Every failed step of a download drops its picture, leaves no file, and
// after reconnecting the next shot saves that shot, not the failed one.
TEST_F(ReleaseSessionTest, AFailedDownloadDropsItsPictureAndTheNextShotIsRight) {
  const struct {
    const char* what;
    const char* function;
    uint32_t code;
    bool thumbnail;  // a thumbnail is counted, so its step comes first
    const char* message;
  } cases[] = {
      {"no memory for the transfer", "EdsCreateMemoryStream", 0x03, false,
       "EdsCreateMemoryStream errorcode 0x00000003, Memory allocation failed"},
      {"disk full", "EdsDownload", 0x28, false, "EdsDownload errorcode 0x00000028, File write error"},
      {"cable pulled", "EdsDownload", 0xC1, false, "EdsDownload errorcode 0x000000C1, Communication disconnected"},
      {"thumbnail not written", "EdsDownloadThumbnail", 0x28, true,
       "EdsDownloadThumbnail errorcode 0x00000028, File write error"},
  };
  session_->StartReleasePic(false, QString());
  int shot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList before = PhotoFiles();
    control_->FailCall(c.function, 1, c.code);
    session_->PreparePhotoFolder();
    session_->TakePicture();
    ++shot;
    PumpAll();
    if (c.thumbnail) session_->mThumbnailsToReceive = 1;
    EXPECT_EQ(test::ExceptionMessage([&] { session_->TimerReceivePicturesTimer(); }), QLatin1String(c.message));
    EXPECT_FALSE(session_->mReleaseProcessActive);
    EXPECT_EQ(link_->EDSDK().PendingDownloads(0), 0);
    EXPECT_EQ(PhotoFiles(), before) << "no partial or empty file";
    EXPECT_FALSE(QFileInfo::exists(session_->thumbnailPath_));

    if (c.code == 0xC1) {
      // Gone until the cable is back.
      EXPECT_EQ(test::ExceptionMessage([&] { Reconnect(); }),
                QStringLiteral("There seems to be no connected EOS cameras connected. Have you called the "
                               "EnumerateCameras function before calling Connect?"));
      control_->Reconnect(0);
    }
    Reconnect();
    const QString photo = ShootAndFetch();
    ++shot;
    EXPECT_EQ(link_->LastPictureItemName(), QStringLiteral("IMG_%1.JPG").arg(shot, 4, 10, QLatin1Char('0')));
    EXPECT_TRUE(Bytes(photo) == ShotBytes(shot)) << photo.toStdString();
  }
}

// Disconnecting while a picture waits: the next session's first shot is its own.
TEST_F(ReleaseSessionTest, ADisconnectWithAPictureWaitingKeepsItOutOfTheNextSession) {
  session_->StartReleasePic(false, QString());
  session_->PreparePhotoFolder();
  session_->TakePicture();
  PumpAll();
  ASSERT_EQ(session_->mPicturesToReceive, 1);
  session_->StopReleasePic();
  Reconnect();
  const QString photo = ShootAndFetch();
  EXPECT_EQ(link_->LastPictureItemName(), QStringLiteral("IMG_0002.JPG"));
  EXPECT_TRUE(Bytes(photo) == ShotBytes(2));
  EXPECT_EQ(link_->EDSDK().PendingDownloads(0), 0);
  EXPECT_EQ(PhotoFiles().size(), 1);
}

// A photo folder that cannot take a shot is found before the camera
// shoots, so no picture is taken that cannot be saved, and the user reads
// the cause: a disk with no byte free, a read-only disk, a folder missing.
TEST_F(ReleaseSessionTest, APhotoFolderThatCannotTakeAShotStopsItBeforeTheCameraWithTheCause) {
  const QString folder = session_->photoFolder_;
  idsnap::test::SmallTmpfs disk(folder, 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  QFile blocker(TempPath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString missing = TempPath(QStringLiteral("file/photos"));
  session_->StartReleasePic(false, QString());
  const struct {
    std::optional<idsnap::test::DiskRefusal> how;  // none: the folder is missing
    QString told;
  } cases[] = {
      {idsnap::test::DiskRefusal::Full, QStringLiteral("На диске с папкой снимков «") + folder +
                                            QStringLiteral("» свободно 0 КБ, а снимок займёт около 12,0 МБ. "
                                                           "Освободите место на диске или выберите другую папку для "
                                                           "снимков, затем сделайте снимок.")},
      {idsnap::test::DiskRefusal::ReadOnly,
       QStringLiteral("В папку для снимков «") + folder +
           QStringLiteral("» нельзя записывать: нет прав на запись в папку, или диск доступен только для чтения. "
                          "Сделайте папку доступной для записи или выберите другую папку для снимков, затем "
                          "сделайте снимок.")},
      {std::nullopt, QStringLiteral("Папки для снимков «") + missing +
                         QStringLiteral("» нет, и создать её не удалось. Проверьте, подключён ли диск и верно ли "
                                        "указан путь, или выберите другую папку для снимков, затем сделайте "
                                        "снимок.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how ? idsnap::test::Describe(*c.how) : std::string("a missing folder"));
    session_->photoFolder_ = c.how ? folder : missing;
    std::optional<idsnap::test::RefusingDisk> refusing;
    if (c.how) {
      refusing.emplace(disk, folder, *c.how);
      ASSERT_TRUE(refusing->ok());
    }
    const qsizetype mark = control_->Log().size();
    try {
      session_->PreparePhotoFolder();
      ADD_FAILURE() << "no refusal";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message().toStdString(), c.told.toStdString());
    }
    EXPECT_TRUE(control_->Log().mid(mark).filter(QStringLiteral("EdsSendCommand")).isEmpty());
  }

  session_->photoFolder_ = TempPath(QStringLiteral("writable"));
  const QString photo = ShootAndFetch();
  EXPECT_TRUE(Bytes(photo) == ShotBytes(1));
}

// A disk that refuses a shot loses none: the shot is held, the user reads
// why in Russian, the session goes on, later shots wait behind it, and once
// the disk takes files again every held shot is saved in order, once,
// before the next one.
TEST_F(ReleaseSessionTest, ADiskThatRefusesAShotLosesNoneAndSavesThemInOrderLater) {
  const QString folder = session_->photoFolder_;
  idsnap::test::SmallTmpfs disk(folder, 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  session_->StartReleasePic(false, QString());
  int shot = 0;
  for (const auto& [how, failure] : idsnap::test::kDiskRefusals) {
    SCOPED_TRACE(idsnap::test::Describe(how));
    const int first = shot + 1;
    {
      idsnap::test::RefusingDisk refusing(disk, folder, how);
      ASSERT_TRUE(refusing.ok());
      const QStringList before = PhotoFiles();
      // Pressed at the body: nothing is checked before it.
      session_->TakePicture();
      ++shot;
      PumpAll();
      const QString told = test::ExceptionMessage([&] { session_->TimerReceivePicturesTimer(); });
      EXPECT_TRUE(told.startsWith(how == idsnap::test::DiskRefusal::Full
                                      ? QStringLiteral("Снимок не записан: на диске с папкой снимков «") + folder +
                                            QStringLiteral("» нет свободного места.")
                                      : QStringLiteral("Снимок не записан: диск с папкой снимков «") + folder +
                                            QStringLiteral("» доступен только для чтения.")))
          << told.toStdString();
      EXPECT_TRUE(told.contains(QStringLiteral("Снимок не потерян"))) << told.toStdString();
      EXPECT_TRUE(session_->mReleaseProcessActive);
      EXPECT_EQ(session_->HeldShotCount(), 1);
      // The next one waits behind it, untold again.
      session_->TakePicture();
      ++shot;
      PumpAll();
      EXPECT_EQ(test::ExceptionMessage([&] { session_->TimerReceivePicturesTimer(); }), QStringLiteral("no exception"));
      EXPECT_EQ(session_->HeldShotCount(), 2);
      EXPECT_EQ(PhotoFiles(), before);
      EXPECT_EQ(link_->EDSDK().PendingDownloads(0), 0);
    }
    // Room again: the next shot saves the held ones first.
    session_->TakePicFiles.clear();
    session_->TakePicture();
    ++shot;
    PumpAll();
    session_->TimerReceivePicturesTimer();
    EXPECT_EQ(session_->HeldShotCount(), 0);
    ASSERT_EQ(session_->TakePicFiles.size(), 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(Bytes(session_->TakePicFiles[i]) == ShotBytes(first + i)) << session_->TakePicFiles[i].toStdString();
  }
  EXPECT_EQ(PhotoFiles().size(), 6);
}

// A write cut short (a quota, the file-size limit) holds the shot as a full
// disk does: no part of it under its name, and saved whole once writes go
// through again.
TEST_F(ReleaseSessionTest, AShortWriteHoldsTheShotAndLeavesNoPartOfIt) {
  session_->StartReleasePic(false, QString());
  const QStringList before = PhotoFiles();
  QString told;
  {
    idsnap::test::FileSizeLimit limit(rlim_t(ShotBytes(1).size() / 2));
    ASSERT_TRUE(limit.ok());
    session_->TakePicture();
    PumpAll();
    told = test::ExceptionMessage([&] { session_->TimerReceivePicturesTimer(); });
  }
  EXPECT_TRUE(told.contains(QStringLiteral("Снимок не потерян"))) << told.toStdString();
  EXPECT_TRUE(session_->mReleaseProcessActive);
  EXPECT_EQ(session_->HeldShotCount(), 1);
  EXPECT_EQ(PhotoFiles(), before) << "no partial file";
  session_->TakePicFiles.clear();
  ASSERT_TRUE(session_->SaveHeldShots(session_->photoFolder_));
  ASSERT_EQ(session_->TakePicFiles.size(), 1);
  EXPECT_TRUE(Bytes(session_->TakePicFiles[0]) == ShotBytes(1));
}

// A program started with the file-size signal at its default, as a shell
// starts it: the short write above, run in a process of its own started
// so, holds the shot; the signal does not end the process. Its start-up is
// the programs' own (the test main calls what each main calls).
TEST(FileSizeLimitTest, AShotPastTheLimitIsHeldInAProgramStartedWithTheSignalAtItsDefault) {
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  child.setArguments({QStringLiteral("--gtest_filter=ReleaseSessionTest.AShortWriteHoldsTheShotAndLeavesNoPartOfIt")});
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_DFL); });
  child.start();
  ASSERT_TRUE(child.waitForFinished(-1));
  const std::string output = child.readAll().toStdString();
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "ended by a signal\n" << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// Before a shot the disk must have the room of one as large as the last
// shots, not just a byte; the shot is not taken.
TEST_F(ReleaseSessionTest, TheCheckBeforeAShotAsksForTheRoomOfTheLastShots) {
  const QString folder = session_->photoFolder_;
  idsnap::test::SmallTmpfs disk(folder, 1024);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  session_->StartReleasePic(false, QString());
  // Before any shot a large studio JPEG is expected, more than this disk holds.
  EXPECT_TRUE(test::ExceptionMessage([&] {
                session_->PreparePhotoFolder();
              }).startsWith(QStringLiteral("На диске с папкой снимков «") + folder + QStringLiteral("» свободно ")));
  session_->TakePicture();
  PumpAll();
  session_->TimerReceivePicturesTimer();
  ASSERT_EQ(session_->TakePicFiles.size(), 1);
  const qint64 shotBytes = QFileInfo(session_->TakePicFiles[0]).size();
  EXPECT_EQ(session_->ExpectedShotBytes(), shotBytes);
  ASSERT_NO_THROW(session_->PreparePhotoFolder());

  idsnap::test::FillLeaving(folder, shotBytes / 2);
  const qsizetype mark = control_->Log().size();
  const QString told = test::ExceptionMessage([&] { session_->PreparePhotoFolder(); });
  EXPECT_TRUE(told.startsWith(QStringLiteral("На диске с папкой снимков «") + folder + QStringLiteral("» свободно ")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral(" КБ, а снимок займёт около %1 КБ.").arg(shotBytes / 1024)))
      << told.toStdString();
  EXPECT_TRUE(control_->Log().mid(mark).filter(QStringLiteral("EdsSendCommand")).isEmpty());
}

// What a shot's bytes tell of their wholeness: a JPEG is whole when its
// markers lead through its scans to its end marker, whatever follows it; a
// CR2 is cut when a picture strip runs past the end.
TEST(ShotLooksWholeTest, JpegMarkersAndTiffStrips) {
  const QByteArray jpeg = sim::ShotPicture({}, 64, 48, 1, QStringLiteral("x"));
  ASSERT_TRUE(jpeg.startsWith(QByteArray("\xFF\xD8", 2)));
  // The shot with an Exif block holding a thumbnail, whose end marker is
  // the last in the bytes once the shot is cut right after the block.
  const QByteArray thumbnail = sim::ShotPicture({}, 16, 12, 2, QStringLiteral("t"));
  const QByteArray withThumbnail = idsnap::test::JpegWithExif(jpeg, 1, thumbnail);
  const qsizetype app1 = withThumbnail.indexOf(QByteArray("\xFF\xE1", 2));
  ASSERT_EQ(app1, 2);
  const qsizetype afterApp1 = app1 + 2 + ((uchar(withThumbnail[app1 + 2]) << 8) | uchar(withThumbnail[app1 + 3]));
  ASSERT_TRUE(withThumbnail.left(afterApp1).endsWith(QByteArray("\xFF\xD9", 2))) << "the thumbnail ends the block";
  // A progressive JPEG: many scans, tables between them.
  const QByteArray progressive =
      idsnap::picture_bytes::Encode(idsnap::picture_bytes::Quadrants(64, 48), "jpeg", 80, true);
  const qsizetype secondScan =
      progressive.indexOf(QByteArray("\xFF\xDA", 2), progressive.indexOf(QByteArray("\xFF\xDA", 2)) + 2);
  ASSERT_GT(secondScan, 0);
  // A little-endian TIFF: one directory naming one strip of 6 bytes at 38.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  const auto put16 = [&](quint16 v) { tiff.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
  const auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
  put16(2);
  put16(0x111), put16(4), put32(1), put32(38);
  put16(0x117), put16(4), put32(1), put32(6);
  put32(0);
  tiff += QByteArray("strip!", 6);
  QByteArray looped = tiff;
  looped[34] = 8;  // the directory names itself as the next one
  const struct {
    const char* what;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"whole JPEG", jpeg, true},
      {"JPEG padded after its end", jpeg + QByteArray(16, '\0'), true},
      {"JPEG with a body's data after its end", jpeg + QByteArray("\x01\x02BODY DATA\xFF\xD8\x7F", 14), true},
      {"JPEG with a thumbnail and data after its end", withThumbnail + QByteArray(300, '\x5A'), true},
      {"JPEG cut in its scan", jpeg.left(jpeg.size() - 100), false},
      {"JPEG cut right after the thumbnail's end marker", withThumbnail.left(afterApp1), false},
      {"JPEG cut inside its first segment", withThumbnail.left(app1 + 40), false},
      {"whole progressive JPEG", progressive, true},
      {"progressive JPEG cut between its scans", progressive.left(secondScan), false},
      {"whole TIFF", tiff, true},
      {"TIFF whose strip is cut", tiff.left(tiff.size() - 1), false},
      {"TIFF whose directory is cut", tiff.left(20), false},
      {"TIFF whose directories loop", looped, false},
      {"bytes of no known kind", QByteArray("raw of the body"), true},
  };
  for (const auto& c : cases) EXPECT_EQ(ShotLooksWhole(c.bytes), c.whole) << c.what;
}

// A crafted TIFF of about 300 KB whose one directory repeats the strip tag
// twenty thousand times, each naming sixteen thousand strips: the check
// stays within a small memory bound (a child under an address-space limit
// of 256 MB above what it holds finishes), however many values it names.
TEST(ShotLooksWholeTest, ACraftedTiffIsJudgedWithinASmallMemoryBound) {
  constexpr quint32 kEntries = 20000, kStrips = 16384;
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  const auto put16 = [&](quint16 v) { tiff.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8)); };
  const auto put32 = [&](quint32 v) { put16(v & 0xFFFF), put16(v >> 16); };
  const quint32 values = 8 + 2 + 12 * kEntries + 4;  // the values follow the directory
  put16(kEntries);
  for (quint32 i = 0; i + 1 < kEntries; ++i) put16(0x111), put16(4), put32(kStrips), put32(values);
  put16(0x117), put16(4), put32(kStrips), put32(values);
  put32(0);
  tiff += QByteArray(4 * kStrips, '\0');
  ASSERT_LT(tiff.size(), 400 * 1024);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = rlim_t(idsnap::test::StatusKb("VmSize:")) * 1024 + (256u << 20);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    ::_exit(ShotLooksWhole(tiff) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the check died (signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "every strip (all empty, at 0) lies within the bytes";
}

}  // namespace
}  // namespace remote
