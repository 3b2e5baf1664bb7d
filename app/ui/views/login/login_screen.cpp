#include "app/ui/views/login/login_screen.h"

#include <algorithm>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/viewport.h>

#include "app/core/frame/main_rules.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/logo.h"
#include "app/ui/widgets/tls_trust_dialogs.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr int kPadding = 24;
constexpr int kLoginButtonHeight = 44;

std::string loginStyle(const Palette& p) {
  const std::string accent = p.accent.css();
  const std::string muted = p.textMuted.css();
  return ".login-screen, .login-screen > viewport { background-color: " + p.bg.css() +
         "; }\n"
         ".login-subtitle { color: " +
         muted +
         "; font-size: 12pt; }\n"
         ".language-toggle label { color: " +
         muted +
         "; font-size: 11pt; }\n"
         ".language-toggle button { padding: 2px 6px; min-height: 0; min-width: 0;"
         " border-color: transparent; border-radius: 4px; color: " +
         muted +
         "; font-size: 11pt; font-weight: normal; }\n"
         ".language-toggle button.current, .language-toggle button.current:disabled,"
         " .language-toggle button.current label {"
         " color: " +
         accent +
         "; font-weight: bold; background-color: transparent; border-color: transparent; }\n"
         ".login-panel { background-color: " +
         p.surface.css() + "; border: 1px solid " + p.border.css() +
         "; border-radius: 6px; padding: 20px; }\n"
         ".login-input { border: 1px solid " +
         p.border.css() +
         "; border-radius: 4px; }\n"
         ".login-field.focused .login-input { border-color: " +
         accent +
         "; }\n"
         ".login-input entry, .login-input entry:focus { border: none; box-shadow: none;"
         " background-color: transparent; padding: 12px 10px 12px 6px; }\n"
         ".login-input > .icon { color: " +
         muted +
         "; margin-left: 10px; }\n"
         ".login-input button.icon-button { margin-right: 6px; }\n"
         "button.login-button { padding: 0 16px; border-radius: 22px; }\n"
         "button.login-button label { font-weight: bold; }\n"
         "button.login-button spinner { color: " +
         p.onAccentBg.css() +
         "; }\n"
         ".login-error, .login-error label { color: " +
         p.danger.css() + "; font-size: 12pt; }\n";
}

// The column of the view: as wide as the window allows, at most LoginScreen::kMaxWidth.
class Column : public Gtk::Box {
 public:
  Column() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(minimum, LoginScreen::kMaxWidth);
  }
};

// The logo: square, as wide as its column, with rounded corners; in a low window no
// higher than what the rest of the column leaves of the window, so the form stays in view
// (at least kMinSide).
class LogoView : public Gtk::DrawingArea {
 public:
  static constexpr int kMinSide = 64;

  explicit LogoView(const Gtk::Widget& view) : view_(view) {
    get_accessible()->set_name("Velmora");
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 48;
    natural = LoginScreen::kMaxWidth;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = std::min(width, sideLeft(width));
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    minimum = 48;
    natural = std::min(LoginScreen::kMaxWidth, sideLeft(LoginScreen::kMaxWidth));
  }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double side = std::min(get_allocated_width(), get_allocated_height());
    if (side <= 0) return true;
    const double x = (get_allocated_width() - side) / 2;
    const double y = (get_allocated_height() - side) / 2;
    constexpr double kCornerRadius = 12;
    paintRoundedLogo(cr, logo_, x, y, side, kCornerRadius, get_scale_factor());
    return true;
  }

 private:
  // The height of the view less what the column's other parts need at `width`.
  int sideLeft(int width) const {
    const int available = view_.get_allocated_height();
    const auto* column = dynamic_cast<const Gtk::Box*>(get_parent());
    if (available <= 1 || column == nullptr) return width;
    int others = column->get_margin_top() + column->get_margin_bottom();
    for (const Gtk::Widget* child : column->get_children()) {
      if (child == this || !child->get_visible()) continue;
      int minimum = 0;
      int natural = 0;
      child->get_preferred_height_for_width(width, minimum, natural);
      others += natural + column->get_spacing();
    }
    return std::max(kMinSide, available - others);
  }

  LogoImage logo_;
  const Gtk::Widget& view_;
};

// The logo, or a shield in the accent colour when the image cannot be loaded.
Gtk::Widget* makeLogo(const Gtk::Widget& view) {
  if (logoAvailable()) return Gtk::make_managed<LogoView>(view);
  Gtk::Label* shield = iconLabel(Icon::shield, 48);
  shield->get_style_context()->add_class("accent-text");
  return shield;
}

// The names of the password's eye button. The table has no such keys, so the texts are
// fixed, one per language.
Glib::ustring showPasswordText() {
  return currentLanguage == AppLanguage::en ? "Show password" : "Visa lösenord";
}
Glib::ustring hidePasswordText() {
  return currentLanguage == AppLanguage::en ? "Hide password" : "Dölj lösenord";
}

void setIconGlyph(Gtk::Button& button, Icon icon, const Glib::ustring& name) {
  if (auto* glyph = dynamic_cast<Gtk::Label*>(button.get_child())) {
    glyph->set_text(Glib::ustring(1, static_cast<gunichar>(icon)));
    glyph->get_accessible()->set_name(name);
  }
  button.set_tooltip_text(name);
  button.get_accessible()->set_name(name);
}

}  // namespace

LoginScreen::LoginScreen(ConfigProvider& provider, const Preferences& preferences,
                         TimerSource& timers)
    : provider_(provider), timers_(timers) {
  installViewStyle(loginStyle);
  buildLayout();

  // The remembered choice and user name.
  remember_->set_active(ConfigProvider::loadRemember(preferences));
  if (auto user = ConfigProvider::loadRememberedUsername(preferences); user && !user->empty()) {
    username_.entry->set_text(*user);
    usernameRestored_ = true;
  }

  refresh();
  onProviderChange_ = provider_.changes().subscribe([this] { refresh(); });

  // The user name takes the focus, or the password when the name was filled in.
  auto focusOnce = std::make_shared<sigc::connection>();
  *focusOnce = signal_map().connect([this, focusOnce] {
    focusOnce->disconnect();
    (usernameRestored_ ? password_ : username_).entry->grab_focus();
  });
}

LoginScreen::~LoginScreen() = default;

LoginScreen::Field LoginScreen::makeField(Icon icon, Gtk::Widget* trailing) {
  Field field;
  field.root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  field.root->get_style_context()->add_class("field");
  field.root->get_style_context()->add_class("login-field");
  field.label = Gtk::make_managed<Gtk::Label>();
  field.label->get_style_context()->add_class("field-label");
  field.label->set_xalign(0);
  field.root->pack_start(*field.label, Gtk::PACK_SHRINK);

  auto* input = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  input->get_style_context()->add_class("login-input");
  input->pack_start(*iconLabel(icon, 20), Gtk::PACK_SHRINK);
  field.entry = Gtk::make_managed<Gtk::Entry>();
  field.entry->set_hexpand(true);
  input->pack_start(*field.entry, Gtk::PACK_EXPAND_WIDGET);
  if (trailing != nullptr) input->pack_start(*trailing, Gtk::PACK_SHRINK);
  field.root->pack_start(*input, Gtk::PACK_SHRINK);
  field.label->set_mnemonic_widget(*field.entry);

  Gtk::Box* root = field.root;
  field.entry->signal_focus_in_event().connect([root](GdkEventFocus*) {
    root->get_style_context()->add_class("focused");
    return false;
  });
  field.entry->signal_focus_out_event().connect([root](GdkEventFocus*) {
    root->get_style_context()->remove_class("focused");
    return false;
  });
  return field;
}

void LoginScreen::buildLayout() {
  get_style_context()->add_class("login-screen");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  pages_ = Gtk::make_managed<Gtk::Stack>();

  // While the session is being restored: only a progress circle.
  auto* restoring = Gtk::make_managed<Gtk::Spinner>();
  restoring->set_size_request(40, 40);
  restoring->set_halign(Gtk::ALIGN_CENTER);
  restoring->set_valign(Gtk::ALIGN_CENTER);
  restoring->start();
  pages_->add(*restoring, "restoring");

  auto* column = Gtk::make_managed<Column>();
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_margin_top(kPadding);
  column->set_margin_bottom(kPadding);
  column->set_margin_start(kPadding);
  column->set_margin_end(kPadding);
  pages_->add(*column, "form");

  // Logo, subtitle and the language toggle.
  Gtk::Widget* logo = makeLogo(*this);
  column->pack_start(*logo, Gtk::PACK_SHRINK);
  // The logo's height depends on the view's: a new height measures it again.
  signal_size_allocate().connect(
      [logo, height = std::make_shared<int>(0)](Gtk::Allocation& allocation) {
        if (allocation.get_height() == *height) return;
        *height = allocation.get_height();
        logo->queue_resize();
      });
  subtitle_ = Gtk::make_managed<Gtk::Label>();
  subtitle_->get_style_context()->add_class("login-subtitle");
  subtitle_->set_margin_top(12);
  column->pack_start(*subtitle_, Gtk::PACK_SHRINK);

  auto* toggle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 2);
  toggle->get_style_context()->add_class("language-toggle");
  toggle->set_halign(Gtk::ALIGN_CENTER);
  toggle->set_margin_top(6);
  swedish_ = Gtk::make_managed<Gtk::Button>("SV");
  english_ = Gtk::make_managed<Gtk::Button>("EN");
  swedish_->set_relief(Gtk::RELIEF_NONE);
  english_->set_relief(Gtk::RELIEF_NONE);
  swedish_->signal_clicked().connect([this] { provider_.setLanguage(AppLanguage::sv); });
  english_->signal_clicked().connect([this] { provider_.setLanguage(AppLanguage::en); });
  toggle->pack_start(*swedish_, Gtk::PACK_SHRINK);
  toggle->pack_start(*Gtk::make_managed<Gtk::Label>("|"), Gtk::PACK_SHRINK);
  toggle->pack_start(*english_, Gtk::PACK_SHRINK);
  column->pack_start(*toggle, Gtk::PACK_SHRINK);

  // The panel with the fields.
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  panel->get_style_context()->add_class("login-panel");
  panel->set_margin_top(20);
  column->pack_start(*panel, Gtk::PACK_SHRINK);

  address_ = makeField(Icon::link, nullptr);
  address_.entry->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
  // An error was about the address it was tried on: editing the address ends it.
  address_.entry->signal_changed().connect([this] {
    if (addressFilled_) provider_.clearError();
  });
  panel->pack_start(*address_.root, Gtk::PACK_SHRINK);

  username_ = makeField(Icon::person, nullptr);
  panel->pack_start(*username_.root, Gtk::PACK_SHRINK);

  eye_ = iconButton(Icon::visibility, "-", 20);
  eye_->set_focus_on_click(false);
  eye_->signal_clicked().connect([this] { setPasswordHidden(!passwordHidden_); });
  password_ = makeField(Icon::lock, eye_);
  password_.entry->set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  password_.entry->set_invisible_char(0x2022);
  password_.entry->set_visibility(false);
  password_.entry->signal_activate().connect([this] { startLogin(); });
  panel->pack_start(*password_.root, Gtk::PACK_SHRINK);

  // Remember me: the whole row toggles the box; the help icon explains it.
  auto* rememberRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  remember_ = Gtk::make_managed<Gtk::CheckButton>();
  remember_->set_hexpand(true);
  rememberRow->pack_start(*remember_, Gtk::PACK_EXPAND_WIDGET);
  rememberHelp_ = iconButton(Icon::helpOutline, "-", 18);
  rememberHelp_->signal_clicked().connect([this] { showRememberHelp(); });
  rememberRow->pack_start(*rememberHelp_, Gtk::PACK_SHRINK);
  panel->pack_start(*rememberRow, Gtk::PACK_SHRINK);
  // The button owns its popover: it goes when the button goes.
  rememberHelpPopover_ = Gtk::make_managed<Gtk::Popover>(*rememberHelp_);
  rememberHelpText_ = Gtk::make_managed<Gtk::Label>();
  rememberHelpText_->set_line_wrap(true);
  rememberHelpText_->set_max_width_chars(40);
  rememberHelpText_->set_margin_top(8);
  rememberHelpText_->set_margin_bottom(8);
  rememberHelpText_->set_margin_start(10);
  rememberHelpText_->set_margin_end(10);
  rememberHelpText_->show();
  rememberHelpPopover_->add(*rememberHelpText_);

  // The login button, with a progress circle in place of its icon while logging in.
  loginButton_ = Gtk::make_managed<Gtk::Button>();
  loginButton_->get_style_context()->add_class("accent");
  loginButton_->get_style_context()->add_class("login-button");
  loginButton_->set_size_request(-1, kLoginButtonHeight);
  auto* buttonRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  buttonRow->set_halign(Gtk::ALIGN_CENTER);
  loginIcon_ = iconLabel(Icon::login, 18);
  loginProgress_ = Gtk::make_managed<Gtk::Spinner>();
  loginProgress_->set_size_request(18, 18);
  loginProgress_->set_no_show_all(true);
  loginLabel_ = Gtk::make_managed<Gtk::Label>();
  buttonRow->pack_start(*loginIcon_, Gtk::PACK_SHRINK);
  buttonRow->pack_start(*loginProgress_, Gtk::PACK_SHRINK);
  buttonRow->pack_start(*loginLabel_, Gtk::PACK_SHRINK);
  loginButton_->add(*buttonRow);
  loginButton_->signal_clicked().connect([this] { startLogin(); });
  panel->pack_start(*loginButton_, Gtk::PACK_SHRINK);
  // What the attempt is doing, and on a slow link how much of the answer has arrived.
  loginStatus_ = Gtk::make_managed<Gtk::Label>();
  loginStatus_->get_style_context()->add_class("muted");
  loginStatus_->set_line_wrap(true);
  loginStatus_->set_no_show_all(true);
  panel->pack_start(*loginStatus_, Gtk::PACK_SHRINK);

  // The error of the last attempt, when there is one.
  errorRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  errorRow_->get_style_context()->add_class("login-error");
  Gtk::Label* errorIcon = iconLabel(Icon::errorOutline, 18);
  errorIcon->set_valign(Gtk::ALIGN_START);
  errorRow_->pack_start(*errorIcon, Gtk::PACK_SHRINK);
  errorText_ = Gtk::make_managed<Gtk::Label>();
  errorText_->set_xalign(0);
  errorText_->set_line_wrap(true);
  errorText_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  errorText_->set_selectable(true);
  errorText_->set_can_focus(false);
  errorRow_->pack_start(*errorText_, Gtk::PACK_EXPAND_WIDGET);
  errorRow_->set_no_show_all(true);
  // A new error below the fold is scrolled into view once it has its place.
  errorRow_->signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    if (!revealError_) return;
    revealError_ = false;
    int x = 0, y = 0;
    if (errorRow_->translate_coordinates(*pages_, 0, 0, x, y)) {
      get_vadjustment()->clamp_page(y, y + allocation.get_height() + kPadding);
    }
  });
  errorIcon->show();
  errorText_->show();
  panel->pack_start(*errorRow_, Gtk::PACK_SHRINK);

  add(*pages_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  show_all();
}

void LoginScreen::applyTexts() {
  textsLanguage_ = currentLanguage;
  subtitle_->set_text(tr("login.subtitle").data());
  const std::pair<Field*, const char*> labels[] = {{&address_, "login.url_label"},
                                                   {&username_, "login.username_label"},
                                                   {&password_, "login.password_label"}};
  for (const auto& [field, key] : labels) {
    field->label->set_text(tr(key).data());
    field->entry->get_accessible()->set_name(tr(key).data());
  }
  address_.entry->set_placeholder_text(tr("login.url_hint").data());
  username_.entry->set_placeholder_text(tr("settings.master").data());
  setPasswordHidden(passwordHidden_);
  remember_->set_label(tr("login.remember_me").data());
  // A short name; the paragraph is the description, read after it.
  const Glib::ustring help = tr("login.remember_me_tooltip").data();
  const Glib::ustring helpName = itemActionName(tr("views.help").data(), remember_->get_label());
  rememberHelp_->set_tooltip_text(help);
  setAccessibleText(*rememberHelp_, helpName, help);
  if (Gtk::Widget* glyph = rememberHelp_->get_child()) setAccessibleText(*glyph, helpName, help);
  rememberHelpText_->set_text(help);
  loginLabel_->set_text(tr("login.submit").data());
  loginButton_->get_accessible()->set_name(tr("login.submit").data());
}

void LoginScreen::refresh() {
  const bool restoring = provider_.isRestoringSession();
  pages_->set_visible_child(restoring ? "restoring" : "form");
  if (!restoring && !addressFilled_) {
    // Filled once; later changes of the session's address leave what the user typed.
    const std::string& url = provider_.api.baseUrl;
    address_.entry->set_text(url == ApiService::kDefaultBaseUrl ? "" : url);
    addressFilled_ = true;
  }
  if (textsLanguage_ != currentLanguage) applyTexts();

  const bool swedish = provider_.language() == AppLanguage::sv;
  for (auto [button, current] : {std::pair{swedish_, swedish}, std::pair{english_, !swedish}}) {
    if (current) {
      button->get_style_context()->add_class("current");
    } else {
      button->get_style_context()->remove_class("current");
    }
    button->set_sensitive(!current);
  }

  const bool loading = provider_.isLoading();
  loginButton_->set_sensitive(!loading);
  loginIcon_->set_visible(!loading);
  loginProgress_->set_visible(loading);
  loginProgress_->property_active() = loading;
  std::string status;
  if (loading && provider_.statusMessage()) status = *provider_.statusMessage();
  if (loading && provider_.transferProgress()) {
    if (!status.empty()) status += " · ";
    status += transferProgressText(*provider_.transferProgress());
  }
  loginStatus_->set_text(status);
  loginStatus_->set_visible(!status.empty());

  if (const auto& error = provider_.errorMessage()) {
    if (!errorRow_->get_visible() || errorText_->get_text() != *error) revealError_ = true;
    errorText_->set_text(*error);
    errorRow_->show();
  } else {
    errorRow_->hide();
  }
}

void LoginScreen::setPasswordHidden(bool hidden) {
  passwordHidden_ = hidden;
  password_.entry->set_visibility(!hidden);
  if (hidden) {
    setIconGlyph(*eye_, Icon::visibility, showPasswordText());
  } else {
    setIconGlyph(*eye_, Icon::visibilityOff, hidePasswordText());
  }
}

void LoginScreen::showRememberHelp() {
  rememberHelpPopover_->popup();
  helpTimer_.startOnce(timers_, kHelpShownFor, [this] { rememberHelpPopover_->popdown(); });
}

void LoginScreen::startLogin() {
  // One attempt at a time: a second Enter or click while one runs is ignored.
  if (attemptRunning_ || provider_.isLoading()) return;
  attemptRunning_ = true;
  scope_.spawn(attemptLogin());
}

Task<void> LoginScreen::attemptLogin() {
  provider_.changeAgentUrl(address_.entry->get_text());
  auto check = runTlsTrustCheck(*this, provider_.api);
  const bool allowed = co_await check;
  if (allowed) {
    auto login = provider_.login(username_.entry->get_text(), password_.entry->get_text(),
                                 remember_->get_active());
    co_await login;
  }
  attemptRunning_ = false;
}

}  // namespace velmora
