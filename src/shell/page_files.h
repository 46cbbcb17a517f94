// SPDX-License-Identifier: MIT
// In a browser the magazine's files come over the network: the program file
// and the headline font at once, an issue's music and pages only when the
// reader first opens them. Every name is there from the start (the catalogue
// needs names only); a file's bytes may follow. Elsewhere they are all there.
#pragma once

#include <string>

namespace shell {

// Asks the page for the named file of the magazine folder without waiting
// for it: the reader will open it soon.
void FetchFileSoon(const std::string& name);
// Returns once the named file has come, asking the page for it if it has not
// yet, and yielding to the page a frame at a time meanwhile, as the reader's
// sleeps do. A name the page does not know is there at once (or missing, as
// the reader finds out when it opens it).
void AwaitFile(const std::string& name);

}  // namespace shell
