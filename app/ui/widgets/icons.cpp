#include "app/ui/widgets/icons.h"

#include <stdexcept>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace velmora {

Gtk::Label* iconLabel(Icon icon, int sizePx) {
  auto* label = Gtk::make_managed<Gtk::Label>(Glib::ustring(1, static_cast<gunichar>(icon)));
  // The font is set on the text itself, so the glyph shows even where no style sheet
  // reaches (a dialog of the toolkit, a test).
  Pango::AttrList attributes;
  auto family = Pango::Attribute::create_attr_family(kIconFontFamily);
  attributes.insert(family);
  auto size = Pango::Attribute::create_attr_size_absolute(sizePx * PANGO_SCALE);
  attributes.insert(size);
  label->set_attributes(attributes);
  label->get_style_context()->add_class("icon");
  label->set_size_request(sizePx, sizePx);
  // The glyph is a private-use character that means nothing read aloud: a lone icon is
  // decoration and has no name; a control that shows one names itself (iconButton).
  label->get_accessible()->set_name("");
  label->get_accessible()->set_role(Atk::ROLE_ICON);
  return label;
}

Gtk::Button* iconButton(Icon icon, const Glib::ustring& name, int sizePx) {
  if (name.empty()) throw std::invalid_argument("an icon button needs a name");
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* glyph = iconLabel(icon, sizePx);
  glyph->get_accessible()->set_name(name);
  button->add(*glyph);
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("icon-button");
  button->get_style_context()->add_class("flat");
  button->set_tooltip_text(name);
  button->get_accessible()->set_name(name);
  button->set_valign(Gtk::ALIGN_CENTER);
  button->show_all();
  return button;
}

Gtk::Button* iconTextButton(Icon icon, const Glib::ustring& text, int sizePx) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->pack_start(*iconLabel(icon, sizePx), Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  row->pack_start(*label, Gtk::PACK_SHRINK);
  row->set_halign(Gtk::ALIGN_CENTER);
  button->add(*row);
  button->get_accessible()->set_name(text);
  button->show_all();
  return button;
}

}  // namespace velmora
