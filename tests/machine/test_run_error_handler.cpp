// SPDX-License-Identifier: MIT
// Taking over the run-time error stop, as the fuzzing harnesses do.
#include <gtest/gtest.h>

#include <string>

#include "machine/dos_file.h"
#include "support/test_support.h"

namespace {

// Carries the code and place that the run-time error stop passed to the handler.
struct Stopped {
  int code;
  std::string place;
};

// Throwing instead of returning unwinds out of OpenOrStop, so the catch below sees the values the
// stop reported.
void Throw(int code, std::string_view place) { throw Stopped{code, std::string(place)}; }

TEST(RunErrorHandlerTest, TakesOverTheStopUntilCleared) {
  testing_support::TempDir dir;
  testing_support::ScopedCwd cwd(dir.path());
  machine::DosFile file;
  machine::SetRunErrorHandler(Throw);
  try {
    machine::OpenOrStop("QX0199.003", file, "ReadArticleIndex");
    ADD_FAILURE() << "the stop went on";
  } catch (const Stopped& stop) {
    EXPECT_EQ(stop.code, machine::kErrFileNotFound);
    EXPECT_EQ(stop.place, "ReadArticleIndex");
  }
  // Passing nullptr clears the handler, so RunError exits again with its code as the exit status.
  machine::SetRunErrorHandler(nullptr);
  EXPECT_EXIT(machine::RunError(machine::kErrReadPastEnd, "ShowPage"),
              ::testing::ExitedWithCode(machine::kErrReadPastEnd), "");
}

}  // namespace
