// frame_sample: a window built from the dialog blocks and the application style, for
// looking at a theme.
//
//   frame_sample [THEME] [--english] [--capture FILE]
//
// THEME is a theme name ("dark", "modernLight", ...). With --capture the program waits
// until the window has been drawn, saves the whole screen to FILE with ImageMagick's
// `import -window root` and quits; run it under xvfb-run with a screen of 720x820.
#include <iostream>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/core/i18n/localization.h"
#include "app/core/theme/theme.h"
#include "app/ui/theme/theme_ui.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"

namespace {

using velmora::tr;

Glib::ustring t(std::string_view key) {
  return Glib::ustring(tr(key).data());
}

Gtk::Label* label(const Glib::ustring& text, const char* styleClass = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(text);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (styleClass) l->get_style_context()->add_class(styleClass);
  return l;
}

Gtk::Button* chip(const Glib::ustring& text, bool selected) {
  auto* b = Gtk::make_managed<Gtk::ToggleButton>(text);
  b->get_style_context()->add_class("chip");
  b->set_active(selected);
  return b;
}

Gtk::Widget* switchRow(const Glib::ustring& text, bool on) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* toggle = Gtk::make_managed<Gtk::Switch>();
  toggle->set_active(on);
  toggle->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*toggle, Gtk::PACK_SHRINK);
  row->pack_start(*label(text), Gtk::PACK_EXPAND_WIDGET);
  return row;
}

// An "edit interface" dialog as the editors build it.
Gtk::Widget* buildDialog(Gtk::Window& window) {
  auto* dialog = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  dialog->get_style_context()->add_class("card");
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_size_request(560, -1);
  dialog->set_halign(Gtk::ALIGN_CENTER);
  dialog->set_valign(Gtk::ALIGN_START);

  dialog->pack_start(*velmora::dialogTitleRow(velmora::trp("iface.redigera_x", {{"name", "LAN"}}),
                                              [&window] { window.close(); }),
                     Gtk::PACK_SHRINK);

  dialog->pack_start(
      *velmora::dialogSection(
          {velmora::dialogField(Gtk::EntryBuffer::create("Kontors-LAN"), t("iface.namn_valfritt"),
                                velmora::trp("iface.namn_hint", {{"device", "ens19"}}))},
          t("iface.section_visningsnamn")),
      Gtk::PACK_SHRINK);

  auto* gateway =
      velmora::dialogField(Gtk::EntryBuffer::create(), t("iface.default_gateway_valfri"),
                           Glib::ustring("192.168.1.254"));
  auto* address =
      velmora::dialogField(Gtk::EntryBuffer::create("192.168.1.1/24"), t("iface.ipv4_cidr"));
  // Shown focused: the outline and the label take the accent colour.
  address->entry().signal_map().connect([address] {
    address->entry().grab_focus();
    address->entry().set_position(-1);
  });
  dialog->pack_start(
      *velmora::dialogSection({address, gateway,
                               switchRow(velmora::trp("iface.dhcp_server_status",
                                                      {{"status", tr("iface.aktiv_status")}}),
                                         true),
                               label(t("iface.mac_address_hint"), "muted")},
                              t("iface.section_natverk")),
      Gtk::PACK_SHRINK);

  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  chips->set_selection_mode(Gtk::SELECTION_NONE);
  chips->set_max_children_per_line(7);
  chips->set_column_spacing(6);
  const char* days[] = {"pol.day_mon", "pol.day_tue", "pol.day_wed", "pol.day_thu",
                        "pol.day_fri", "pol.day_sat", "pol.day_sun"};
  for (int i = 0; i < 7; ++i)
    chips->add(*chip(t(days[i]), i < 5));
  dialog->pack_start(*velmora::dialogSection({label(t("pol.veckodagar"), "muted"), chips,
                                              switchRow(t("pol.schedule_always_active"), false)},
                                             t("pol.schema_fas_7_tidsstyrd_regel")),
                     Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* renew = velmora::iconButton(velmora::Icon::refresh, t("iface.fornya_dhcp_dhclient_renew"));
  buttons->pack_start(*renew, Gtk::PACK_SHRINK);
  auto* save = velmora::iconTextButton(velmora::Icon::save, t("iface.spara_andringar"));
  save->get_style_context()->add_class("accent");
  buttons->pack_end(*save, Gtk::PACK_SHRINK);
  auto* cancel = Gtk::make_managed<Gtk::Button>(t("iface.avbryt"));
  cancel->get_style_context()->add_class("text-button");
  buttons->pack_end(*cancel, Gtk::PACK_SHRINK);
  dialog->pack_start(*buttons, Gtk::PACK_SHRINK);
  return dialog;
}

Gtk::Widget* buildNotice() {
  auto* notice = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  notice->get_style_context()->add_class("notice");
  notice->get_style_context()->add_class("info");
  notice->pack_start(*velmora::iconLabel(velmora::Icon::checkCircle, 18), Gtk::PACK_SHRINK);
  notice->pack_start(*label(t("main.apply_success")), Gtk::PACK_EXPAND_WIDGET);
  notice->set_size_request(560, -1);
  notice->set_halign(Gtk::ALIGN_CENTER);
  return notice;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string themeName = "dark";
  std::string capture;
  bool english = false;
  std::vector<char*> gtkArgs{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--capture" && i + 1 < argc) {
      capture = argv[++i];
    } else if (arg == "--english") {
      english = true;
    } else if (!arg.empty() && arg[0] != '-') {
      themeName = arg;
    } else {
      gtkArgs.push_back(argv[i]);
    }
  }
  auto mode = velmora::themeModeFromName(themeName);
  if (!mode) {
    std::cerr << "unknown theme " << themeName << "\n";
    return 2;
  }
  int gtkArgc = static_cast<int>(gtkArgs.size());
  char** gtkArgv = gtkArgs.data();
  Gtk::Main kit(gtkArgc, gtkArgv);

  velmora::currentLanguage = english ? velmora::AppLanguage::en : velmora::AppLanguage::sv;
  velmora::AppTheme::instance().setMode(*mode);
  velmora::installApplicationStyle();

  Gtk::Window window;
  window.set_title("Velmora GUI");
  window.set_default_size(720, 820);
  window.set_decorated(false);
  window.move(0, 0);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->set_border_width(24);
  page->pack_start(*buildDialog(window), Gtk::PACK_SHRINK);
  page->pack_start(*buildNotice(), Gtk::PACK_SHRINK);
  window.add(*page);
  window.show_all();

  if (!capture.empty()) {
    // Give the window a moment to be drawn, then take the whole screen.
    Glib::signal_timeout().connect_once(
        [&] {
          int status = 0;
          try {
            Glib::spawn_sync("", std::vector<std::string>{"import", "-window", "root", capture},
                             Glib::SPAWN_SEARCH_PATH, {}, nullptr, nullptr, &status);
          } catch (const Glib::Error& e) {
            std::cerr << "import failed: " << e.what() << "\n";
            status = 1;
          }
          if (status != 0) std::cerr << "import exited with " << status << "\n";
          Gtk::Main::quit();
        },
        800);
  }
  Gtk::Main::run(window);
  return 0;
}
