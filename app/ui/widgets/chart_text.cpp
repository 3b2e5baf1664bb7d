#include "app/ui/widgets/chart_text.h"

#include <algorithm>
#include <functional>

#include <glib-object.h>
#include <pango/pangocairo.h>

namespace velmora {

namespace {

std::size_t hashOf(std::string_view text, const TextStyle& style) {
  std::size_t h = std::hash<std::string_view>{}(text);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<double>{}(style.sizePx));
  mix(style.bold ? 1 : 0);
  mix(std::hash<double>{}(style.blockWidth));
  return h;
}

}  // namespace

void TextLayoutCache::GObjectUnref::operator()(void* object) const {
  g_object_unref(object);
}

void TextLayoutCache::FontOptionsDestroy::operator()(cairo_font_options_t* options) const {
  cairo_font_options_destroy(options);
}

TextLayoutCache& TextLayoutCache::forUiThread() {
  static TextLayoutCache cache;
  return cache;
}

TextLayoutCache::TextLayoutCache()
    : scratchSurfaceOptions_(cairo_font_options_create()),
      scratchDrawOptions_(cairo_font_options_create()) {
  entries_.reserve(kCapacity);
  targets_.reserve(kTargetCapacity);
}

TextLayoutCache::~TextLayoutCache() = default;

TextLayoutCache::Target& TextLayoutCache::targetFor(cairo_t* cr) {
  // Pango sets text by the target's font options (hinting, antialiasing) and by the
  // drawing scale, not by where on the target the text goes.
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  cairo_surface_get_font_options(cairo_get_target(cr), scratchSurfaceOptions_.get());
  cairo_get_font_options(cr, scratchDrawOptions_.get());
  PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  ++clock_;
  for (Target& target : targets_) {
    if (target.xx == matrix.xx && target.yx == matrix.yx && target.xy == matrix.xy &&
        target.yy == matrix.yy && target.fontMap == fontMap &&
        cairo_font_options_equal(target.surfaceOptions.get(), scratchSurfaceOptions_.get()) &&
        cairo_font_options_equal(target.drawOptions.get(), scratchDrawOptions_.get())) {
      target.lastUse = clock_;
      return target;
    }
  }
  if (targets_.size() == kTargetCapacity) {
    auto oldest =
        std::min_element(targets_.begin(), targets_.end(),
                         [](const Target& a, const Target& b) { return a.lastUse < b.lastUse; });
    const std::uint64_t gone = oldest->id;
    std::erase_if(entries_, [gone](const Entry& e) { return e.target == gone; });
    targets_.erase(oldest);
  }
  Target target;
  target.id = nextTargetId_++;
  target.xx = matrix.xx;
  target.yx = matrix.yx;
  target.xy = matrix.xy;
  target.yy = matrix.yy;
  target.surfaceOptions.reset(cairo_font_options_copy(scratchSurfaceOptions_.get()));
  target.drawOptions.reset(cairo_font_options_copy(scratchDrawOptions_.get()));
  target.fontMap = fontMap;
  target.context.reset(pango_cairo_create_context(cr));
  target.lastUse = clock_;
  targets_.push_back(std::move(target));
  return targets_.back();
}

PangoLayout* TextLayoutCache::newLayout(PangoContext* context, std::string_view text,
                                        const TextStyle& style) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_absolute_size(font, style.sizePx * PANGO_SCALE);
  if (style.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (style.blockWidth > 0) {
    pango_layout_set_width(layout, static_cast<int>(style.blockWidth * PANGO_SCALE));
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

PangoLayout* TextLayoutCache::layout(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view text,
                                     const TextStyle& style) {
  const Target& target = targetFor(cr->cobj());
  const std::size_t hash = hashOf(text, style);
  for (Entry& entry : entries_) {
    if (entry.hash == hash && entry.target == target.id && entry.style == style &&
        entry.text == text) {
      entry.lastUse = clock_;
      return entry.layout.get();
    }
  }
  if (entries_.size() == kCapacity) {
    auto oldest =
        std::min_element(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    entries_.erase(oldest);
  }
  Entry entry;
  entry.target = target.id;
  entry.hash = hash;
  entry.text = std::string(text);
  entry.style = style;
  entry.layout.reset(newLayout(target.context.get(), text, style));
  entry.lastUse = clock_;
  entries_.push_back(std::move(entry));
  return entries_.back().layout.get();
}

}  // namespace velmora
