// SPDX-License-Identifier: MIT
// In a browser the magazine's files come over the network while the setup
// screen is shown (it needs the program file only); the reader waits for the
// rest before it goes past that screen. Elsewhere they are all there.
#pragma once

namespace shell {

// Returns once the page says every file of the magazine has come, yielding to
// the page a frame at a time meanwhile, as the reader's sleeps do.
void AwaitMagazineFiles();

}  // namespace shell
