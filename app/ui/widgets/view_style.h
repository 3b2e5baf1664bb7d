#pragma once
// Style rules of one view, built from the palette: installed for the default screen the
// first time a view asks for them and rebuilt on every theme change, like the
// application style (theme_ui.h). Views name their own style classes in them.

#include <string>

#include "app/core/theme/theme.h"

namespace velmora {

using ViewStyleBuilder = std::string (*)(const Palette& palette);

// Installs the rules made by `build` (once per builder; later calls do nothing). Needs an
// initialised toolkit.
void installViewStyle(ViewStyleBuilder build);

}  // namespace velmora
