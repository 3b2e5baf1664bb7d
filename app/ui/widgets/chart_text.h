#pragma once
// Text layouts for custom drawing, kept from one frame to the next.
//
// Setting a text (font lookup, shaping, line breaking) costs far more than drawing it,
// and a chart draws the same few texts on every frame. The cache sets each text once
// per style and kind of drawing target (the target's font options and the drawing
// scale) and hands the same layout out again; Pango sets it anew by itself when the
// fonts of the system change. One cache serves the UI thread; it is not thread-safe.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <cairomm/context.h>
#include <pango/pango.h>

namespace velmora {

// How a text is set: `sizePx` pixels high in the "Sans" family, bold or regular, and
// either on one line at its natural width (`blockWidth` 0) or wrapped at word or
// character boundaries and centred within `blockWidth` pixels.
struct TextStyle {
  double sizePx = 12;
  bool bold = false;
  double blockWidth = 0;

  bool operator==(const TextStyle&) const = default;
};

class TextLayoutCache {
 public:
  // At most this many layouts are kept; the least recently used goes first.
  static constexpr std::size_t kCapacity = 128;
  // At most this many kinds of drawing target are served at once.
  static constexpr std::size_t kTargetCapacity = 4;

  // The cache of the UI thread.
  static TextLayoutCache& forUiThread();

  TextLayoutCache();
  ~TextLayoutCache();
  TextLayoutCache(const TextLayoutCache&) = delete;
  TextLayoutCache& operator=(const TextLayoutCache&) = delete;

  // A layout of `text` in `style`, ready to be drawn on `cr` or measured. It belongs to
  // the cache and stays valid until the next call.
  PangoLayout* layout(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view text,
                      const TextStyle& style);

  std::size_t size() const { return entries_.size(); }
  std::size_t targetCount() const { return targets_.size(); }

 private:
  struct GObjectUnref {
    void operator()(void* object) const;
  };
  struct FontOptionsDestroy {
    void operator()(cairo_font_options_t* options) const;
  };
  using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsDestroy>;

  // What Pango needs to know of a drawing target to set text for it.
  struct Target {
    std::uint64_t id = 0;
    double xx = 1, yx = 0, xy = 0, yy = 1;
    FontOptions surfaceOptions;
    FontOptions drawOptions;
    PangoFontMap* fontMap = nullptr;
    std::unique_ptr<PangoContext, GObjectUnref> context;
    std::uint64_t lastUse = 0;
  };
  struct Entry {
    std::uint64_t target = 0;
    std::size_t hash = 0;
    std::string text;
    TextStyle style;
    std::unique_ptr<PangoLayout, GObjectUnref> layout;
    std::uint64_t lastUse = 0;
  };

  Target& targetFor(cairo_t* cr);
  PangoLayout* newLayout(PangoContext* context, std::string_view text, const TextStyle& style);

  std::vector<Target> targets_;
  std::vector<Entry> entries_;
  FontOptions scratchSurfaceOptions_;
  FontOptions scratchDrawOptions_;
  std::uint64_t clock_ = 0;
  std::uint64_t nextTargetId_ = 1;
};

}  // namespace velmora
