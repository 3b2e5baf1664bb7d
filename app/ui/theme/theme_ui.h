#pragma once
// The application style on the screen: the style sheet of theme_css.h installed for the
// default screen and reloaded on every change of AppTheme::instance(), so every view
// restyles at once (colour changes fade over kThemeTransitionMs).

#include <cairomm/context.h>

#include "app/core/theme/theme.h"

namespace velmora {

// Installs the style for the default screen (once; later calls do nothing), after
// useFontHinting. Needs an initialised toolkit.
void installApplicationStyle();

// The application's font (Roboto, as Debian ships it) carries no hinting of its own: at
// medium or full hinting the toolkit's auto-hinter drops narrow glyphs at some sizes (the
// colon of "localhost:8443" vanished from the address field). Where the desktop asks for
// medium or full hinting, slight hinting is used instead; other choices are kept.
void useFontHinting();

// For custom drawing: use `color` (with its alpha) as the source colour. Read the
// colour from AppColors while drawing, so the drawing follows the theme.
void setSourceColor(const Cairo::RefPtr<Cairo::Context>& cr, Color color);

}  // namespace velmora
