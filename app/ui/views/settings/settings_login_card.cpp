#include "app/ui/views/settings/settings_login_card.h"

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/views/settings/settings_cards_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/tls_trust_dialogs.h"

namespace velmora {

namespace {

// A row of a title over a subtitle with `end` at its end. Managed.
Gtk::Box* infoRow(Gtk::Label& title, Gtk::Label& body, Gtk::Widget& end) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  styleCardText(title, "settings-text-12", "settings-semibold");
  styleCardText(body, "settings-small", "muted");
  texts->pack_start(title, Gtk::PACK_SHRINK);
  texts->pack_start(body, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  end.set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(end, Gtk::PACK_SHRINK);
  return row;
}

}  // namespace

LoginCard::LoginCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      credentials_(Gtk::ORIENTATION_HORIZONTAL, 10),
      passwordField_(password, "", true),
      submitRow_(Gtk::ORIENTATION_HORIZONTAL, 12),
      submit_(Icon::login, ""),
      timeoutEdit_(Gtk::ORIENTATION_HORIZONTAL, 4),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  address->set_text(provider_.api.baseUrl);
  pack_start(*settingsCardHeader(Icon::shield, title_), Gtk::PACK_SHRINK);
  addressField_ = dialogField(address, "", text("settings.https_192_168_1_1_8443"));
  pack_start(*addressField_, Gtk::PACK_SHRINK);
  usernameField_ = dialogField(username, "", text("settings.master"));
  credentials_.set_homogeneous(true);
  credentials_.pack_start(*usernameField_, Gtk::PACK_EXPAND_WIDGET);
  credentials_.pack_start(passwordField_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(credentials_, Gtk::PACK_SHRINK);
  passwordField_.entry().signal_activate().connect([this] {
    if (!loggingIn_) scope_.spawn(logIn());
  });

  submit_.get_style_context()->add_class("accent");
  submit_.signal_clicked().connect([this] { scope_.spawn(logIn()); });
  submitRow_.pack_start(submit_, Gtk::PACK_SHRINK);
  statusIcon_ = iconLabel(Icon::checkCircle, 18);
  submitRow_.pack_start(*statusIcon_, Gtk::PACK_SHRINK);
  status_.set_xalign(0);
  status_.set_line_wrap(true);
  status_.get_style_context()->add_class("settings-text-12");
  status_.get_style_context()->add_class("settings-bold");
  submitRow_.pack_start(status_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(submitRow_, Gtk::PACK_SHRINK);

  pack_start(divider1_, Gtk::PACK_SHRINK);
  timeout_.set_width_chars(5);
  timeout_.set_size_request(72, -1);
  timeout_.set_alignment(1.0);
  timeout_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  timeout_.signal_changed().connect([this] { refreshTimeoutButton(); });
  timeout_.signal_activate().connect([this] { scope_.spawn(saveTimeout()); });
  auto* suffix = Gtk::make_managed<Gtk::Label>("s");
  suffix->get_style_context()->add_class("muted");
  timeoutSave_ = iconButton(Icon::save, text("settings.rollback_timeout.save"), 20);
  timeoutSave_->signal_clicked().connect([this] { scope_.spawn(saveTimeout()); });
  timeoutEdit_.pack_start(timeout_, Gtk::PACK_SHRINK);
  timeoutEdit_.pack_start(*suffix, Gtk::PACK_SHRINK);
  timeoutEdit_.pack_start(*timeoutSave_, Gtk::PACK_SHRINK);
  timeoutValue_.get_style_context()->add_class("settings-accent-value");
  auto* timeoutEnd = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  timeoutEnd->pack_start(timeoutEdit_, Gtk::PACK_SHRINK);
  timeoutEnd->pack_start(timeoutValue_, Gtk::PACK_SHRINK);
  pack_start(*infoRow(timeoutTitle_, timeoutBody_, *timeoutEnd), Gtk::PACK_SHRINK);

  pack_start(divider2_, Gtk::PACK_SHRINK);
  Gtk::Label* lockIcon = iconLabel(Icon::verifiedUser, 24);
  lockIcon->get_style_context()->add_class("ok-text");
  pack_start(*infoRow(lockTitle_, lockBody_, *lockIcon), Gtk::PACK_SHRINK);
  show_all();
  timeoutEdit_.set_no_show_all(true);
  timeoutValue_.set_no_show_all(true);
  refresh();
}

void LoginCard::refresh() {
  title_.set_text(text("settings.login.title"));
  addressField_->label().set_text(text("settings.login.url_label"));
  addressField_->entry().get_accessible()->set_name(text("settings.login.url_label"));
  usernameField_->label().set_text(text("settings.login.username_label"));
  usernameField_->entry().get_accessible()->set_name(text("settings.login.username_label"));
  passwordField_.setLabel(text("settings.login.password_label"));
  submit_.setText(text("settings.login.submit"));
  submit_.setBusy(loggingIn_);
  submit_.set_sensitive(!loggingIn_);
  const bool in = provider_.isLoggedIn();
  statusIcon_->set_text(
      Glib::ustring(1, static_cast<gunichar>(in ? Icon::checkCircle : Icon::error)));
  for (Gtk::Label* label : {statusIcon_, &status_}) {
    label->get_style_context()->remove_class(in ? "settings-warn" : "settings-ok");
    label->get_style_context()->add_class(in ? "settings-ok" : "settings-warn");
  }
  status_.set_text(
      text(in ? "settings.login.status_logged_in" : "settings.login.status_logged_out"));

  timeoutTitle_.set_text(text("settings.rollback_timeout.title"));
  timeoutBody_.set_text(text("settings.rollback_timeout.body"));
  const std::optional<ConfigModel>& document =
      provider_.candidateConfig() ? provider_.candidateConfig() : provider_.runningConfig();
  if (document && document->settings->rollbackTimeoutSec != syncedTimeout_) {
    syncedTimeout_ = document->settings->rollbackTimeoutSec;
    timeout_.set_text(std::to_string(*syncedTimeout_));
  }
  const bool admin = in && provider_.isAdmin();
  timeoutEdit_.set_visible(admin);
  if (admin) timeoutEdit_.show_all();
  timeoutValue_.set_visible(!admin);
  timeoutValue_.set_text(
      std::to_string(shownRollbackTimeout(provider_.runningConfig(), provider_.candidateConfig())) +
      " s");
  timeout_.get_accessible()->set_name(text("settings.rollback_timeout.title"));
  timeoutSave_->set_tooltip_text(text("settings.rollback_timeout.save"));
  timeoutSave_->get_accessible()->set_name(text("settings.rollback_timeout.save"));
  refreshTimeoutButton();

  lockTitle_.set_text(text("settings.wan_lock.title"));
  lockBody_.set_text(text("settings.wan_lock.body"));
}

void LoginCard::refreshTimeoutButton() {
  timeoutSave_->set_sensitive(rollbackTimeoutDiffers(timeout_.get_text().raw(), syncedTimeout_));
}

Task<void> LoginCard::logIn() {
  loggingIn_ = true;
  refresh();
  const std::string url = address->get_text();
  const std::string user = username->get_text();
  provider_.changeAgentUrl(url);
  Task<bool> checking = runTlsTrustCheck(*this, provider_.api);
  const bool allowed = co_await checking;
  if (!allowed) {
    loggingIn_ = false;
    refresh();
    co_return;
  }
  Task<void> loggingIn = provider_.login(user, password->get_text(), false);
  co_await loggingIn;
  loggingIn_ = false;
  refresh();
  if (provider_.isLoggedIn()) {
    showNotice(*this, trp("settings.login.snackbar_success", {{"user", user}, {"url", url}}),
               NoticeColor::success);
  } else {
    showNotice(*this, trp("settings.login.snackbar_failed", {{"url", url}}), NoticeColor::error);
  }
}

Task<void> LoginCard::saveTimeout() {
  const std::optional<ConfigModel> document =
      provider_.candidateConfig() ? provider_.candidateConfig() : provider_.runningConfig();
  if (!document) co_return;
  const std::optional<std::int64_t> seconds = rollbackTimeoutToSave(timeout_.get_text().raw());
  if (!seconds) {
    showNotice(*this, text("settings.rollback_timeout.invalid"), NoticeColor::error);
    co_return;
  }
  Task<bool> storing = provider_.updateCandidate(withRollbackTimeout(*document, *seconds));
  const bool stored = co_await storing;
  if (!stored) {
    showNotice(*this, provider_.errorMessage().value_or(""), NoticeColor::error);
    co_return;
  }
  syncedTimeout_ = *seconds;
  refreshTimeoutButton();
  showNotice(*this, text("settings.rollback_timeout.saved"), NoticeColor::info);
}

}  // namespace velmora
