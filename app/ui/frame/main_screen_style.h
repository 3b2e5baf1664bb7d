#pragma once
// The style rules of the main screen, its navigation, banners and change bar, and of the
// pending-changes review, built from the palette (so they follow the theme).

#include <string>

#include "app/core/theme/theme.h"

namespace velmora {

std::string mainScreenStyle(const Palette& palette);

// Installs mainScreenStyle() for the default screen (once). Needs an initialised toolkit.
void installMainScreenStyle();

}  // namespace velmora
