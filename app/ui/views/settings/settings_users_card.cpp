#include "app/ui/views/settings/settings_users_card.h"

#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_await.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/notice.h"

namespace velmora {

// --- Own password ----------------------------------------------------------------------

ChangePasswordCard::ChangePasswordCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      fields_(Gtk::ORIENTATION_HORIZONTAL, 10),
      currentField_(current, "", false),
      nextField_(next, "", false),
      change_(Icon::save, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  pack_start(*settingsCardHeader(Icon::password, title_), Gtk::PACK_SHRINK);
  fields_.set_homogeneous(true);
  fields_.pack_start(currentField_, Gtk::PACK_EXPAND_WIDGET);
  fields_.pack_start(nextField_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(fields_, Gtk::PACK_SHRINK);
  change_.get_style_context()->add_class("accent");
  change_.set_halign(Gtk::ALIGN_START);
  change_.signal_clicked().connect([this] { scope_.spawn(changePassword()); });
  pack_start(change_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
}

void ChangePasswordCard::refresh() {
  title_.set_text(text("settings.byt_eget_losenord"));
  currentField_.setLabel(text("settings.nuvarande_losenord"));
  nextField_.setLabel(text("settings.nytt_losenord_minst_8_tecken"));
  change_.setText(text("settings.byt_losenord"));
  change_.setBusy(changing_);
  change_.set_sensitive(!changing_);
}

Task<void> ChangePasswordCard::changePassword() {
  changing_ = true;
  refresh();
  Task<std::optional<std::string>> changing =
      provider_.api.changePassword(current->get_text(), next->get_text());
  std::optional<std::string> failure = co_await changing;
  changing_ = false;
  refresh();
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
    co_return;
  }
  current->set_text("");
  next->set_text("");
  showNotice(*this, text("settings.password_changed"), NoticeColor::success);
}

// --- User management -------------------------------------------------------------------

UsersCard::UsersCard(ConfigProvider& provider)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10),
      provider_(provider),
      refresh_(Icon::refresh, ""),
      rows_(Gtk::ORIENTATION_VERTICAL, 4),
      createRow_(Gtk::ORIENTATION_HORIZONTAL, 10),
      passwordField_(newPassword, "", false),
      roleBox_(Gtk::ORIENTATION_VERTICAL, 4),
      create_(Icon::personAdd, ""),
      binding_(provider, [this] { refresh(); }) {
  installSettingsCardStyle();
  get_style_context()->add_class("card");
  Gtk::Box* header = settingsCardHeader(Icon::group, title_);
  refresh_.get_style_context()->add_class("flat");
  refresh_.set_valign(Gtk::ALIGN_CENTER);
  refresh_.signal_clicked().connect([this] { load(); });
  header->pack_end(refresh_, Gtk::PACK_SHRINK);
  pack_start(*header, Gtk::PACK_SHRINK);
  pack_start(rows_, Gtk::PACK_SHRINK);
  pack_start(divider_, Gtk::PACK_SHRINK);
  styleCardText(createHeading_, "settings-subheading");
  pack_start(createHeading_, Gtk::PACK_SHRINK);

  nameField_ = dialogField(newName, "");
  createRow_.pack_start(*nameField_, Gtk::PACK_EXPAND_WIDGET);
  createRow_.pack_start(passwordField_, Gtk::PACK_EXPAND_WIDGET);
  roleLabel_.set_xalign(0);
  roleLabel_.get_style_context()->add_class("field-label");
  roleBox_.pack_start(roleLabel_, Gtk::PACK_SHRINK);
  for (const char* value : kUserRoles)
    role_.append(value, value);
  role_.set_active_id(kUserRoles[0]);
  role_.set_valign(Gtk::ALIGN_CENTER);
  roleBox_.pack_start(role_, Gtk::PACK_EXPAND_WIDGET);
  createRow_.pack_start(roleBox_, Gtk::PACK_SHRINK);
  pack_start(createRow_, Gtk::PACK_SHRINK);
  create_.get_style_context()->add_class("accent");
  create_.set_halign(Gtk::ALIGN_START);
  create_.signal_clicked().connect([this] { scope_.spawn(createUser()); });
  pack_start(create_, Gtk::PACK_SHRINK);
  show_all();
  refresh();
  rebuildRows();
}

void UsersCard::refresh() {
  title_.set_text(text("settings.anvandare"));
  refresh_.setBusy(loading_);
  refresh_.set_sensitive(!loading_);
  refresh_.set_tooltip_text(text("settings.anvandare"));
  refresh_.get_accessible()->set_name(text("settings.anvandare"));
  createHeading_.set_text(text("settings.skapa_ny_anvandare"));
  nameField_->label().set_text(text("settings.anvandarnamn"));
  nameField_->entry().get_accessible()->set_name(text("settings.anvandarnamn"));
  passwordField_.setLabel(text("settings.losenord_minst_8_tecken"));
  roleLabel_.set_text(text("settings.role"));
  // The entries' texts follow the language; their values stay.
  const Glib::ustring chosen = role_.get_active_id();
  role_.remove_all();
  for (const char* value : kUserRoles) {
    role_.append(value, text(std::string("settings.") + value));
  }
  role_.set_active_id(chosen.empty() ? kUserRoles[0] : chosen);
  role_.get_accessible()->set_name(text("settings.role"));
  create_.setText(text("settings.skapa_anvandare"));
  create_.setBusy(creating_);
  create_.set_sensitive(!creating_);
}

void UsersCard::rebuildRows() {
  removeChildren(rows_);
  if (users_.empty()) {
    auto* none =
        Gtk::make_managed<Gtk::Label>(loading_ ? "" : text("settings.inga_anvandare_inlasta"));
    styleCardText(*none, "settings-text-12", "faint");
    rows_.pack_start(*none, Gtk::PACK_SHRINK);
    rows_.show_all();
    return;
  }
  for (const UserRecord& user : users_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    Gtk::Label* icon = iconLabel(user.isAdmin() ? Icon::adminPanelSettings : Icon::visibility, 22);
    icon->get_style_context()->add_class(user.isAdmin() ? "accent-text" : "muted");
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* name = Gtk::make_managed<Gtk::Label>(user.username);
    styleCardText(*name, "settings-text-12");
    name->set_line_wrap(false);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* role = Gtk::make_managed<Gtk::Label>(user.role);
    styleCardText(*role, "settings-small", "muted");
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*role, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Button* remove =
        rowActionButton(Icon::trash, text("settings.ta_bort_anvandare"), user.username);
    remove->get_style_context()->add_class("settings-red");
    remove->set_name("delete-" + user.username);
    remove->signal_clicked().connect([this, user] { scope_.spawn(deleteUser(user)); });
    row->pack_end(*remove, Gtk::PACK_SHRINK);
    Gtk::Button* reset =
        rowActionButton(Icon::key, text("settings.aterstall_losenord"), user.username);
    reset->get_style_context()->add_class("settings-warn");
    reset->set_name("reset-" + user.username);
    reset->signal_clicked().connect([this, user] { scope_.spawn(resetUserPassword(user)); });
    row->pack_end(*reset, Gtk::PACK_SHRINK);
    rows_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  rows_.show_all();
}

Gtk::Button* UsersCard::rowButton(const std::string& prefix, const std::string& username) {
  for (Gtk::Widget* row : rows_.get_children()) {
    auto* box = dynamic_cast<Gtk::Box*>(row);
    if (!box) continue;
    for (Gtk::Widget* child : box->get_children()) {
      if (child->get_name() == prefix + username) return dynamic_cast<Gtk::Button*>(child);
    }
  }
  return nullptr;
}

Gtk::Button* UsersCard::deleteButton(const std::string& username) {
  return rowButton("delete-", username);
}

Gtk::Button* UsersCard::resetButton(const std::string& username) {
  return rowButton("reset-", username);
}

void UsersCard::load() {
  scope_.spawn(read());
}

Task<void> UsersCard::read() {
  loading_ = true;
  refresh();
  Task<std::vector<nlohmann::json>> reading = provider_.api.getUsers();
  std::vector<nlohmann::json> reply = co_await reading;
  users_ = readUsers(reply);
  loading_ = false;
  refresh();
  rebuildRows();
}

Task<void> UsersCard::createUser() {
  creating_ = true;
  refresh();
  const std::string role =
      role_.get_active_id().empty() ? kUserRoles[0] : role_.get_active_id().raw();
  Task<std::optional<std::string>> creating =
      provider_.api.createUser(newName->get_text(), newPassword->get_text(), role);
  std::optional<std::string> failure = co_await creating;
  creating_ = false;
  refresh();
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
    co_return;
  }
  newName->set_text("");
  newPassword->set_text("");
  showNotice(*this, text("settings.user_created"), NoticeColor::success);
  load();
}

Task<void> UsersCard::deleteUser(UserRecord user) {
  Task<std::optional<std::string>> deleting = provider_.api.deleteUser(user.id);
  std::optional<std::string> failure = co_await deleting;
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
    co_return;
  }
  showNotice(*this, text("settings.user_deleted"), NoticeColor::success);
  load();
}

Task<void> UsersCard::resetUserPassword(UserRecord user) {
  resetPassword->set_text("");
  resetDialog_ = std::make_unique<Gtk::Dialog>(
      trp("settings.reset_password_for", {{"user", user.username}}), true);
  Gtk::Dialog& dialog = *resetDialog_;
  if (Gtk::Window* window = windowOf(*this)) dialog.set_transient_for(*window);
  dialog.get_style_context()->add_class("dialog-surface");
  dialog.set_default_size(dialogWidthFor(*this, 420), -1);
  auto* content = dialog.get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  auto* heading =
      Gtk::make_managed<Gtk::Label>(trp("settings.reset_password_for", {{"user", user.username}}));
  heading->set_xalign(0);
  heading->set_line_wrap(true);
  heading->get_style_context()->add_class("settings-question-title");
  content->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* field = Gtk::make_managed<SecretField>(
      resetPassword, text("settings.nytt_losenord_minst_8_tecken"), false);
  field->setLabel(text("settings.nytt_losenord_minst_8_tecken"));
  field->entry().set_activates_default(true);
  content->pack_start(*field, Gtk::PACK_SHRINK);
  dialog.add_button(text("settings.avbryt"), Gtk::RESPONSE_CANCEL);
  dialog.add_button(text("settings.aterstall"), Gtk::RESPONSE_OK)
      ->get_style_context()
      ->add_class("accent");
  dialog.set_default_response(Gtk::RESPONSE_OK);
  content->show_all();
  presentDialog(dialog, *this);
  Task<int> answering = awaitResponse(dialog);
  const int answer = co_await answering;
  resetDialog_.reset();
  if (answer != Gtk::RESPONSE_OK) co_return;
  Task<std::optional<std::string>> resetting =
      provider_.api.resetUserPassword(user.id, resetPassword->get_text());
  std::optional<std::string> failure = co_await resetting;
  resetPassword->set_text("");
  if (failure) {
    showNotice(*this, *failure, NoticeColor::error);
  } else {
    showNotice(*this, text("settings.password_reset"), NoticeColor::success);
  }
}

}  // namespace velmora
