#pragma once
// The application-wide look as a GTK style sheet generated from a palette: Roboto
// text, outlined fields with their label above, accent buttons, cards, dialogs,
// switches, chips, tooltips, notices and the dialog building blocks. Installing it is
// the UI layer's job (theme_ui.h); this part is pure so it can be checked without a
// display.
//
// Style classes for views:
//   card                    a surface with border and rounded corners
//   accent                  filled primary button (also suggested-action)
//   danger                  filled red button (also destructive-action)
//   text-button             borderless text button in the accent colour
//   icon-button             round borderless button holding an icon
//   icon                    a label drawn with the Material icon font
//   chip, chip.selected     small outlined toggle, tinted when selected
//   notice.{success,info,error,warning,rollback}   the short messages at the bottom
//   field, field-label      an outlined text field with its label above
//   dialog-surface, dialog-title, dialog-section(-header|-title|-body)
//   muted, faint, accent-text, ok-text, warn-text, danger-text, caution-text, info-text
//   heading                 15 pt bold accent title of a card

#include <string>

#include "app/core/theme/theme.h"

namespace velmora {

// The theme changes colours over this many milliseconds.
inline constexpr int kThemeTransitionMs = 200;

std::string buildApplicationCss(const Palette& palette);

}  // namespace velmora
