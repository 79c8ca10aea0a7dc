// The EOS wrapper on the simulated camera: what it asks the SDK (the call
// log), what it waits (the recording sleeper) and what it makes of the answers.
#include "remote/eds_camera.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <numeric>

#include "remote/code_tables.h"
#include "remote/held_shot.h"
#include "remote/live_view_frame.h"
#include "remote/sdk/sim/sim_picture.h"
#include "remote/supported_param_cache.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;
using namespace remote::eds;

// The facade's object handler, reduced to what the wrapper needs: announced
// pictures and card files go to its download lists.
TEDSDK* gWrapper = nullptr;

// Does nothing while gWrapper is null, which is before Connect sets it and after TearDown clears
// it, and returns 0 in every case. A transfer request goes to the picture list. A newly created
// card item goes to the movie list when its name ends in ".MOV" (a case-sensitive test) and to the
// card-picture list otherwise.
EdsError ObjectHandler(EdsObjectEvent event, EdsBaseRef item, void*) {
  if (!gWrapper) return 0;
  if (event == kObjectEventDirItemRequestTransfer) {
    gWrapper->AddPictureToDownload(item);
  } else if (event == kObjectEventDirItemCreated) {
    EdsDirectoryItemInfo info{};
    // The lookup's error is ignored. Because info starts zeroed, a failed lookup leaves the name
    // empty, and the item is then treated as a card picture.
    REMOTE_EDS(EdsGetDirectoryItemInfo)(item, &info);
    if (QByteArray(info.szFileName).endsWith(".MOV"))
      gWrapper->AddMovieToDownload(item);
    else
      gWrapper->AddCFPictureToDownload(item);
  }
  return 0;
}

// If the file cannot be opened, an empty array is returned instead of throwing.
QByteArray ShippedScenario() {
  QFile f(QStringLiteral(IDSNAP_SOURCE_DIR "/data/remote/eos-5d.json"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture on the simulated EOS backend. Most tests call Connect themselves with a scenario of
// their own.
class EdsCameraTest : public test::SimBackendTest {
 protected:
  // Only the object handler is installed; the other three handler slots stay null.
  void SetUp() override {
    TempDirTest::SetUp();
    StartBackend(sdk::SdkKind::EDS);
    control_->SetThreaded(false);
    InstallEdsEventHandlers({ObjectHandler, nullptr, nullptr, nullptr});
  }
  // The wrapper is destroyed first, while the backend still runs, so any SDK calls it makes while
  // being destroyed still reach the simulator. gWrapper is cleared straight after, so the handler
  // cannot reach a destroyed object, and the backend is stopped last.
  void TearDown() override {
    wrapper_.reset();
    gWrapper = nullptr;
    ClearEDCameraList();
    InstallEdsEventHandlers({});
    StopBackend();
    TempDirTest::TearDown();
  }

  // Starts the SDK on the scenario and connects camera `index`.
  ConnectInfoType Connect(const QByteArray& scenario, int index = 0) {
    EXPECT_EQ(control_->Reset(scenario.constData()), 0u);
    control_->SetThreaded(false);
    wrapper_ = std::make_unique<TEDSDK>();
    gWrapper = wrapper_.get();
    wrapper_->InitCommunications();
    QStringList names;
    wrapper_->EnumerateCameras(names);
    return wrapper_->Connect(nullptr, index, 0);
  }
  // The log lines since `from` that start with `name`.
  QStringList Calls(const char* name, qsizetype from = 0) {
    const QStringList log = control_->Log();
    return log.mid(from).filter(QRegularExpression(QStringLiteral("^") + QLatin1String(name) + QStringLiteral("\\(")));
  }
  static QString Message(const std::function<void()>& f) { return test::ExceptionMessage(f); }

  // The fixture owns the wrapper, and gWrapper points at it so the object handler can reach it.
  std::unique_ptr<TEDSDK> wrapper_;
};

// A battery level of 0xFF reads as AC power. On the lithium source, 9 reads as SafetyLow, 49 as
// Weak and 80 as Normal. 100 gives Unknown for both source and status. 0x131, whose low byte is
// 0x31 (49), reads as Weak, the same as 49.
TEST_F(EdsCameraTest, ConnectReadsModelOwnerAndBatteryAndRefusesBadIndices) {
  using S = BatterySourceType;
  using T = BatteryStatusType;
  const struct {
    int level;
    S source;
    T status;
  } cases[] = {
      {0xFF, S::BatterySourceAC, T::BatteryStatusNormal},      {9, S::BatterySourceLitium, T::BatteryStatusSafetyLow},
      {49, S::BatterySourceLitium, T::BatteryStatusWeak},      {80, S::BatterySourceLitium, T::BatteryStatusNormal},
      {100, S::BatterySourceUnknown, T::BatteryStatusUnknown}, {0x131, S::BatterySourceLitium, T::BatteryStatusWeak}};
  // Every case connects again with a new scenario, which replaces the wrapper.
  for (const auto& c : cases) {
    const QByteArray scenario = QStringLiteral(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 7D",
        "owner": "Studio", "battery": %1}]})")
                                    .arg(c.level)
                                    .toUtf8();
    const ConnectInfoType info = Connect(scenario);
    EXPECT_EQ(info.CameraModel, CamModType::CamModEOS);
    EXPECT_EQ(info.CameraModelName, QStringLiteral("Canon EOS 7D"));
    EXPECT_EQ(info.OwnerName, QStringLiteral("Studio"));
    EXPECT_EQ(info.Battery.BatterySource, c.source) << c.level;
    EXPECT_EQ(info.Battery.BatteryStatus, c.status) << c.level;
  }

  // With two cameras the valid indices are 0 and 1. Index 2 and index -1 each get their own
  // message, and an empty camera list gets a third one.
  const QByteArray two = R"({"cameras": [{"sdk": "eos", "name": "A"}, {"sdk": "eos", "name": "B"}]})";
  EXPECT_EQ(Message([&] { Connect(two, 2); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. There are only 2 EOS "
                           "cameras connected. Currently is parameter ConnectToCamera = 2"));
  EXPECT_EQ(Message([&] { Connect(two, -1); }),
            QStringLiteral("Not valid value in parameter ConnectToCamera when calling Connect. Value must be at least "
                           "zero. Currently ConnectToCamera = -1"));
  EXPECT_EQ(Message([&] { Connect(R"({"cameras": []})", 0); }),
            QStringLiteral("There seems to be no connected EOS cameras connected. Have you called the "
                           "EnumerateCameras function before calling Connect?"));
  // The scenario's fault makes the first EdsOpenSession call return 129, which the message shows
  // as 0x00000081 followed by its text.
  EXPECT_EQ(Message([&] {
              Connect(R"({"cameras": [{"sdk": "eos", "name": "A",
                  "faults": [{"function": "EdsOpenSession", "nth": 1, "code": 129}]}]})");
            }),
            QStringLiteral("EdsOpenSession errorcode 0x00000081, Device busy"));
}

// For both subtypes, starting without probing leaves the supported-parameter record
// default-constructed and reports viewfinder support only for subtype 1. Only one property write
// is made, for the save-to target, which ends as kSaveToHost. EdsSetCapacity is called once for
// subtype 1 and not at all for subtype 0.
TEST_F(EdsCameraTest, RemoteStartWithoutProbingOnlyPreparesTheCamera) {
  for (int subtype : {0, 1}) {
    Connect(QStringLiteral(R"({"cameras": [{"sdk": "eos", "name": "X", "subtype": %1,
        "properties": {"0x0B": {"type": "uint32", "value": 1}, "0x500": {"type": "uint32", "value": 0}}}]})")
                .arg(subtype)
                .toUtf8());
    const RemoteFuncType f =
        wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, false, QString());
    EXPECT_TRUE(f.DoSupportShootingPara);
    EXPECT_EQ(f.DoSupportViewfinder, subtype == 1);
    EXPECT_EQ(f.RemoteParamSupported, RemoteReleaseAvailParametersType{});
    EXPECT_EQ(control_->GetProperty(0, kPropSaveTo), kSaveToHost);
    EXPECT_EQ(Calls("EdsSetCapacity").size(), subtype == 1 ? 1 : 0) << subtype;
    EXPECT_EQ(Calls("EdsSetPropertyData").size(), 1);
  }
}

// Probing fills the lists from the camera's description entries and finds the rest by trial
// writes, reporting progress through onProbeProgress_.
TEST_F(EdsCameraTest, ProbingANewerCameraFollowsItsListsAndTrialsRestoresItAndIsCached) {
  Connect(ShippedScenario());
  const QString cacheDir = TempPath(QStringLiteral("cache"));
  std::vector<int32_t> progress;
  wrapper_->onProbeProgress_ = [&](int32_t p) { progress.push_back(p); };
  // Snapshot of properties that the trials write, compared after probing to show that each one was
  // put back.
  const auto before =
      std::make_tuple(control_->GetProperty(0, kPropWhiteBalance), control_->GetProperty(0, kPropAFMode),
                      control_->GetProperty(0, kPropDriveMode), control_->GetProperty(0, kPropTv));
  const RemoteReleaseAvailParametersType a =
      wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, true, cacheDir)
          .RemoteParamSupported;

  // Lists: exactly the desc entries.
  using Tv = RemoteFormatTVType;
  // The seven Tv codes in the scenario's description are the only Tv entries marked, and NotUsed
  // is not among them.
  for (int32_t code : {0x0C, 0x10, 0x38, 0x60, 0x68, 0x70, 0x98}) EXPECT_TRUE(a.Tv[Ord(EdsTvToRemoteFormat(code))]);
  int tvs = 0;
  for (ByteBool f : a.Tv) tvs += f;
  EXPECT_EQ(tvs, 7);
  EXPECT_FALSE(a.Tv[Ord(Tv::RemoteFormatTVNotUsed)]);
  EXPECT_TRUE(a.CompQuality[Ord(RemoteFormatQualityType::RemoteFormatQualityRAW)]);
  // Trials: exactly the accepted codes.
  for (int o = 1; o <= 16; ++o) {
    const int32_t code = RemoteFormatToEdsWhiteBalance(static_cast<RemoteFormatWBType>(o));
    const bool accepted = code != kMarkerMinus10 && QList<int32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9}.contains(code);
    EXPECT_EQ(a.WhiteBalanceSetting[o], accepted ? 1 : 0) << o;
  }
  EXPECT_TRUE(a.ColorSpace[1] && a.ColorSpace[2]);
  EXPECT_TRUE(a.Contrast[0] && a.Beep[0] && a.StrobeSetting[0]);
  EXPECT_TRUE(a.WhiteBalanceShift);
  EXPECT_TRUE(a.PictureStyle);
  // Progress starts at 6, never decreases and stays at or below 100.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 6);
  EXPECT_LE(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  // The trials are undone, the result is cached under model and mode.
  EXPECT_EQ(before, std::make_tuple(control_->GetProperty(0, kPropWhiteBalance), control_->GetProperty(0, kPropAFMode),
                                    control_->GetProperty(0, kPropDriveMode), control_->GetProperty(0, kPropTv)));
  // The cache file is keyed by the model name and by the ordinal that AE mode code 0 reads as. It
  // holds the same record that RemoteStart returned.
  const QString cacheFile =
      SupportedParamCacheFileName(cacheDir, QStringLiteral("Canon EOS 5D Mark II"), Ord(EdsAEModeToRemoteFormat(0)));
  ASSERT_TRUE(ReadSupportedParamCache(cacheFile));
  EXPECT_EQ(*ReadSupportedParamCache(cacheFile), a);

  // A second start in the same mode writes nothing but the save-to target.
  const qsizetype mark = control_->Log().size();
  const RemoteFuncType again =
      wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, true, cacheDir);
  EXPECT_EQ(again.RemoteParamSupported, a);
  // The cached record is served, and the only write left is the save-to target: property 0xB, 4
  // bytes, value 0x2.
  const QStringList writes = Calls("EdsSetPropertyData", mark);
  ASSERT_EQ(writes.size(), 1);
  EXPECT_TRUE(writes[0].contains(QStringLiteral(", 0xB, 4, 0x2)")));
}

// Older cameras have their quality words packed with newer cleared. The scenario accepts both
// words but reads the Normal Small word back as the Fine Large one, so only Fine and Large end up
// marked.
TEST_F(EdsCameraTest, AnOlderCameraMarksOnlyQualitiesThatReadBackUnchanged) {
  using Q = RemoteFormatQualityType;
  using Z = RemoteFormatSizeType;
  const uint32_t fineLarge =
      RemoteFormatToEdsImageQuality(Q::RemoteFormatQualityFine, Q{}, Z::RemoteFormatSizeLarge, Z{}, false);
  const uint32_t normalSmall =
      RemoteFormatToEdsImageQuality(Q::RemoteFormatQualityNormal, Q{}, Z::RemoteFormatSizeSmall, Z{}, false);
  Connect(QStringLiteral(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 20D", "properties": {
      "0x0B": {"type": "uint32", "value": 1},
      "0x100": {"type": "uint32", "value": %1, "accepts": [%1, %2], "readback": {"%2": %1}},
      "0x400": {"type": "uint32", "value": 1, "desc": [1]},
      "0x402": {"type": "uint32", "value": 72, "desc": [72]}, "0x403": {"type": "uint32", "value": 3, "desc": [3]},
      "0x405": {"type": "uint32", "value": 48, "desc": [48]}, "0x406": {"type": "uint32", "value": 112, "desc": [112]},
      "0x407": {"type": "uint32", "value": 0, "desc": [0]}}}]})")
              .arg(fineLarge)
              .arg(normalSmall)
              .toUtf8());
  // Collects the waits the wrapper asks for while it lives; exactly two of them are 50 ms.
  test::RecordingSleeper sleeper;
  const RemoteReleaseAvailParametersType a =
      wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, true, QString())
          .RemoteParamSupported;
  EXPECT_TRUE(a.CompQuality[Ord(Q::RemoteFormatQualityFine)]);
  EXPECT_TRUE(a.ImageSize[Ord(Z::RemoteFormatSizeLarge)]);
  EXPECT_FALSE(a.CompQuality[Ord(Q::RemoteFormatQualityNormal)]);
  EXPECT_FALSE(a.ImageSize[Ord(Z::RemoteFormatSizeSmall)]);
  EXPECT_TRUE(a.CompQualityPic2RAW[0] && a.ImageSizePic2RAW[0]);
  EXPECT_EQ(std::count(sleeper.waits().begin(), sleeper.waits().end(), 50), 2);
  // No capacity is set for this camera, whose scenario gives no subtype.
  EXPECT_EQ(Calls("EdsSetCapacity").size(), 0);
}

// Kelvin 5250 arrives on the camera as 5200. The first Tv write is refused with 0x81, so the
// wrapper waits 100 ms once and writes again. That gives two writes to property 0x406, which is
// the Tv property in these scenarios.
TEST_F(EdsCameraTest, ParametersRoundKelvinAndRetryARefusedWriteOnce) {
  Connect(ShippedScenario());
  test::RecordingSleeper sleeper;
  RemoteReleaseParametersType p = wrapper_->RemoteGetRemoteParams();
  EXPECT_EQ(p.Tv, EdsTvToRemoteFormat(0x70));
  EXPECT_EQ(p.ISO, EdsISOToRemoteFormat(0x48));
  EXPECT_EQ(p.Beep, RemoteFormatBeepType::RemoteFormatBeepNotUsed);

  RemoteReleaseParametersType set;
  set.WhiteBalanceSetting = RemoteFormatWBType::RemoteFormatWBKelvin;
  set.WhiteBalanceKelvin = 5250;
  set.Tv = EdsTvToRemoteFormat(0x98);
  control_->FailCall("EdsSetPropertyData", 1, 0x81);  // the Tv write, refused once
  const qsizetype mark = control_->Log().size();
  wrapper_->RemoteSetRemoteParams(set);
  EXPECT_EQ(control_->GetProperty(0, kPropColorTemperature), 5200u);
  EXPECT_EQ(control_->GetProperty(0, kPropTv), 0x98u);
  EXPECT_EQ(sleeper.waits(), std::vector<int32_t>{100});
  EXPECT_EQ(Calls("EdsSetPropertyData", mark).filter(QStringLiteral(", 0x406, ")).size(), 2);

  // An emptied temperature (read as 0) is not sent; the camera keeps its own.
  set.WhiteBalanceKelvin = 0;
  wrapper_->RemoteSetRemoteParams(set);
  EXPECT_EQ(control_->GetProperty(0, kPropColorTemperature), 5200u);
}

// The announced picture stays pending through a thumbnail download and leaves the list only after
// the full download. Only the full download tells the camera the download is complete, and
// afterwards the transfer type is back at NotUsed.
TEST_F(EdsCameraTest, AnnouncedPictureDownloadsThumbnailThenFull) {
  Connect(ShippedScenario());
  wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, false, QString());
  EXPECT_EQ(
      Message([&] { wrapper_->RemoteGetPicture(TempPath(QStringLiteral("x.jpg")), PictureTypeType::PictureTypeFull); }),
      QStringLiteral("There are no pictures to download"));
  wrapper_->RemoteTakePicture();
  ASSERT_EQ(wrapper_->PendingDownloads(0), 1);
  const QString thumb = TempPath(QStringLiteral("thumb.jpg"));
  const QString full = TempPath(QStringLiteral("full.jpg"));
  wrapper_->RemoteGetPicture(thumb, PictureTypeType::PictureTypeThumbnail);
  EXPECT_EQ(wrapper_->PendingDownloads(0), 1);
  wrapper_->RemoteGetPicture(full, PictureTypeType::PictureTypeFull);
  EXPECT_EQ(wrapper_->PendingDownloads(0), 0);
  EXPECT_EQ(QImage(thumb).size(), QSize(160, 120));
  EXPECT_EQ(QImage(full).size(), QSize(5616, 3744));
  EXPECT_EQ(wrapper_->mTypeOfFileTransfer, FileTransferType::FileTransferNotUsed);
  EXPECT_EQ(Calls("EdsDownloadComplete").size(), 1);

  // A name the disk refuses: the picture's bytes travel on whole, and the
  // camera hears its download is done only once the held shot is saved, once.
  wrapper_->RemoteTakePicture();
  const QString tooLong = TempPath(QString(260, QLatin1Char('n')));
  HeldShot held;
  // The throw carries the whole picture together with a callback. By then the picture is off the
  // pending list, the target file does not exist, and EdsDownloadComplete has still been called
  // only once.
  try {
    wrapper_->RemoteGetPicture(tooLong, PictureTypeType::PictureTypeFull);
    ADD_FAILURE() << "a name the disk refuses must not pass as saved";
  } catch (const EShotNotSaved& e) {
    EXPECT_FALSE(e.cut);
    EXPECT_EQ(QImage::fromData(e.shot.bytes).size(), QSize(5616, 3744));
    EXPECT_TRUE(e.shot.itemName.endsWith(QLatin1String(".JPG"))) << e.shot.itemName.toStdString();
    held = e.shot;
  }
  EXPECT_FALSE(QFileInfo::exists(tooLong));
  EXPECT_EQ(wrapper_->PendingDownloads(0), 0);
  EXPECT_EQ(Calls("EdsDownloadComplete").size(), 1);
  // Calling letCameraCopyGo twice sends one more completion, not two.
  ASSERT_TRUE(held.letCameraCopyGo);
  held.letCameraCopyGo();
  held.letCameraCopyGo();
  EXPECT_EQ(Calls("EdsDownloadComplete").size(), 2);
}

// Both the download and its completion are set to fail. The message reports the EdsDownload error
// (0xC1), not the completion error set up to follow it, and the picture still leaves the pending
// list.
TEST_F(EdsCameraTest, AFailedDownloadKeepsItsFirstErrorAndLeavesTheList) {
  Connect(ShippedScenario());
  wrapper_->RemoteStart(ReleaseModeType::ReleaseModeOnlyToPC, ReleaseDataKindType{}, false, QString());
  wrapper_->RemoteTakePicture();
  control_->FailCall("EdsDownload", 1, 0xC1);
  control_->FailCall("EdsDownloadComplete", 1, 0x02);
  EXPECT_EQ(
      Message([&] { wrapper_->RemoteGetPicture(TempPath(QStringLiteral("a.jpg")), PictureTypeType::PictureTypeFull); }),
      QStringLiteral("EdsDownload errorcode 0x000000C1, Communication disconnected"));
  EXPECT_EQ(wrapper_->PendingDownloads(0), 0);
}

// Thumbnails are made only for names ending exactly in ".JPG", so the lower-case .jpg and the CR2
// get null thumbnails. Indices are zero-based: with four images, 3 is the last, so 4 is refused
// with "max is only 3".
TEST_F(EdsCameraTest, CardCollectionListsThumbnailsDownloadsAndDeletesInOrder) {
  Connect(R"({"cameras": [{"sdk": "eos", "name": "X", "pictureSize": [320, 200],
      "card": ["IMG_0001.JPG", "img_0002.jpg", "IMG_0003.CR2", "IMG_0004.JPG"]}]})");
  ImageListType images = wrapper_->OpenCameraCollection(QString(), true);
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[1].NameOfImage, QStringLiteral("img_0002.jpg"));
  EXPECT_FALSE(images[0].Thumbnail.isNull());
  EXPECT_TRUE(images[1].Thumbnail.isNull());  // only ".JPG" exactly
  EXPECT_TRUE(images[2].Thumbnail.isNull());
  EXPECT_FALSE(images[3].Thumbnail.isNull());

  const QString file = TempPath(QStringLiteral("card.jpg"));
  wrapper_->GetPicture(3, file);
  EXPECT_EQ(QImage(file).size(), QSize(320, 200));
  EXPECT_EQ(Message([&] { wrapper_->GetPicture(4, file); }),
            QStringLiteral("Requested download of picture 4 but max is only 3"));

  const QImage thumbnailOf3 = images[3].Thumbnail;
  // Deleting index 0 shifts the rest down together with their thumbnails. The last entry therefore
  // keeps its thumbnail at index 2, and the largest valid index becomes 2.
  wrapper_->DeletePicture(images, 0);
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].NameOfImage, QStringLiteral("img_0002.jpg"));
  EXPECT_EQ(images[2].Thumbnail, thumbnailOf3);
  EXPECT_EQ(Message([&] { wrapper_->DeletePicture(images, 3); }),
            QStringLiteral("Requested delete of picture 3 but max is only 2"));
  // Closing empties the list, and opening again without thumbnails finds three files, which shows
  // the delete reached the card.
  wrapper_->CloseCameraCollection(images);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(wrapper_->OpenCameraCollection(QString(), false).size(), 3u);
}

// Three queued failures make the first three sends fail, so the fourth send succeeds after three
// 200 ms waits. When sending keeps failing, the wrapper gives up after 25 waits of 200 ms, five
// seconds in all, and throws the camera's error text.
TEST_F(EdsCameraTest, ShutterIsRetriedEvery200MsAndGivesUpWithTheCameraText) {
  Connect(ShippedScenario());
  {
    test::RecordingSleeper sleeper;
    for (int n = 1; n <= 3; ++n) control_->FailCall("EdsSendCommand", 1, 0x81);  // each the next call
    const qsizetype mark = control_->Log().size();
    wrapper_->RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonCompletelyPressed);
    EXPECT_EQ(Calls("EdsSendCommand", mark).size(), 4);
    EXPECT_EQ(sleeper.waits(), std::vector<int32_t>(3, 200));
  }
  // A fresh sleeper, since the first one ended with its scope, so these waits are counted on their
  // own.
  test::RecordingSleeper sleeper;
  control_->FailCall("EdsSendCommand", 0, 0x81);
  EXPECT_EQ(
      Message([&] { wrapper_->RemotePressShutter(RemoteShutterButtonType::RemoteShutterButtonCompletelyPressed); }),
      QStringLiteral("EdsSendCommand errorcode 0x00000081, Device busy"));
  EXPECT_EQ(sleeper.waits(), std::vector<int32_t>(25, 200));
}

// In this release mode a bulb shot leaves one entry on the picture list (0) and one on the
// card-picture list (2), while a movie goes to list 1. Getting the movie with true as the second
// argument removes it from the card with one EdsDeleteDirectoryItem. Once the movie list is empty,
// asking again gives its own message.
TEST_F(EdsCameraTest, MovieAndBulbReachTheCard) {
  Connect(ShippedScenario());
  wrapper_->RemoteStart(ReleaseModeType::ReleaseModeBothPCAndCamera, ReleaseDataKindType{}, false, QString());
  wrapper_->RemoteBULBMode(true);
  wrapper_->RemoteBULBMode(false);
  EXPECT_EQ(wrapper_->PendingDownloads(0), 1);
  EXPECT_EQ(wrapper_->PendingDownloads(2), 1);
  wrapper_->RemoteStartMovieRecording();
  wrapper_->RemoteEndMovieRecording();
  ASSERT_EQ(wrapper_->PendingDownloads(1), 1);
  const QString movie = TempPath(QStringLiteral("movie.mov"));
  wrapper_->RemoteGetMovie(movie, true);
  EXPECT_TRUE(QFile(movie).size() > 0);
  EXPECT_EQ(Calls("EdsDeleteDirectoryItem").size(), 1);
  EXPECT_EQ(Message([&] { wrapper_->RemoteGetMovie(movie, true); }), QStringLiteral("There are no movies to download"));

  // A failed transfer leaves the camera its copy, the only one left.
  wrapper_->RemoteStartMovieRecording();
  wrapper_->RemoteEndMovieRecording();
  ASSERT_EQ(wrapper_->PendingDownloads(1), 1);
  control_->FailCall("EdsDownload", 1, 0x28);
  EXPECT_TRUE(Message([&] { wrapper_->RemoteGetMovie(movie, true); }).startsWith(QStringLiteral("EdsDownload")));
  // The failed EdsDownload leaves no file and causes no second delete, yet the movie still leaves
  // the list.
  EXPECT_EQ(Calls("EdsDeleteDirectoryItem").size(), 1);
  EXPECT_FALSE(QFile::exists(movie));
  EXPECT_EQ(wrapper_->PendingDownloads(1), 0);

  // References still waiting go with the wrapper.
  const qsizetype mark = control_->Log().size();
  wrapper_.reset();
  gWrapper = nullptr;
  // Two releases, one for each entry still listed: the picture and the card picture from the bulb
  // shot.
  EXPECT_EQ(Calls("EdsRelease", mark).size(), 2);
}

// Owner names must be printable ASCII of at most 31 bytes. The refusal lists each character it
// will not take once, in order of first appearance: "Фото Müller" gives «Фотü», with the repeated
// о named only once. The camera then keeps its old name. 32 characters are refused, while exactly
// 31, including ~ and braces, are written as given.
TEST_F(EdsCameraTest, AnOwnerNameIsPrintableAsciiCountedInBytes) {
  Connect(ShippedScenario());
  auto owner = [&] {
    char text[64] = {};
    // Reads straight from the SDK, not through the wrapper, into a zeroed 64-byte buffer;
    // QByteArray stops at the first NUL.
    EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(wrapper_->mCameraDevice, kPropOwnerName, 0, sizeof text, text), 0u);
    return QByteArray(text);
  };
  const QByteArray held = owner();
  EXPECT_TRUE(Message([&] {
                wrapper_->SetOwnerName(QStringLiteral("Фото Müller"));
              }).contains(QStringLiteral("а знаки «Фотü» не примет")));
  EXPECT_EQ(owner(), held);
  EXPECT_EQ(
      Message([&] { wrapper_->SetOwnerName(QString(32, QLatin1Char('a'))); }),
      QStringLiteral("Имя владельца не записано в камеру: камера принимает имя не длиннее 31 знака. Сократите имя."));
  wrapper_->SetOwnerName(QStringLiteral("Foto ~ Mueller {31 characters!}"));
  EXPECT_EQ(owner(), QByteArray("Foto ~ Mueller {31 characters!}"));
  // The firmware version and body ID come from the shipped scenario.
  EXPECT_EQ(wrapper_->GetFirmwareVersion(), QStringLiteral("2.1.2"));
  EXPECT_EQ(wrapper_->GetBodyID(), QStringLiteral("0420301234"));
}

TEST_F(EdsCameraTest, FocusInformationFillsEntriesUpToTheCountAndNeverBeyond) {
  Connect(ShippedScenario());
  // The camera's record: 4120 bytes, each point eight words with a reserved
  // one after its rectangle (set here, so a reader that skips it wrongly
  // reads it as the next point's flag).
  auto record = [](int32_t count) {
    std::vector<int32_t> words(1030, 0);
    words[2] = 5616;
    words[3] = 3744;
    words[4] = count;
    for (int i = 0; i < 128; ++i) {
      int32_t* p = &words[5 + static_cast<size_t>(i) * 8];
      p[0] = 1;
      p[1] = i == 1;
      p[2] = i == 2 ? 3 : 0;
      p[3] = 100 * i;
      p[4] = 7;
      p[5] = 20 + i;
      p[6] = 30;
      p[7] = -1;
    }
    // The bytes are the words in host order.
    return QByteArray(reinterpret_cast<const char*>(words.data()), static_cast<qsizetype>(words.size() * 4));
  };
  ASSERT_EQ(record(3).size(), 4120);
  control_->SetBytes(0, kPropFocusInfo, record(3));
  AFFocusInfoType info = wrapper_->RemoteGetViewfinderAutofocusInfo();
  EXPECT_EQ(info.PictureSize.Width, 5616);
  EXPECT_EQ(info.NrOfFrames, 3);
  // With a count of 3, entries 0 through 3 are marked present and entries 4 and 5 are not. Point 3
  // reads as X 300, Width 23 and Height 30.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info.Frames[i].Present, i <= 3) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(info.Frames[i].Selected, i == 1) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(info.Frames[i].JustFocus, i == 2) << i;
  EXPECT_EQ(info.Frames[3].X, 300);
  EXPECT_EQ(info.Frames[3].Width, 23);
  EXPECT_EQ(info.Frames[3].Height, 30);

  // With all 128 points counted, the last one, at the end of the record, is read: X 12700 =
  // 100*127 and Width 147 = 20+127.
  control_->SetBytes(0, kPropFocusInfo, record(128));
  info = wrapper_->RemoteGetViewfinderAutofocusInfo();
  EXPECT_EQ(info.Frames[127].X, 12700) << "the last point of the record";
  EXPECT_EQ(info.Frames[127].Width, 147);

  // A count of 500 is held to 128 points, so point 127 is present; a count of -4 leaves point 127
  // not present.
  for (int32_t count : {500, -4}) {
    control_->SetBytes(0, kPropFocusInfo, record(count));
    info = wrapper_->RemoteGetViewfinderAutofocusInfo();
    EXPECT_LE(info.NrOfFrames, 128);
    EXPECT_EQ(info.Frames[127].Present, count > 0);
  }
  // 12 bytes do not even reach the count word, so the record reads as having no frames.
  control_->SetBytes(0, kPropFocusInfo, record(3).left(12));  // shorter than asked
  info = wrapper_->RemoteGetViewfinderAutofocusInfo();
  EXPECT_EQ(info.NrOfFrames, 0);
}

// The simulator writes the camera's 4120-byte record, and every one of its
// 128 points reads back where the simulator put it.
TEST_F(EdsCameraTest, TheSimulatorsFocusInformationReadsBackWhole) {
  Connect(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1, "pictureSize": [1200, 800],
      "focusPoints": 128}]})");
  EdsDataType type{};
  EdsUInt32 size = 0;
  // The size is asked for directly from the SDK to pin down the length of the record.
  ASSERT_EQ(REMOTE_EDS(EdsGetPropertySize)(wrapper_->mCameraDevice, kPropFocusInfo, 0, &type, &size), 0u);
  EXPECT_EQ(size, 4120u);
  const AFFocusInfoType info = wrapper_->RemoteGetViewfinderAutofocusInfo();
  EXPECT_EQ(info.PictureSize.Width, 1200);
  EXPECT_EQ(info.NrOfFrames, 128);
  for (int i : {0, 1, 64, 127}) {
    SCOPED_TRACE(i);
    const AFFrameType& f = info.Frames[static_cast<size_t>(i)];
    EXPECT_TRUE(f.Present);
    EXPECT_EQ(f.Selected, i == 0);
    EXPECT_EQ(f.X, 300 + i * 1200 / 8 % 600);
    EXPECT_EQ(f.Y, 400);
    EXPECT_EQ(f.Width, 60);
    EXPECT_EQ(f.Height, 40);
  }
}

// With a 100-second frame interval no second frame arrives during the test, so a fetch made right
// after one returns kErrObjectNotReady.
TEST_F(EdsCameraTest, LiveViewServesNewFramesWithTheirMetadata) {
  Connect(R"({"cameras": [{"sdk": "eos", "name": "Canon EOS 5D Mark II", "subtype": 1, "pictureSize": [5616, 3744],
      "frameSize": [960, 640], "frameIntervalMs": 100000}]})");
  // One fetch creates a memory stream and a live-view image reference and downloads through the
  // SDK. On success it checks that the first value of the coordinate system is the picture width
  // 5616, not the frame width. It then optionally reads the 1024-entry histogram (4096 bytes)
  // before decoding the frame. Both references are released whatever the result.
  auto fetch = [&](QImage* image, std::vector<uint32_t>* histogram = nullptr) {
    EdsStreamRef stream = nullptr;
    EdsEvfImageRef evf = nullptr;
    EXPECT_EQ(REMOTE_EDS(EdsCreateMemoryStream)(0, &stream), 0u);
    EXPECT_EQ(REMOTE_EDS(EdsCreateEvfImageRef)(stream, &evf), 0u);
    const EdsError e = REMOTE_EDS(EdsDownloadEvfImage)(wrapper_->mCameraDevice, evf);
    if (e == 0) {
      int32_t coordinates[2] = {};
      EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfCoordinateSystem, 0, sizeof coordinates, coordinates), 0u);
      EXPECT_EQ(coordinates[0], 5616);
      if (histogram) {
        histogram->assign(1024, 0);
        EXPECT_EQ(REMOTE_EDS(EdsGetPropertyData)(evf, kPropEvfHistogram, 0, 4096, histogram->data()), 0u);
      }
      void* data = nullptr;
      EdsUInt64 length = 0;
      EXPECT_EQ(REMOTE_EDS(EdsGetPointer)(stream, &data), 0u);
      EXPECT_EQ(REMOTE_EDS(EdsGetLength)(stream, &length), 0u);
      *image = DecodeLiveViewFrame(QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)));
    }
    REMOTE_EDS(EdsRelease)(evf);
    REMOTE_EDS(EdsRelease)(stream);
    return e;
  };
  QImage frame;
  EXPECT_EQ(fetch(&frame), kErrObjectNotReady) << "live view is off";
  test::RecordingSleeper sleeper;
  wrapper_->RemoteStartViewfinder();
  std::vector<uint32_t> histogram;
  ASSERT_EQ(fetch(&frame, &histogram), 0u);
  EXPECT_EQ(frame.size(), QSize(960, 640));
  // The histogram totals four counts for each pixel of the 960 by 640 frame.
  EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), uint64_t{0}), uint64_t{960 * 640 * 4});
  EXPECT_EQ(fetch(&frame), kErrObjectNotReady) << "no new frame yet";
  control_->Disconnect(0);
  // After a disconnect the fetch fails with kErrCommDisconnected instead of not-ready.
  EXPECT_EQ(fetch(&frame), kErrCommDisconnected);
}

// RAW development needs no camera. A minimal DNG saved under a .CR2 name is opened and developed
// twice to 48-bit TIFF with different white balances, then once to JPEG with an sRGB ICC profile.
TEST_F(EdsCameraTest, RawDevelopmentFollowsItsWhiteBalance) {
  ASSERT_EQ(control_->Reset(R"({"cameras": []})"), 0u);
  wrapper_ = std::make_unique<TEDSDK>();
  wrapper_->InitCommunications();
  const QString dng = TempPath(QStringLiteral("IMG_0001.CR2"));
  {
    QFile f(dng);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sim::MinimalDng(600, 400));
  }
  using WB = RemoteFormatWBType;
  // The available white balances include Daylight and Kelvin but not PCSet1, and not ordinal 0.
  const RAWObjectDevAvailType avail = wrapper_->OpenRAWObject(dng);
  EXPECT_TRUE(avail.WhiteBalance[Ord(WB::RemoteFormatWBDaylight)]);
  EXPECT_TRUE(avail.WhiteBalance[Ord(WB::RemoteFormatWBKelvin)]);
  EXPECT_FALSE(avail.WhiteBalance[Ord(WB::RemoteFormatWBPCSet1)]);
  EXPECT_FALSE(avail.WhiteBalance[0]);

  wrapper_->SetRAWDevelopmentParameters({WB::RemoteFormatWBKelvin, 5250});
  const RAWObjectDevType back = wrapper_->GetRAWDevelopmentParameters();
  EXPECT_EQ(back.WhiteBalance, WB::RemoteFormatWBKelvin);
  // Kelvin 5250 is stored as 5200, the same value the camera test saw.
  EXPECT_EQ(back.WhiteBalanceKelvin, 5200);
  const QString kelvin = TempPath(QStringLiteral("kelvin.tif"));
  wrapper_->DevelopRAWPicture(kelvin, FileFormatType::FileFormatTIFF, BitsPerPixelType::BitsPerPixel48Bits, QString(),
                              0);
  wrapper_->SetRAWDevelopmentParameters({WB::RemoteFormatWBDaylight, 0});
  const QString daylight = TempPath(QStringLiteral("daylight.tif"));
  wrapper_->DevelopRAWPicture(daylight, FileFormatType::FileFormatTIFF, BitsPerPixelType::BitsPerPixel48Bits, QString(),
                              0);
  QFile k(kelvin), d(daylight);
  ASSERT_TRUE(k.open(QIODevice::ReadOnly) && d.open(QIODevice::ReadOnly));
  const QByteArray kb = k.readAll(), db = d.readAll();
  EXPECT_GT(kb.size(), 600 * 400 * 6);  // 16 bits a channel
  // Same size but different bytes, so the white balance changed the pixels.
  EXPECT_EQ(kb.size(), db.size());
  EXPECT_NE(kb, db);

  const QString icc = TempPath(QStringLiteral("srgb.icc"));
  {
    QFile f(icc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QColorSpace(QColorSpace::SRgb).iccProfile());
  }
  const QString jpeg = TempPath(QStringLiteral("out.jpg"));
  wrapper_->DevelopRAWPicture(jpeg, FileFormatType::FileFormatJPEG, BitsPerPixelType::BitsPerPixel24Bits, icc, 90);
  const QImage developed(jpeg);
  // With an ICC profile given, the JPEG comes out at 600 by 400 with a valid colour space.
  EXPECT_EQ(developed.size(), QSize(600, 400));
  EXPECT_TRUE(developed.colorSpace().isValid());

  const QString thumb = TempPath(QStringLiteral("thumb.jpg"));
  // Thumbnail output is refused with a message and writes no file, and a NotUsed white balance is
  // refused as well.
  EXPECT_EQ(Message([&] {
              wrapper_->DevelopRAWPicture(thumb, FileFormatType::FileFormatThumbnail,
                                          BitsPerPixelType::BitsPerPixel24Bits, QString(), 90);
            }),
            QStringLiteral("Thumbnail in RAW development not implemented"));
  EXPECT_FALSE(QFile::exists(thumb));
  EXPECT_EQ(Message([&] {
              wrapper_->SetRAWDevelopmentParameters({WB::RemoteFormatWBNotUsed, 0});
            }),
            QStringLiteral("Whitebalance not known"));
  wrapper_->CloseRAWObject();
}

}  // namespace
}  // namespace remote
