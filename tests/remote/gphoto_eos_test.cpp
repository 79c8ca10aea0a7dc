// The real camera library against the loopback camera as an EOS body: the
// library's own log shows it takes Canon's road (remote mode, bulk events,
// remote release, viewfinder data) and that no operation it asks for is
// refused; the listing reads whole object records; the event channel must
// name its command channel.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gphoto2/gphoto2.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>
#include <mutex>

#include "gphoto_library_fixture.h"
#include "ptpip_camera.h"
#include "test_support.h"

namespace {

using idsnap::test::Personality;
using idsnap::test::PtpIpCamera;
namespace ptp = idsnap::test::ptp;

// Every line libgphoto2 logs while a test runs.
struct LibraryLog {
  std::mutex mutex;
  QStringList lines;
  int id = -1;

  static void Hook(GPLogLevel, const char* domain, const char* text, void* self) {
    auto* log = static_cast<LibraryLog*>(self);
    std::lock_guard lock(log->mutex);
    log->lines.append(QString::fromUtf8(domain) + QStringLiteral(": ") + QString::fromUtf8(text));
  }
  void Start() { id = gp_log_add_func(GP_LOG_DEBUG, &LibraryLog::Hook, this); }
  void Stop() {
    if (id >= 0) gp_log_remove_func(id);
    id = -1;
  }
  QStringList Matching(const QString& text) {
    std::lock_guard lock(mutex);
    return lines.filter(text, Qt::CaseInsensitive);
  }
  void Clear() {
    std::lock_guard lock(mutex);
    lines.clear();
  }
};

class GphotoEosTest : public idsnap::test::GphotoLibraryFixture {
 protected:
  GphotoEosTest() : GphotoLibraryFixture(Personality::kEos) {}

  void SetUp() override {
    GphotoLibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    log_.Start();
  }
  void TearDown() override {
    Close();
    log_.Stop();
    GphotoLibraryFixture::TearDown();
  }

  QStringList Choices(const char* name) {
    CameraWidget* widget = nullptr;
    QStringList choices;
    if (gp_camera_get_single_config(gp_, name, &widget, context_) < GP_OK) return choices;
    for (int i = 0; i < gp_widget_count_choices(widget); ++i) {
      const char* choice = nullptr;
      gp_widget_get_choice(widget, i, &choice);
      choices.append(QString::fromUtf8(choice ? choice : ""));
    }
    gp_widget_free(widget);
    return choices;
  }
  // Waits for the library to announce a new file; its name, or empty.
  QString WaitForFile(int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 100) {
      CameraEventType type = GP_EVENT_UNKNOWN;
      void* data = nullptr;
      if (gp_camera_wait_for_event(gp_, 100, &type, &data, context_) < GP_OK) return QString();
      QString name;
      if (type == GP_EVENT_FILE_ADDED && data) name = QString::fromUtf8(static_cast<CameraFilePath*>(data)->name);
      free(data);
      if (!name.isEmpty()) return name;
    }
    return QString();
  }
  // The operations the library asked for that the camera refused as unknown.
  QStringList Unsupported() {
    QStringList refused = log_.Matching(QStringLiteral("Operation Not Supported"));
    refused += log_.Matching(QStringLiteral("0x2005"));
    return refused;
  }
  std::vector<uint32_t> ParamsOf(uint16_t code) {
    std::vector<uint32_t> firsts;
    for (const auto& r : camera_.Requests())
      if (r.code == code) firsts.push_back(r.params.empty() ? 0u : r.params[0]);
    return firsts;
  }

  LibraryLog log_;
};

TEST_F(GphotoEosTest, ConnectingAndListingTakeCanonsRoadWholeRecordsAndNothingRefused) {
  ASSERT_EQ(Open(), GP_OK);
  CameraList* list = nullptr;
  gp_list_new(&list);
  ASSERT_EQ(gp_camera_folder_list_files(gp_, "/store_00010001/DCIM/100EMUL", list, context_), GP_OK);
  EXPECT_EQ(gp_list_count(list), 1);
  gp_list_free(list);
  // The settings come from the body's bulk events, in libgphoto2's EOS texts.
  EXPECT_EQ(Setting("whitebalance"), QStringLiteral("Auto"));
  EXPECT_TRUE(Choices("whitebalance").contains(QStringLiteral("Custom Whitebalance: PC-1")));
  EXPECT_EQ(Setting("imageformat"), QStringLiteral("Large Fine JPEG"));
  EXPECT_EQ(Setting("aperture"), QStringLiteral("5.6"));

  const auto codes = camera_.RequestCodes();
  for (uint16_t code : {ptp::kEosSetRemoteMode, ptp::kEosSetEventMode, ptp::kEosGetEvent})
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << std::hex << code;
  EXPECT_EQ(Unsupported(), QStringList());
  // The owner, artist, copyright and serial number it asks for are there.
  EXPECT_EQ(log_.Matching(QStringLiteral("General Error")), QStringList());
  EXPECT_EQ(Setting("ownername"), QStringLiteral("Studio Owner"));
  // Six 32-bit fields after the thumbnail format, as PTP has them.
  EXPECT_EQ(log_.Matching(QStringLiteral("objectsize 64bit")), QStringList());
}

TEST_F(GphotoEosTest, SettingsAreWrittenWithCanonsPropertyWrite) {
  ASSERT_EQ(Open(), GP_OK);
  ASSERT_EQ(SetSetting("whitebalance", "Daylight"), GP_OK);
  ASSERT_EQ(SetSetting("imageformat", "RAW"), GP_OK);
  EXPECT_EQ(camera_.GetProperty(ptp::kEosWhiteBalance).current, 1);
  EXPECT_EQ(camera_.GetProperty(ptp::kEosImageFormat).current, 0x0C00);
  Close();
  ASSERT_EQ(Open(), GP_OK);
  EXPECT_EQ(Setting("whitebalance"), QStringLiteral("Daylight"));
  EXPECT_EQ(Setting("imageformat"), QStringLiteral("RAW"));
  EXPECT_EQ(Unsupported(), QStringList());
}

TEST_F(GphotoEosTest, ShotsWithAndWithoutFocusAndAtTheBodyArriveAsNewFiles) {
  ASSERT_EQ(Open(), GP_OK);
  // With AF: the library presses halfway, then completely.
  ASSERT_EQ(gp_camera_trigger_capture(gp_, context_), GP_OK);
  EXPECT_EQ(ParamsOf(ptp::kEosRemoteReleaseOn), (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(WaitForFile().isEmpty());

  // Without AF: completely at once, then let go.
  const size_t before = ParamsOf(ptp::kEosRemoteReleaseOn).size();
  ASSERT_EQ(SetSetting("eosremoterelease", "Press Full"), GP_OK);
  ASSERT_EQ(SetSetting("eosremoterelease", "Release Full"), GP_OK);
  EXPECT_EQ(camera_.HeldButtons(), 0u);
  // A button that is up cannot be let go.
  EXPECT_LT(SetSetting("eosremoterelease", "Release Half"), GP_OK);
  const auto on = ParamsOf(ptp::kEosRemoteReleaseOn);
  ASSERT_EQ(on.size(), before + 1);
  EXPECT_EQ(on.back(), 3u);  // completely, with no half press before it
  EXPECT_FALSE(WaitForFile().isEmpty());

  camera_.PressShutter();
  EXPECT_FALSE(WaitForFile().isEmpty());
  EXPECT_EQ(Unsupported(), QStringList());
}

TEST_F(GphotoEosTest, LiveViewFocusAndZoomReachTheBody) {
  ASSERT_EQ(Open(), GP_OK);
  int r = 0;
  const QByteArray frame = Preview(&r);
  ASSERT_EQ(r, GP_OK);
  EXPECT_EQ(frame, picture_.left(4000));
  EXPECT_TRUE(camera_.GetProperty(ptp::kEosEvfOutputDevice).current & 2);

  ASSERT_EQ(SetSetting("manualfocusdrive", "Far 2"), GP_OK);
  EXPECT_EQ(ParamsOf(ptp::kEosDriveLens), (std::vector<uint32_t>{0x8002}));
  ASSERT_EQ(SetSetting("eoszoom", "5"), GP_OK);
  EXPECT_EQ(ParamsOf(ptp::kEosZoom), (std::vector<uint32_t>{5}));
  EXPECT_EQ(Unsupported(), QStringList());
}

// A host that names another connection on the event channel is refused.
TEST_F(GphotoEosTest, AnEventChannelNamingAnotherConnectionIsRefused) {
  auto connect = [](int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : (::close(fd), -1);
  };
  auto send = [](int fd, uint32_t type, const QByteArray& payload) {
    const QByteArray packet = PtpIpCamera::Packet(type, payload);
    return ::send(fd, packet.constData(), static_cast<size_t>(packet.size()), MSG_NOSIGNAL) == packet.size();
  };
  auto readType = [](int fd) {
    char header[8];
    qsizetype got = 0;
    while (got < 8) {
      const ssize_t n = ::recv(fd, header + got, static_cast<size_t>(8 - got), 0);
      if (n <= 0) return 0u;
      got += n;
    }
    return qFromLittleEndian<uint32_t>(header + 4);
  };
  const int command = connect(camera_.CommandPort());
  ASSERT_GE(command, 0);
  QByteArray hello(16, '\x11');
  hello += QByteArray("h\0o\0s\0t\0\0\0", 10);
  hello += QByteArray("\0\0\1\0", 4);
  ASSERT_TRUE(send(command, 1, hello));
  ASSERT_EQ(readType(command), 2u);  // acknowledged, with its number
  const int event = connect(camera_.EventPort());
  ASSERT_GE(event, 0);
  ASSERT_TRUE(send(event, 3, QByteArray("\x63\0\0\0", 4)));  // a number it never gave
  EXPECT_EQ(readType(event), 5u);                            // init failed
  EXPECT_EQ(camera_.RefusedEventChannels(), 1);
  ::close(event);
  ::close(command);
}

}  // namespace
