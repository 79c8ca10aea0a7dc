// The web camera's V4L2 source controls over stand-in devices: finding a
// device by name and instance, its inputs, the D/K channel table in the
// tuner's units, and the signal of a tuner or an input.
#include "editor/video_source.h"

#include <gtest/gtest.h>

#include "fake_v4l2.h"

namespace idsnap::test {
namespace {

TEST(VideoSource, DkChannelTable) {
  const struct {
    int channel;
    double mhz;
  } cases[] = {{1, 49.75},   {2, 59.25}, {5, 93.25}, {6, 175.25}, {12, 223.25}, {21, 471.25}, {22, 479.25},
               {69, 855.25}, {0, 0},     {13, 0},    {20, 0},     {70, 0},      {-1, 0}};
  // Channels 1 to 12 and 21 to 69 map to frequencies, and every other number gives 0. Within a
  // band the step is 8 MHz: for example 471.25 + 8 × (69 − 21) = 855.25.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DkChannelMhz(c.channel), c.mhz) << c.channel;
}

class VideoSourceTest : public ::testing::Test {
 protected:
  // A metadata node of the card first, then two capture cards of one name
  // and a camera without inputs.
  void SetUp() override {
    // The metadata node is not a capture device, so instance 0 of "TV Card" is devices[1],
    // instance 1 is devices[2], and there is no instance 2.
    v4l2.devices = {
        {.card = "TV Card", .capture = false, .inputs = {{"Meta"}}},
        {.card = "TV Card", .inputs = {{"Television", true}, {"Composite", false, V4L2_IN_ST_NO_SIGNAL}}},
        {.card = "TV Card", .inputs = {{"S-Video"}}},
        {.card = "USB Camera"},
    };
  }
  ScopedFakeV4l2 v4l2;
};

TEST_F(VideoSourceTest, InstanceCountsCaptureDevicesOfTheSameName) {
  {
    VideoSource first("TV Card", 0);
    ASSERT_TRUE(first.IsOpen());
    EXPECT_EQ(first.Inputs(), QStringList({"Television", "Composite"}));
    EXPECT_EQ(VideoSource("TV Card", 1).Inputs(), QStringList({"S-Video"}));
    EXPECT_FALSE(VideoSource("TV Card", 2).IsOpen());
    EXPECT_FALSE(VideoSource("Other", 0).IsOpen());
    EXPECT_EQ(VideoSource("Other", 0).Inputs(), QStringList());
    EXPECT_EQ(VideoSource("Other", 0).Signal(), SourceSignal::Unknown);
  }
  // The fake counts nodes that are still open, so 0 shows that every VideoSource closed its node
  // when it went out of scope.
  EXPECT_EQ(v4l2.open, 0) << "every node closed again";
}

TEST_F(VideoSourceTest, InputsSelectAndTheSignalComesFromTunerOrStatus) {
  FakeV4l2::Device& card = v4l2.devices[1];
  VideoSource source("TV Card", 0);
  EXPECT_EQ(source.CurrentInput(), 0);
  // On the tuner input, Signal() follows the fake's tuner signal, which starts at zero. Setting it
  // to a nonzero value turns the result into Signal.
  EXPECT_EQ(source.Signal(), SourceSignal::NoSignal) << "the tuner hears nothing";
  card.signal = 0xFFFF;
  EXPECT_EQ(source.Signal(), SourceSignal::Signal);

  ASSERT_TRUE(source.SelectInput(1));
  EXPECT_EQ(card.current, 1);
  EXPECT_EQ(source.CurrentInput(), 1);
  // The composite input has no tuner, so its V4L2 status flag decides the signal. Clearing the
  // status turns it into Signal.
  EXPECT_EQ(source.Signal(), SourceSignal::NoSignal) << "the composite input's status";
  card.inputs[1].status = 0;
  EXPECT_EQ(source.Signal(), SourceSignal::Signal);
  // Index 2 is past the card's two inputs. The call fails and the card stays on input 1.
  EXPECT_FALSE(source.SelectInput(2));
  EXPECT_EQ(card.current, 1);
}

TEST_F(VideoSourceTest, ChannelsTuneInTheTunersUnits) {
  FakeV4l2::Device& card = v4l2.devices[1];
  VideoSource source("TV Card", 0);
  ASSERT_TRUE(source.SetChannel(21));
  // 471.25 MHz divided by 62.5 Hz gives 7,540,000.
  EXPECT_EQ(card.frequency, 7540000u) << "471.25 MHz in 62.5 Hz steps";
  // With tunerLow cleared, the fake tuner counts in 62.5 kHz steps: 49.75 / 0.0625 = 796, and
  // 175.25 / 0.0625 = 2804.
  card.tunerLow = false;
  ASSERT_TRUE(source.SetChannel(1));
  EXPECT_EQ(card.frequency, 796u) << "49.75 MHz in 62.5 kHz steps";
  ASSERT_TRUE(source.SetChannel(6));
  EXPECT_EQ(card.frequency, 2804u);

  // The frequency is cleared so the final check proves that none of the refused calls wrote one.
  card.frequency.reset();
  EXPECT_FALSE(source.SetChannel(0)) << "not a channel";
  // Channel 15 lies in the 13 to 20 gap, which has no frequency.
  EXPECT_FALSE(source.SetChannel(15));
  ASSERT_TRUE(source.SelectInput(1));
  EXPECT_FALSE(source.SetChannel(21)) << "the composite input has no tuner";
  EXPECT_FALSE(card.frequency.has_value());
}

TEST_F(VideoSourceTest, DeviceWithoutInputsOrTunerHasNothingToShow) {
  VideoSource camera("USB Camera", 0);
  ASSERT_TRUE(camera.IsOpen());
  EXPECT_EQ(camera.Inputs(), QStringList());
  // With no inputs, CurrentInput() gives -1, and neither a channel nor an input can be set.
  EXPECT_EQ(camera.CurrentInput(), -1);
  EXPECT_EQ(camera.Signal(), SourceSignal::Unknown);
  EXPECT_FALSE(camera.SetChannel(21));
  EXPECT_FALSE(camera.SelectInput(0));
}

}  // namespace
}  // namespace idsnap::test
