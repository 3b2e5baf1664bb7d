#include "app/ui/views/firewall_log/connections_filter_help.h"

#include <algorithm>
#include <string>

#include <glibmm/markup.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

// The mouse glyph of the icon font, for the tip about the cell menus.
constexpr auto kMouseIcon = static_cast<Icon>(0xe323);

Gtk::Label* paragraph(const Glib::ustring& content) {
  auto* label = Gtk::make_managed<Gtk::Label>(content);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_max_width_chars(60);
  return label;
}

Gtk::Label* heading(std::string_view key) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_markup("<small><b>" + Glib::Markup::escape_text(text(key).uppercase()) +
                    "</b></small>");
  label->set_xalign(0);
  label->get_style_context()->add_class("muted");
  label->set_margin_top(8);
  return label;
}

}  // namespace

std::unique_ptr<Gtk::Dialog> filterHelpDialog(Gtk::Widget& owner) {
  auto dialog = std::make_unique<Gtk::Dialog>(text("conn.filter_hjalp_titel"), true);
  dialog->get_style_context()->add_class("dialog-surface");
  const int width = dialogWidthFor(owner, 560);
  dialog->set_default_size(width, 560);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  body->property_margin() = 16;
  scroll->add(*body);

  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* icon = iconLabel(Icon::filterList, 22);
  icon->get_style_context()->add_class("accent-text");
  titleRow->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(text("conn.filter_hjalp_titel"));
  title->get_style_context()->add_class("heading");
  title->set_xalign(0);
  titleRow->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*titleRow, Gtk::PACK_SHRINK);

  body->pack_start(*paragraph(text("conn.filter_hjalp_intro")), Gtk::PACK_SHRINK);
  body->pack_start(*heading("conn.filter_hjalp_exempel"), Gtk::PACK_SHRINK);
  const struct {
    const char* example;
    const char* key;
  } examples[] = {
      {"src:10.0.0.5", "conn.filter_ex_1"},
      {"ip:10.9.9.0/24", "conn.filter_ex_2"},
      {"not port:53", "conn.filter_ex_3"},
      {"action:deny and not rule:DefaultDeny", "conn.filter_ex_4"},
      {"src:10.9.9.0/24 and not src:10.9.9.100", "conn.filter_ex_5"},
      {"10.0.0.5", "conn.filter_ex_6"},
  };
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(12);
  grid->set_row_spacing(6);
  int row = 0;
  for (const auto& e : examples) {
    auto* example = Gtk::make_managed<Gtk::Label>();
    example->set_markup("<tt>" + Glib::Markup::escape_text(e.example) + "</tt>");
    example->set_selectable(true);
    example->set_xalign(0);
    example->set_line_wrap(true);
    example->set_line_wrap_mode(Pango::WRAP_CHAR);
    example->set_size_request(std::min(280, width / 2), -1);
    example->set_max_width_chars(30);
    example->get_style_context()->add_class("accent-text");
    auto* description = paragraph(text(e.key));
    description->set_max_width_chars(30);
    description->set_hexpand(true);
    grid->attach(*example, 0, row);
    grid->attach(*description, 1, row);
    ++row;
  }
  body->pack_start(*grid, Gtk::PACK_SHRINK);

  body->pack_start(*heading("conn.filter_hjalp_operatorer"), Gtk::PACK_SHRINK);
  body->pack_start(*paragraph(text("conn.filter_hjalp_op_text")), Gtk::PACK_SHRINK);
  body->pack_start(*heading("conn.filter_hjalp_falt"), Gtk::PACK_SHRINK);
  body->pack_start(*paragraph(text("conn.filter_hjalp_falt_text")), Gtk::PACK_SHRINK);

  auto* tip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  tip->get_style_context()->add_class("conn-tip");
  tip->set_margin_top(8);
  tip->pack_start(*iconLabel(kMouseIcon, 20), Gtk::PACK_SHRINK);
  tip->pack_start(*paragraph(text("conn.filter_hjalp_tips")), Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*tip, Gtk::PACK_SHRINK);

  dialog->get_content_area()->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  Gtk::Button* ok = dialog->add_button("OK", Gtk::RESPONSE_OK);
  ok->get_style_context()->add_class("accent");
  ok->grab_focus();  // not the first example, which would show selected
  dialog->signal_response().connect([raw = dialog.get()](int) { raw->hide(); });
  presentDialog(*dialog, owner);
  return dialog;
}

}  // namespace velmora
