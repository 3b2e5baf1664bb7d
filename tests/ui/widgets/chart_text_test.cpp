// Kept text layouts draw exactly what a layout set afresh for the same target draws,
// and the cache stays within its bounds.
#include "app/ui/widgets/chart_text.h"

#include <cstring>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/traffic_charts.h"

namespace velmora {
namespace {

constexpr Color kInk{0xffe6e6e6};

struct Target {
  Target() : surface(Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 240, 60)) {
    cr = Cairo::Context::create(surface);
  }
  std::vector<unsigned char> pixels() {
    surface->flush();
    const auto* data = surface->get_data();
    return {data, data + surface->get_stride() * surface->get_height()};
  }
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  Cairo::RefPtr<Cairo::Context> cr;
};

// How text was drawn before layouts were kept: a layout set for this one drawing.
void drawFresh(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double sizePx,
               bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_from_string("Sans");
  pango_font_description_set_absolute_size(font, sizePx * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  setSourceColor(cr, kInk);
  cr->move_to(3, 4);
  pango_cairo_show_layout(cr->cobj(), layout);
  g_object_unref(layout);
}

void drawKept(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double sizePx,
              bool bold) {
  drawText(cr, text, 3, 4, sizePx, bold, kInk);
}

// Targets that set the same text differently: plain, with full hinting and hinted
// metrics, and drawn at 1.5 times the size.
void prepare(Target& target, int kind) {
  if (kind == 1) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(target.cr->cobj(), options);
    cairo_font_options_destroy(options);
  } else if (kind == 2) {
    target.cr->scale(1.5, 1.5);
  }
}

TEST(TextLayoutCache, KeptLayoutsDrawWhatFreshOnesDrawOnEveryKindOfTarget) {
  const std::string text = "IN: 512.0 KB/s · wåg";
  // Alternating between targets, as a window and a measuring surface do.
  for (int round = 0; round < 2; ++round) {
    for (int kind = 0; kind < 3; ++kind) {
      for (const auto& [size, bold] : {std::pair{8.0, true}, std::pair{12.0, false}}) {
        Target fresh;
        Target kept;
        prepare(fresh, kind);
        prepare(kept, kind);
        drawFresh(fresh.cr, text, size, bold);
        drawKept(kept.cr, text, size, bold);
        EXPECT_EQ(fresh.pixels(), kept.pixels())
            << "round " << round << ", target " << kind << ", size " << size;
      }
    }
  }
  // The three kinds of target gave different pictures, so the comparison can tell
  // a layout set for one of them from one set for another.
  std::vector<std::vector<unsigned char>> pictures;
  for (int kind = 0; kind < 3; ++kind) {
    Target target;
    prepare(target, kind);
    drawFresh(target.cr, text, 12, false);
    pictures.push_back(target.pixels());
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[0], pictures[2]);
}

TEST(TextLayoutCache, SetsEachTextOnceAndStaysWithinItsBounds) {
  TextLayoutCache cache;
  Target target;
  PangoLayout* first = cache.layout(target.cr, "50 KB/s", {8, true});
  EXPECT_EQ(cache.layout(target.cr, "50 KB/s", {8, true}), first);
  EXPECT_NE(cache.layout(target.cr, "50 KB/s", {8, false}), first);
  EXPECT_NE(cache.layout(target.cr, "50 KB/s", {8, true, 120}), first);
  // Moving the origin does not change how a text is set.
  target.cr->translate(17.5, 3.25);
  EXPECT_EQ(cache.layout(target.cr, "50 KB/s", {8, true}), first);
  EXPECT_EQ(cache.targetCount(), 1u);

  for (int i = 0; i < static_cast<int>(TextLayoutCache::kCapacity) + 20; ++i)
    cache.layout(target.cr, std::to_string(i) + " KB/s", {8, true});
  EXPECT_EQ(cache.size(), TextLayoutCache::kCapacity);

  for (int i = 1; i <= static_cast<int>(TextLayoutCache::kTargetCapacity) + 2; ++i) {
    Target scaled;
    scaled.cr->scale(i, i);
    cache.layout(scaled.cr, "50 KB/s", {8, true});
  }
  EXPECT_EQ(cache.targetCount(), TextLayoutCache::kTargetCapacity);
}

TEST(TextLayoutCache, AKeptLayoutIsSetAnewWhenTheFontsChange) {
  TextLayoutCache cache;
  Target target;
  PangoLayout* layout = cache.layout(target.cr, "0 KB/s", {8, true});
  pango_layout_get_pixel_size(layout, nullptr, nullptr);
  const unsigned before = pango_layout_get_serial(layout);
  pango_font_map_changed(pango_cairo_font_map_get_default());
  ASSERT_EQ(cache.layout(target.cr, "0 KB/s", {8, true}), layout);
  EXPECT_NE(pango_layout_get_serial(layout), before);
}

}  // namespace
}  // namespace velmora
