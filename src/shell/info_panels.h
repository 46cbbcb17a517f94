// SPDX-License-Identifier: MIT
// The information panel and the volume panel.
#pragma once

#include "shell/issue_panel.h"

namespace shell {

constexpr PanelGeometry InfoPanelGeometry{480, 607, 298, 31, 60, 35, 22};
constexpr PanelGeometry VolumePanelGeometry{608, 701, 418, 31, 60, 40, 9};

// Shows the information artwork until Esc, Enter or its close button.
void RunInfoPanel();
// Lets the music's volume be changed by one step per key or click until closed.
void RunVolumePanel();

}  // namespace shell
