#include "app/ui/views/settings/settings_notifications_card.h"

#include <nlohmann/json.hpp>

#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

namespace {

// Two fields side by side, of equal width. Managed.
Gtk::Box* fieldPair(Gtk::Widget& first, Gtk::Widget& second) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  row->set_homogeneous(true);
  row->pack_start(first, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(second, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

}  // namespace

NotificationsCard::NotificationsCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      form_(Gtk::ORIENTATION_VERTICAL, 10),
      passwordField_(password, "", false),
      save_(Icon::save, "Spara"),
      test_(Icon::send, "Skicka testmejl") {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  property_margin() = 0;
  loadingSpinner_.set_size_request(24, 24);
  loadingSpinner_.set_halign(Gtk::ALIGN_CENTER);
  pack_start(loadingSpinner_, Gtk::PACK_SHRINK);

  Gtk::Box* header = settingsCardHeader(Icon::notifications, title_);
  title_.set_text("E-postnotifieringar");
  switch_.get_style_context()->add_class("settings-switch");
  switch_.set_valign(Gtk::ALIGN_CENTER);
  switch_.get_accessible()->set_name("E-postnotifieringar");
  header->pack_end(switch_, Gtk::PACK_SHRINK);
  form_.pack_start(*header, Gtk::PACK_SHRINK);
  styleCardText(body_, "settings-small", "muted");
  body_.set_text(
      "Skicka e-post när en tjänst hamnar i fel-läge eller när ett IP blockeras automatiskt "
      "(IDS/VPN).");
  form_.pack_start(body_, Gtk::PACK_SHRINK);

  hostField_ = dialogField(host, "SMTP-server");
  portField_ = dialogField(port, "Port");
  portField_->entry().set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  portField_->entry().set_width_chars(6);
  auto* securityBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  securityLabel_.set_text("Kryptering");
  securityLabel_.set_xalign(0);
  securityLabel_.get_style_context()->add_class("field-label");
  securityBox->pack_start(securityLabel_, Gtk::PACK_SHRINK);
  for (const NotificationSecurity& choice : kNotificationSecurities) {
    security_.append(choice.value, choice.label);
  }
  security_.set_active_id("starttls");
  security_.set_valign(Gtk::ALIGN_CENTER);
  security_.get_accessible()->set_name("Kryptering");
  securityBox->pack_start(security_, Gtk::PACK_EXPAND_WIDGET);
  auto* serverRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  serverRow->pack_start(*hostField_, Gtk::PACK_EXPAND_WIDGET);
  auto* portAndSecurity = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  portAndSecurity->pack_start(*portField_, Gtk::PACK_SHRINK);
  portAndSecurity->pack_start(*securityBox, Gtk::PACK_SHRINK);
  serverRow->pack_start(*portAndSecurity, Gtk::PACK_SHRINK);
  form_.pack_start(*serverRow, Gtk::PACK_SHRINK);

  userField_ = dialogField(user, "Användarnamn (valfritt)");
  form_.pack_start(*fieldPair(*userField_, passwordField_), Gtk::PACK_SHRINK);
  fromField_ = dialogField(from, "Avsändaradress (From)");
  toField_ = dialogField(to, "Mottagare (To)");
  form_.pack_start(*fieldPair(*fromField_, *toField_), Gtk::PACK_SHRINK);
  for (OutlinedField* field : {hostField_, portField_, userField_, fromField_, toField_}) {
    field->entry().get_accessible()->set_name(field->label().get_text());
  }

  serviceFailure_.set_label("Meddela när en tjänst hamnar i fel-läge");
  autoBlock_.set_label("Meddela när ett IP auto-blockeras (IDS/VPN)");
  for (Gtk::CheckButton* box : {&serviceFailure_, &autoBlock_}) {
    box->get_style_context()->add_class("settings-ok-check");
    if (auto* label = dynamic_cast<Gtk::Label*>(box->get_child())) label->set_line_wrap(true);
    form_.pack_start(*box, Gtk::PACK_SHRINK);
  }

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  save_.get_style_context()->add_class("accent");
  save_.signal_clicked().connect([this] { scope_.spawn(save()); });
  test_.get_style_context()->add_class("settings-outlined");
  test_.signal_clicked().connect([this] { scope_.spawn(sendTest()); });
  busySpinner_.set_size_request(16, 16);
  busySpinner_.set_no_show_all(true);
  buttons->pack_start(save_, Gtk::PACK_SHRINK);
  buttons->pack_start(test_, Gtk::PACK_SHRINK);
  buttons->pack_start(busySpinner_, Gtk::PACK_SHRINK);
  form_.pack_start(*buttons, Gtk::PACK_SHRINK);
  pack_start(form_, Gtk::PACK_SHRINK);
  show_all();
  form_.set_no_show_all(true);
  loadingSpinner_.set_no_show_all(true);
  fill(NotificationForm{});
  refresh();
}

Glib::ustring NotificationsCard::passwordLabel() const {
  return hasPassword_ ? "Lösenord (sparat — lämna tomt för oförändrat)" : "Lösenord (valfritt)";
}

void NotificationsCard::refresh() {
  loadingSpinner_.set_visible(loading_);
  if (loading_) {
    loadingSpinner_.start();
  } else {
    loadingSpinner_.stop();
  }
  form_.set_visible(!loading_);
  if (!loading_) form_.show_all();
  passwordField_.setLabel(passwordLabel());
  save_.set_sensitive(!busy_);
  test_.set_sensitive(!busy_);
  busySpinner_.set_visible(busy_);
  if (busy_) {
    busySpinner_.start();
  } else {
    busySpinner_.stop();
  }
}

void NotificationsCard::fill(const NotificationForm& values) {
  switch_.set_active(values.enabled);
  host->set_text(values.smtpHost);
  port->set_text(values.smtpPort);
  user->set_text(values.smtpUser);
  from->set_text(values.fromAddr);
  to->set_text(values.toAddr);
  if (!security_.set_active_id(values.security)) security_.set_active(-1);
  serviceFailure_.set_active(values.notifyServiceFailure);
  autoBlock_.set_active(values.notifyAutoBlock);
  hasPassword_ = values.hasPassword;
}

NotificationForm NotificationsCard::form() const {
  NotificationForm values;
  values.enabled = switch_.get_active();
  values.smtpHost = host->get_text();
  values.smtpPort = port->get_text();
  values.smtpUser = user->get_text();
  values.smtpPass = password->get_text();
  values.fromAddr = from->get_text();
  values.toAddr = to->get_text();
  const Glib::ustring security = security_.get_active_id();
  values.security = security.empty() ? std::string("starttls") : security.raw();
  values.notifyServiceFailure = serviceFailure_.get_active();
  values.notifyAutoBlock = autoBlock_.get_active();
  return values;
}

void NotificationsCard::load() {
  scope_.spawn(read());
}

Task<void> NotificationsCard::read() {
  loading_ = true;
  refresh();
  Task<std::optional<nlohmann::json>> reading = provider_.api.getNotifications();
  std::optional<nlohmann::json> reply = co_await reading;
  if (reply) fill(readNotifications(*reply));
  loading_ = false;
  refresh();
}

Task<void> NotificationsCard::save() {
  busy_ = true;
  refresh();
  const NotificationForm values = form();
  Task<std::optional<std::string>> saving =
      provider_.api.saveNotifications(notificationSettings(values));
  std::optional<std::string> failure = co_await saving;
  busy_ = false;
  if (failure) {
    refresh();
    showNotice(*this, "Kunde inte spara: " + *failure, NoticeColor::error);
    co_return;
  }
  if (!values.smtpPass.empty()) hasPassword_ = true;
  password->set_text("");
  refresh();
  showNotice(*this, "Notifieringar sparade", NoticeColor::success);
}

Task<void> NotificationsCard::sendTest() {
  busy_ = true;
  refresh();
  Task<std::optional<std::string>> sending =
      provider_.api.testNotifications(notificationSettings(form()));
  std::optional<std::string> failure = co_await sending;
  busy_ = false;
  refresh();
  if (failure) {
    showNotice(*this, "Test misslyckades: " + *failure, NoticeColor::error);
  } else {
    showNotice(*this, "Testmejl skickat — kolla inkorgen", NoticeColor::success);
  }
}

}  // namespace velmora
