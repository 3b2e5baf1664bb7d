#include "app/ui/frame/main_header.h"

#include <string>

#include "app/core/i18n/localization.h"
#include "app/core/frame/main_rules.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/frame/main_screen_style.h"

namespace velmora {

namespace {

struct ThemeEntry {
  AppThemeMode mode;
  const char* labelKey;
  Icon icon;
};

// The menu's themes in order, with their icons (drawn in the swatch colour).
constexpr std::array<ThemeEntry, 6> kThemeEntries{{
    {AppThemeMode::dark, "theme.dark", Icon::nightlightRound},
    {AppThemeMode::light, "theme.light", Icon::lightMode},
    {AppThemeMode::crimsonLight, "theme.crimson_light", Icon::shield},
    {AppThemeMode::modernLight, "theme.modern_light", Icon::wbSunny},
    {AppThemeMode::tokyoNight, "theme.tokyo_night", Icon::darkMode},
    {AppThemeMode::oledBlack, "theme.oled_black", Icon::contrast},
}};

void setClass(Gtk::Widget& widget, const char* name, bool on) {
  if (on) {
    widget.get_style_context()->add_class(name);
  } else {
    widget.get_style_context()->remove_class(name);
  }
}

void setGlyph(Gtk::Label& label, Icon icon) {
  label.set_text(Glib::ustring(1, static_cast<gunichar>(icon)));
}

}  // namespace

MainHeader::MainHeader(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      provider_(provider),
      menuButton_(iconButton(Icon::menu, tr("main.menu_tooltip").data(), 22)),
      brand_(Gtk::ORIENTATION_HORIZONTAL, 8),
      title_(tr("main.title").data()),
      host_(tr("main.mode_host").data()),
      connectionPill_(Gtk::ORIENTATION_HORIZONTAL, 6),
      wan_(Gtk::ORIENTATION_HORIZONTAL, 4),
      refresh_(iconButton(Icon::refresh, tr("main.refresh_tooltip").data())),
      logout_(iconButton(Icon::logout, tr("main.logout_tooltip").data())),
      user_(Gtk::ORIENTATION_HORIZONTAL, 4) {
  installMainScreenStyle();
  get_style_context()->add_class("main-header");
  set_size_request(-1, kMinHeight);

  // 1. Menu button (narrow) or brand (wide).
  menuButton_->signal_clicked().connect([this] { menu_.emit(); });
  pack_start(*menuButton_, Gtk::PACK_SHRINK);
  Gtk::Label* shield = iconLabel(Icon::shield, 22);
  shield->get_style_context()->add_class("accent-text");
  brand_.pack_start(*shield, Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("brand-title");
  brand_.pack_start(title_, Gtk::PACK_SHRINK);
  brand_.set_valign(Gtk::ALIGN_CENTER);
  version_.set_valign(Gtk::ALIGN_CENTER);
  host_.set_valign(Gtk::ALIGN_CENTER);
  version_.get_style_context()->add_class("header-chip");
  version_.set_ellipsize(Pango::ELLIPSIZE_END);
  brand_.pack_start(version_, Gtk::PACK_SHRINK);
  host_.set_ellipsize(Pango::ELLIPSIZE_END);
  host_.get_style_context()->add_class("header-chip");
  host_.get_style_context()->add_class("host-chip");
  brand_.pack_start(host_, Gtk::PACK_SHRINK);
  pack_start(brand_, Gtk::PACK_SHRINK);

  // 2. The gap; everything else is packed from the end, right to left.
  // 7. User.
  Gtk::Label* person = iconLabel(Icon::person, 18);
  person->get_style_context()->add_class("muted");
  user_.pack_start(*person, Gtk::PACK_SHRINK);
  userName_.get_style_context()->add_class("muted");
  userName_.set_ellipsize(Pango::ELLIPSIZE_END);
  userName_.set_max_width_chars(16);
  user_.pack_start(userName_, Gtk::PACK_SHRINK);
  pack_end(user_, Gtk::PACK_SHRINK);

  // 6. Refresh and logout.
  refresh_->signal_clicked().connect([this] { scope_.spawn(provider_.refreshAll()); });
  logout_->signal_clicked().connect([this] { scope_.spawn(provider_.logout()); });
  pack_end(*logout_, Gtk::PACK_SHRINK);
  pack_end(*refresh_, Gtk::PACK_SHRINK);

  // 5. WAN chip.
  wan_.get_style_context()->add_class("header-chip");
  wan_.get_style_context()->add_class("wan-chip");
  wan_.set_tooltip_text(tr("main.wan_ip_tooltip").data());
  Gtk::Label* globe = iconLabel(Icon::globe, 15);
  wan_.pack_start(*globe, Gtk::PACK_SHRINK);
  wan_.pack_start(wanText_, Gtk::PACK_SHRINK);
  wan_.set_valign(Gtk::ALIGN_CENTER);
  pack_end(wan_, Gtk::PACK_SHRINK);

  // 4. Theme menu.
  buildThemeMenu();
  pack_end(themeButton_, Gtk::PACK_SHRINK);

  // 3. Connection pill.
  connectionPill_.get_style_context()->add_class("connection-pill");
  connectionPill_.set_valign(Gtk::ALIGN_CENTER);
  connectionDot_.set_text("●");
  connectionPill_.pack_start(connectionDot_, Gtk::PACK_SHRINK);
  connectionText_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  connectionPill_.pack_start(connectionText_, Gtk::PACK_SHRINK);
  pack_end(connectionPill_, Gtk::PACK_SHRINK);

  show_all();
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{menuButton_, &brand_, &host_, &wan_,
                                                               refresh_, logout_, &user_}) {
    part->set_no_show_all(true);
  }
}

void MainHeader::buildThemeMenu() {
  const Glib::ustring name = tr("main.theme_toggle").data();
  themeButton_.set_relief(Gtk::RELIEF_NONE);
  themeButton_.get_style_context()->add_class("icon-button");
  themeButton_.set_tooltip_text(name);
  themeButton_.get_accessible()->set_name(name);
  themeButton_.set_valign(Gtk::ALIGN_CENTER);
  themeGlyph_ = iconLabel(Icon::darkMode, 20);
  themeGlyph_->get_accessible()->set_name(name);
  themeButton_.remove();
  themeButton_.add(*themeGlyph_);

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  column->set_margin_top(6);
  column->set_margin_bottom(6);
  for (const ThemeEntry& entry : kThemeEntries) {
    const int index = static_cast<int>(entry.mode);
    const Glib::ustring label = tr(entry.labelKey).data();
    auto* option = Gtk::make_managed<Gtk::Button>();
    option->set_relief(Gtk::RELIEF_NONE);
    option->get_style_context()->add_class("theme-option");
    option->get_style_context()->add_class(std::string("swatch-") +
                                           std::string(themeModeName(entry.mode)));
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    Gtk::Label* icon = iconLabel(entry.icon, 20);
    icon->get_style_context()->add_class("swatch");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(label);
    text->get_style_context()->add_class("theme-name");
    text->set_xalign(0);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Label* check = iconLabel(Icon::check, 18);
    check->get_style_context()->add_class("swatch");
    check->set_no_show_all(true);
    row->pack_end(*check, Gtk::PACK_SHRINK);
    option->add(*row);
    option->get_accessible()->set_name(label);
    const AppThemeMode mode = entry.mode;
    option->signal_clicked().connect([this, mode] {
      themeMenu_.popdown();
      AppTheme::instance().setMode(mode);
    });
    column->pack_start(*option, Gtk::PACK_SHRINK);
    themeOptions_[index] = option;
    themeChecks_[index] = check;
  }
  column->show_all();
  themeMenu_.add(*column);
  themeMenu_.get_style_context()->add_class("theme-menu");
  themeMenu_.set_relative_to(themeButton_);
  themeButton_.set_popover(themeMenu_);
}

void MainHeader::updateThemeMenu() {
  const AppThemeMode current = AppTheme::instance().mode();
  setGlyph(*themeGlyph_, AppTheme::instance().isDark() ? Icon::darkMode : Icon::lightMode);
  for (const ThemeEntry& entry : kThemeEntries) {
    const int index = static_cast<int>(entry.mode);
    const bool chosen = entry.mode == current;
    setClass(*themeOptions_[index], "current", chosen);
    themeChecks_[index]->set_visible(chosen);
  }
}

void MainHeader::update(bool wide) {
  const ConfigProvider& p = provider_;
  const ConfigModel* running = p.runningConfig() ? &*p.runningConfig() : nullptr;
  const ConfigModel* candidate = p.candidateConfig() ? &*p.candidateConfig() : nullptr;

  menuButton_->set_visible(!wide);
  brand_.set_visible(wide);
  version_.set_text(firewallVersionText(p.systemStatus()));
  host_.set_visible(wide && running != nullptr && running->settings->isHostMode());

  const bool online = p.isLoggedIn();
  // A session whose agent stopped answering the status reads is not shown as online.
  const bool answering = online && p.agentAnswering();
  setClass(connectionPill_, "online", answering);
  setClass(connectionPill_, "offline", !answering);
  std::string pill;
  if (!online) {
    pill = tr("main.not_connected");
  } else if (!answering) {
    pill = tr("main.agent_not_answering");
    if (wide) pill += " (" + p.api.baseUrl + ")";
  } else {
    pill = wide ? trp("main.online_with_url", {{"url", p.api.baseUrl}})
                : std::string(tr("main.online"));
  }
  connectionText_.set_text(pill);

  updateThemeMenu();

  const std::optional<std::string> wan = wanAddress(running, candidate);
  wan_.set_visible(wan.has_value());
  if (wan) wanText_.set_text(wide ? std::string(tr("main.wan_ip")) + " " + *wan : *wan);

  refresh_->set_visible(online);
  refresh_->set_sensitive(!p.isLoading());
  logout_->set_visible(online);

  user_.set_visible(wide);
  userName_.set_text(p.api.user && !p.api.user->empty() ? *p.api.user : std::string("—"));
}

}  // namespace velmora
