#include "app/widgets/view_helpers.h"

#include <algorithm>
#include <cstdio>

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "app/providers/config_provider.h"

namespace velmora {

ViewBinding::ViewBinding(ConfigProvider& provider, std::function<void()> rebuild)
    : provider_(provider.changes().subscribe(rebuild)),
      theme_(AppTheme::instance().subscribe(std::move(rebuild))) {}

Gtk::Window* windowOf(Gtk::Widget& widget) {
  auto* top = widget.get_toplevel();
  return top && top->get_is_toplevel() ? dynamic_cast<Gtk::Window*>(top) : nullptr;
}

int dialogWidthFor(Gtk::Widget& owner, int maxWidth) {
  Gtk::Window* window = windowOf(owner);
  const int width = window ? window->get_width() : maxWidth + 32;
  return std::clamp(width - 32, 280, std::max(280, maxWidth));
}

void removeChildren(Gtk::Container& container) {
  for (Gtk::Widget* child : container.get_children()) {
    container.remove(*child);
    if (child->is_managed_()) delete child;
  }
}

std::string coloredMarkup(const std::string& text, Color color, bool bold) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%06x", color.argb & 0xffffff);
  std::string markup = "<span foreground=\"";
  markup += hex;
  markup += "\"";
  if (color.alpha() != 0xff) {
    markup += " alpha=\"" + std::to_string(color.alpha() * 100 / 255) + "%\"";
  }
  if (bold) markup += " weight=\"bold\"";
  markup += ">" + Glib::Markup::escape_text(text) + "</span>";
  return markup;
}

std::unique_ptr<Gtk::Dialog> confirmationDialog(Gtk::Widget& owner, const Glib::ustring& title,
                                                const Glib::ustring& body,
                                                const Glib::ustring& cancelText,
                                                const Glib::ustring& yesText, bool destructive) {
  auto dialog = std::make_unique<Gtk::Dialog>(title, true);
  if (Gtk::Window* window = windowOf(owner)) dialog->set_transient_for(*window);
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(dialogWidthFor(owner, 420), -1);
  auto* text = Gtk::make_managed<Gtk::Label>(body);
  text->set_line_wrap(true);
  text->set_xalign(0);
  text->set_max_width_chars(50);
  text->property_margin() = 16;
  dialog->get_content_area()->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
  dialog->add_button(cancelText, Gtk::RESPONSE_CANCEL);
  Gtk::Button* yes = dialog->add_button(yesText, Gtk::RESPONSE_OK);
  if (destructive) yes->get_style_context()->add_class("danger");
  dialog->show_all();
  return dialog;
}

}  // namespace velmora
