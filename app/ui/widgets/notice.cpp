#include "app/ui/widgets/notice.h"

#include <array>

namespace velmora {

namespace {

// Style classes of the application style (theme_css.cpp) for each colour.
constexpr std::array<const char*, 5> kColorClasses{"success", "info", "error", "rollback",
                                                   "progress"};

const char* colorClass(NoticeColor color) {
  return kColorClasses[static_cast<int>(color)];
}

}  // namespace

NoticeArea::NoticeArea(TimerSource& timers) : timers_(timers), strip_(Gtk::ORIENTATION_HORIZONTAL) {
  strip_.get_style_context()->add_class("notice");
  strip_.set_halign(Gtk::ALIGN_CENTER);
  strip_.set_valign(Gtk::ALIGN_END);
  strip_.set_margin_bottom(16);
  strip_.set_margin_start(16);
  strip_.set_margin_end(16);
  label_.set_line_wrap(true);
  label_.set_max_width_chars(80);
  label_.set_xalign(0);
  strip_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  label_.show();
  add_overlay(strip_);
  set_overlay_pass_through(strip_, false);
  strip_.set_no_show_all(true);
  strip_.hide();
}

void NoticeArea::show(const Glib::ustring& text, NoticeColor color, Millis duration) {
  auto style = strip_.get_style_context();
  for (const char* name : kColorClasses)
    style->remove_class(name);
  style->add_class(colorClass(color));
  color_ = color;
  label_.set_text(text);
  strip_.get_accessible()->set_name(text);
  strip_.show();
  timer_.cancel();
  timer_.startOnce(timers_, duration, [this] { dismiss(); });
}

void NoticeArea::dismiss() {
  timer_.cancel();
  strip_.hide();
}

NoticeArea* NoticeArea::of(Gtk::Widget& widget) {
  for (Gtk::Widget* at = &widget; at != nullptr; at = at->get_parent()) {
    if (auto* area = dynamic_cast<NoticeArea*>(at)) return area;
  }
  return nullptr;
}

void showNotice(Gtk::Widget& from, const Glib::ustring& text, NoticeColor color, Millis duration) {
  if (NoticeArea* area = NoticeArea::of(from)) area->show(text, color, duration);
}

}  // namespace velmora
