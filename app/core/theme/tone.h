#pragma once
// The colour roles that the monitoring views' rules hand to their widgets: a rule says
// "warning" or "faint", the widget looks the colour up in the palette of the moment, so
// a theme change needs no rule to run again.

#include "app/core/theme/theme.h"

namespace velmora {

enum class Tone { text, muted, faint, accent, ok, warn, danger, info, caution };

inline Color toneColor(Tone tone, const Palette& p) {
  switch (tone) {
    case Tone::text:
      return p.text;
    case Tone::muted:
      return p.textMuted;
    case Tone::faint:
      return p.textFaint;
    case Tone::accent:
      return p.accent;
    case Tone::ok:
      return p.ok;
    case Tone::warn:
      return p.warn;
    case Tone::danger:
      return p.danger;
    case Tone::info:
      return p.info;
    case Tone::caution:
      return p.caution;
  }
  return p.text;
}

}  // namespace velmora
