// SPDX-License-Identifier: MIT
// Playing through the host's audio device (SDL's dummy video and disk audio
// drivers stand in for a desktop), and the device error when there is none.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "music/music_fixture.h"
#include "music/music_playback.h"
#include "host/host.h"
#include "setup/settings_record.h"

namespace music_test {
namespace {

// Starts the window backend with the given audio driver, then runs body.
// scriptPath: events for the window (an error report waits for one).
ChildResult WithWindow(const std::string& audioDriver, const std::function<void()>& body,
                       const std::string& scriptPath = "") {
  return RunChild([&] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
    host::HostOptions options;
    options.scriptPath = scriptPath;
    std::string error;
    if (!host::HostStart(options, error)) {
      std::printf("no window: %s\n", error.c_str());
      return;
    }
    body();
    host::HostStop();
  });
}

TEST_F(MusicTest, CardsPlayThroughTheHostDevice) {
  Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));
  const auto raw = dir_.path() / "device.raw";
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  // Sound Blaster: the device gets 8-bit unsigned mono at the card's rate.
  setup::Settings() = {3, 1, 1, 1, 22000, 255};
  const ChildResult r = WithWindow("disk", [] {
    music::StartMusic("QX0195.002");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    music::StopMusic();
  });
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_EQ(r.out, "");
  const std::string bytes = testing_support::ReadFileBytes(raw);
  ASSERT_GT(bytes.size(), 2048u);
  int peak = 0;
  for (char c : bytes) peak = std::max(peak, std::abs(static_cast<uint8_t>(c) - 128));
  EXPECT_GT(peak, 10);
}

TEST_F(MusicTest, NoHostAudioDeviceIsASoundDeviceError) {
  setup::Settings().deviceIndex = 2;
  // The report stays on the window's text screen until a key: here the end
  // of a script that holds none.
  const std::string script = Write("empty.txt", "");
  const ChildResult r = WithWindow("no-such-driver", [] { music::StartMusic("QX0195.002"); }, script);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "DMF-Error:\nDMF Player ERROR: sounddevice error\n\n");

  // Without a card nothing needs the device, and the music still runs.
  setup::Settings().deviceIndex = 1;
  Write("QX0195.002", tools::WriteDmf(tools::DemoTune()));
  const ChildResult silent = WithWindow("no-such-driver", [] {
    music::StartMusic("QX0195.002");
    music::StopMusic();
  });
  EXPECT_EQ(silent.exitCode, 0);
  EXPECT_EQ(silent.out, "");
}

}  // namespace
}  // namespace music_test
