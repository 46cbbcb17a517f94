// SPDX-License-Identifier: MIT
// Playing modules: the versions the sound system takes, the cards, the volume,
// restarting with another file, and the headless recording in step with the clock.
#include "music/music_fixture.h"
#include "music/music_playback.h"
#include "machine/waits.h"
#include "machine/sound_system.h"
#include "setup/settings_record.h"

namespace music_test {
namespace {

// The threshold separates playing from silent recordings.
constexpr int kAudible = 1000;  // the demo tune peaks well above this

// Plays a module file with the current settings for ms of virtual time and
// returns the recording.
Recording PlayFor(const std::string& wav, const std::string& file, uint32_t ms) {
  // This is EXPECT rather than ASSERT because the helper returns a value. If the path is refused,
  // FinishRecording gives an empty recording whose peak is 0, so the caller's check fails.
  EXPECT_TRUE(machine::SetAudioRecordPath(wav));
  music::StartMusic(file);
  AdvanceClock(ms);
  music::StopMusic();
  return FinishRecording(wav);
}

TEST_F(MusicTest, PlayerConfigFromSettings) {
  // In both cases the device is one less than the first setting (3 gives 2, 5 gives 4), and the
  // rate is the Hz value divided by 1000.
  const machine::PlayerConfig c = music::PlayerConfigFrom({3, 2, 5, 4, 22000, 200});
  EXPECT_EQ(c.device, 2);
  EXPECT_EQ(c.port, 0x220);
  EXPECT_EQ(c.irq, 11);
  EXPECT_EQ(c.dma, 5);
  EXPECT_EQ(c.rateKHz, 22);
  EXPECT_EQ(c.bufferKB, 2);
  EXPECT_EQ(c.voices, 32);
  EXPECT_EQ(c.amplification, 7);
  const machine::PlayerConfig last = music::PlayerConfigFrom({5, 6, 7, 6, 44000, 0});
  EXPECT_EQ(last.device, 4);
  EXPECT_EQ(last.port, 0x260);
  EXPECT_EQ(last.irq, 15);
  EXPECT_EQ(last.dma, 7);
  EXPECT_EQ(last.rateKHz, 44);
}

TEST_F(MusicTest, VersionsSixToEightPlay) {
  setup::Settings().deviceIndex = 2;
  for (uint8_t version : {6, 7, 8}) {
    SCOPED_TRACE(static_cast<int>(version));
    Write("QX0195.002", tools::WriteDmf(tools::DemoTune(version)));
    const Recording r = PlayFor(WavPath(), "QX0195.002", 2000);
    EXPECT_GT(Peak(r, 0, r.Frames()), kAudible);
  }
}

// The file is written in lower case but opened in upper case. The extra INFO and CMSG chunks must
// be passed over without stopping playback.
TEST_F(MusicTest, UnknownChunksAreSkippedAndNamesMatchInAnyCase) {
  setup::Settings().deviceIndex = 2;
  tools::DmfModule m = tools::DemoTune();
  m.extraChunks = {{"INFO", "made for the tests"}, {"CMSG", std::string(33, '\x01')}};
  Write("qx0195.002", tools::WriteDmf(m));
  const Recording r = PlayFor(WavPath(), "QX0195.002", 2000);
  EXPECT_GT(Peak(r, 0, r.Frames()), kAudible);
}

// Recording starts at SetAudioRecordPath, not at StartMusic. The 20 s recording therefore holds 1
// s of silence, then 19 s of music, and the tune is 15.36 s long, so the last second comes from
// its second pass.
TEST_F(MusicTest, RecordingFollowsTheClockAndTheTuneLoops) {
  setup::Settings().deviceIndex = 2;
  Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));  // 15.36 s long
  ASSERT_TRUE(machine::SetAudioRecordPath(WavPath()));
  AdvanceClock(1000);  // before the music starts: silence
  music::StartMusic("QX0195.002");
  AdvanceClock(19000);
  // Playback is not stopped first; FinishRecording ends the recording, and the destructor resets
  // the sound system.
  const Recording r = FinishRecording(WavPath());
  EXPECT_EQ(r.rate, 44100u);
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(machine::ClockMilliseconds(), 20000u);
  EXPECT_EQ(r.Frames(), 20u * 44100);
  EXPECT_EQ(Peak(r, 0, 44100), 0);
  EXPECT_GT(Peak(r, 44100, 2 * 44100), kAudible);
  EXPECT_GT(Peak(r, 19 * 44100, 20 * 44100), kAudible);  // second time round
}

// The recording holds what the card made, at its own rate and sample format.
TEST_F(MusicTest, EveryCardPlaysAndNoDeviceIsSilent) {
  Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));
  struct Card {
    uint32_t rate;
    uint16_t channels, bits;
  };
  // The table is indexed by device − 1. Devices 1 and 2 record 44100 Hz stereo 16-bit whatever
  // rate is set; the others record at their configured rate and format.
  const Card cards[] = {{44100, 2, 16}, {44100, 2, 16}, {11000, 1, 8}, {22000, 2, 8}, {22000, 2, 16}};
  for (uint8_t device = 1; device <= 5; ++device) {
    SCOPED_TRACE(static_cast<int>(device));
    const Card& card = cards[device - 1];
    setup::Settings() = {device, 1, 1, 1, static_cast<uint16_t>(device == 3 ? 11000 : 22000), 255};
    ASSERT_TRUE(machine::SetAudioRecordPath(WavPath()));
    music::StartMusic("QX0195.002");
    // The values start at 9, so a PlayerStatus that wrote nothing would fail both checks.
    uint8_t error = 9, state = 9;
    machine::PlayerStatus(error, state);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(state, 2);  // playing, even with nothing to hear
    AdvanceClock(1500);
    music::StopMusic();
    const Recording r = FinishRecording(WavPath());
    EXPECT_EQ(r.rate, card.rate);
    EXPECT_EQ(r.channels, card.channels);
    EXPECT_EQ(r.bits, card.bits);
    // The frame count is exact: for device 3, 1500 × 11000 / 1000 = 16500 frames.
    EXPECT_EQ(r.Frames(), 1500u * card.rate / 1000);
    if (device == 1)
      EXPECT_EQ(Peak(r, 0, r.Frames()), 0);
    else
      EXPECT_GT(Peak(r, 0, r.Frames()), kAudible);
  }
}

// Devices 2 and 3 are both checked. Volume 0 from the start must give pure silence, and later
// changes during playback must take effect within a tenth of a second.
TEST_F(MusicTest, VolumeIsALinearGainAppliedAtOnce) {
  Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));
  for (uint8_t device : {2, 3}) {
    SCOPED_TRACE(static_cast<int>(device));
    setup::Settings().deviceIndex = device;
    setup::Settings().volume = 0;
    const Recording mute = PlayFor(WavPath(), "QX0195.002", 1000);
    EXPECT_EQ(Peak(mute, 0, mute.Frames()), 0);

    setup::Settings().volume = 255;
    ASSERT_TRUE(machine::SetAudioRecordPath(WavPath()));
    music::StartMusic("QX0195.002");
    AdvanceClock(1000);
    music::SetMusicVolume(0);
    AdvanceClock(1000);
    music::SetMusicVolume(255);
    AdvanceClock(1000);
    music::StopMusic();
    const Recording r = FinishRecording(WavPath());
    const size_t second = r.rate;
    EXPECT_GT(Peak(r, 0, second), kAudible);
    // At 44100 Hz this window covers frames 48510 to 88200, skipping the first 4410 frames after
    // the change.
    EXPECT_EQ(Peak(r, second + second / 10, 2 * second), 0);  // within a tenth of a second
    EXPECT_GT(Peak(r, 2 * second + second / 10, 3 * second), kAudible);
  }
}

TEST_F(MusicTest, RestartPlaysTheNewFileAtTheVolumeThenSet) {
  setup::Settings().deviceIndex = 2;
  Write("QX0195.002", tools::WriteDmf(SilentTune()));
  Write("QX0295.002", tools::WriteDmf(tools::DemoTune()));
  // The reference recording goes to its own file, so it does not share out.wav with the run that
  // follows.
  const Recording full = PlayFor((dir_.path() / "full.wav").string(), "QX0295.002", 1000);
  const int fullPeak = Peak(full, 0, full.Frames());
  ASSERT_GT(fullPeak, kAudible);

  ASSERT_TRUE(machine::SetAudioRecordPath(WavPath()));
  music::StartMusic("QX0195.002");
  AdvanceClock(1000);
  music::StopMusic();
  uint8_t error = 9, state = 9;
  machine::PlayerStatus(error, state);
  // State 0 after StopMusic means the first module was released before the second start.
  EXPECT_EQ(state, 0);  // released
  setup::Settings().volume = 85;
  music::StartMusic("QX0295.002");
  AdvanceClock(1000);
  music::StopMusic();
  const Recording r = FinishRecording(WavPath());
  EXPECT_EQ(Peak(r, 0, 44100), 0);
  const int peak = Peak(r, 44100, r.Frames());
  // 85/255 is one third, so a linear gain gives a third of the full peak, within 2% of the full
  // peak either way.
  EXPECT_NEAR(peak, fullPeak / 3, fullPeak / 50);
}

TEST_F(MusicTest, RecordingToAnUnwritablePathIsRefused) {
  EXPECT_FALSE(machine::SetAudioRecordPath((dir_.path() / "no-such-dir" / "out.wav").string()));
}

}  // namespace
}  // namespace music_test
