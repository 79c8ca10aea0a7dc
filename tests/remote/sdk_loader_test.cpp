/*
 * Checks how the SDK loader finds, checks and binds the three backend libraries. LoadEDSDK,
 * LoadCDSDK and LoadPRSDK look in the program folder, or in its sim sub-folder once
 * test::UseSimulatedBackends has run. Failures surface as idsnap exceptions, which Raised flattens
 * to "ClassName: Message" so each case compares one string. Loader state outlives each fixture
 * object, so TearDown resets it. The last test checks that a RecordingSleeper stands in for
 * CurrentSleeper only while it exists.
 */
#include "remote/sdk/sdk_loader.h"

#include <QFile>

#include "foundation/exception.h"
#include "remote/sdk/cd_api.h"
#include "remote/sdk/eds_api.h"
#include "sim_fixture.h"

namespace remote {
namespace {

using sdk::SdkKind;

class SdkLoaderTest : public idsnap::test::TempDirTest {
 protected:
  void TearDown() override {
    // Without this reset a later test would find the SDK already loaded, and it would skip the
    // file and version checks that the test expects to fail.
    sdk::ResetLoadersForTests();
    TempDirTest::TearDown();
  }
  // The class and message the loader raised, or "" when it raised nothing.
  static QString Raised(void (*load)()) {
    // Only idsnap::Exception is turned into text. Any other exception escapes and fails the test,
    // and a load that succeeds gives the empty string.
    try {
      load();
    } catch (const idsnap::Exception& e) {
      return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QString();
  }
};

TEST_F(SdkLoaderTest, MissingFileIsTriedAgainAndALoadedSdkIsNeverCheckedAgain) {
  // The first failure is not remembered: after the file appears, the same call succeeds.
  EXPECT_EQ(Raised(LoadEDSDK), QStringLiteral("EInOutError: libEDSDK.so could not be found"));
  EXPECT_FALSE(sdk::IsLoaded(SdkKind::EDS));

  // The built simulator library is placed under the exact name the loader looks for.
  ASSERT_TRUE(test::InstallBackend(test::BuiltBackendDir(), QStringLiteral("libEDSDK.so")));
  EXPECT_EQ(Raised(LoadEDSDK), QString());
  EXPECT_TRUE(sdk::IsLoaded(SdkKind::EDS));

  // Neither the file nor its version is looked at again.
  ASSERT_TRUE(QFile::remove(sdk::BackendPath(SdkKind::EDS)));
  // Once IsLoaded is true, LoadEDSDK returns at once, so deleting the file cannot make it fail.
  EXPECT_EQ(Raised(LoadEDSDK), QString());
  EXPECT_TRUE(sdk::IsLoaded(SdkKind::EDS));
}

TEST_F(SdkLoaderTest, RealCamerasLoadBesideTheProgramAndTheSimulatorFromItsSubFolder) {
  const QString program = idsnap::Paths::ProgramDir();
  // Clearing the variable makes BackendPath give the real-camera path whatever environment the run
  // was started with.
  qunsetenv("REMOTE_SIM_SCENARIO");
  EXPECT_EQ(sdk::BackendPath(SdkKind::EDS), program + QStringLiteral("libEDSDK.so"));
  EXPECT_TRUE(sdk::HasBackend(SdkKind::EDS));
  EXPECT_FALSE(sdk::HasBackend(SdkKind::CD));
  EXPECT_FALSE(sdk::HasBackend(SdkKind::PR));
  // Set, even empty, the variable chooses the simulated cameras.
  test::UseSimulatedBackends();
  EXPECT_EQ(sdk::BackendPath(SdkKind::EDS), program + QStringLiteral("sim/libEDSDK.so"));
  EXPECT_EQ(sdk::BackendPath(SdkKind::CD), program + QStringLiteral("sim/libCDSDK.so"));
  EXPECT_TRUE(sdk::HasBackend(SdkKind::CD));
}

TEST_F(SdkLoaderTest, BrokenBackendsRaiseTheirMessagesAndStayUnloaded) {
  const struct {
    const char* fixture;
    QString raised;
  } cases[] = {
      {"old_version", QStringLiteral("EInOutError: libEDSDK.so is of incorrect file version. Please update the "
                                     "redist files from TShutterlink zip-file")},
      {"missing_entry", QStringLiteral("EAssertionFailed: Assertion failure (EDSDK, EdsGetEvent)")},
      {"not_a_library", QStringLiteral("EInOutError: libEDSDK.so could not be loaded")},
  };
  // Each case runs inside the same test, so the loader is reset at the end of every pass rather
  // than only by TearDown.
  for (const auto& c : cases) {
    // A folder per case: a library once loaded may stay mapped under its path.
    const QString folder = TempPath(QStringLiteral("program_") + QLatin1String(c.fixture));
    ASSERT_TRUE(QDir().mkpath(folder));
    // PathsOverride points the program folder at this case's own folder, so BackendPath(EDS)
    // resolves to the fixture library copied there.
    idsnap::PathsOverride paths(folder, TempPath(QStringLiteral("appdata")), TempPath(QStringLiteral("config")),
                                TempPath(QStringLiteral("tmp")));
    ASSERT_TRUE(test::InstallBackend(test::FixtureDir(c.fixture), QStringLiteral("libEDSDK.so"))) << c.fixture;
    EXPECT_EQ(Raised(LoadEDSDK), c.raised) << c.fixture;
    EXPECT_FALSE(sdk::IsLoaded(SdkKind::EDS)) << c.fixture;
    // A failed load caches nothing, so the second call runs the same check and raises the same
    // text.
    EXPECT_EQ(Raised(LoadEDSDK), c.raised) << c.fixture << ": the next call repeats the check";
    sdk::ResetLoadersForTests();
  }
}

TEST_F(SdkLoaderTest, EveryEntryOfTheThreeSdksIsBoundFromTheProgramFolder) {
  for (const char* name : {"libCDSDK.so", "libPRSDK.so", "libEDSDK.so"})
    ASSERT_TRUE(test::InstallBackend(test::BuiltBackendDir(), QLatin1String(name))) << name;
  LoadCDSDK();
  LoadPRSDK();
  LoadEDSDK();
  for (SdkKind kind : {SdkKind::CD, SdkKind::PR, SdkKind::EDS}) EXPECT_TRUE(sdk::IsLoaded(kind));

  // The table holds the library's own addresses, bound by plain names.
  QLibrary cd(sdk::BackendPath(SdkKind::CD));
  // Loading a path that is already mapped returns the same library, so resolve gives the addresses
  // the loader bound.
  ASSERT_TRUE(cd.load());
  EXPECT_EQ(sdk::BoundEntry(sdk::CDEntry::CDGetReleaseControlFaculty),
            reinterpret_cast<void*>(cd.resolve("CDGetReleaseControlFaculty")));
  QLibrary eds(sdk::BackendPath(SdkKind::EDS));
  ASSERT_TRUE(eds.load());
  // REMOTE_EDS yields the bound function pointer, which lets the macro and the table lookup be
  // checked against the same resolve.
  EXPECT_EQ(reinterpret_cast<void*>(REMOTE_EDS(EdsOpenSession)),
            reinterpret_cast<void*>(eds.resolve("EdsOpenSession")));
  EXPECT_NE(sdk::BoundEntry(sdk::EdsEntry::EdsCreateStream), nullptr);

  // An entry the simulated camera does not serve answers Unimplemented.
  auto unserved = reinterpret_cast<uint32_t (*)()>(sdk::BoundEntry(sdk::EdsEntry::EdsCreateStream));
  EXPECT_EQ(unserved(), 0x1u);
  // These unloads drop only this test's own references; the loader keeps its handles until the
  // reset in TearDown.
  cd.unload();
  eds.unload();
}

}  // namespace
}  // namespace remote

namespace remote {
namespace {

TEST(SleeperTest, TestsRecordTheWaitsAndProductionComesBack) {
  // The production sleeper's address is saved so the test can check it comes back after the
  // recorder is destroyed.
  Sleeper* production = &CurrentSleeper();
  {
    test::RecordingSleeper sleeper;
    CurrentSleeper().Sleep(50);
    CurrentSleeper().Sleep(1000);
    // The recorder keeps each argument in call order, so two calls give exactly these two entries.
    EXPECT_EQ(sleeper.waits(), (std::vector<int32_t>{50, 1000}));
  }
  EXPECT_EQ(&CurrentSleeper(), production);
}

}  // namespace
}  // namespace remote
