// The shooting flow on the simulated EOS camera: release mode, the camera's
// announcements counted, downloads one per tick into stamped names.
#include "remote/release_session.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "fakes.h"
#include "remote/shutterlink.h"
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
    session_->photoFolder = TempPath(QStringLiteral("photos"));
    session_->thumbnailPath = TempPath(QStringLiteral("tmp/thumbnail.jpg"));
    link_->OpenCameraEnumeration();
    link_->Connect(CamModType::CamModEOS, 0);
  }
  void TearDown() override {
    session_.reset();
    link_.reset();
    TShutterlink::ResetForTests();
    ClearEDCameraList();
    StopBackend();
    TempDirTest::TearDown();
  }
  void PumpAll() {
    while (link_->NotifyQueueCount() > 0) link_->ProcessNotifyQueue();
  }
  QStringList LinesStarting(const QString& prefix) const { return log_.filter(QRegularExpression("^" + prefix)); }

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
  session_->photoFolder = TempPath(QStringLiteral("file/photos"));
  try {
    session_->PreparePhotoFolder();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Неверно указана папка для сохранения, возможно она недоступна для записи или "
                             "была удалена, перемещена."));
  }
}

}  // namespace
}  // namespace remote
