#include "app/ui/views/services/services_screen.h"

#include <gtkmm/cssprovider.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string toneMarkup(const std::string& s, Tone tone, bool bold = false) {
  return coloredMarkup(s, toneColor(tone, AppColors::current()), bold);
}

std::string servicesStyle(const Palette& p) {
  return ".service-card.failed { border-color: " + p.danger.withAlpha(0.5).css() +
         "; }\n"
         ".service-name { font-weight: bold; }\n"
         ".service-unit { font-family: monospace; font-size: 8.5pt; }\n"
         ".service-chip { background-color: " +
         p.textFaint.withAlpha(0.25).css() + "; color: " + p.textMuted.css() +
         "; border-radius: 4px; padding: 1px 6px; font-size: 8pt; font-weight: bold; }\n"
         ".service-badge { border-radius: 4px; padding: 2px 8px; font-size: 9pt; }\n"
         "button.service-restart { border-color: " +
         p.warn.css() + "; color: " + p.text.css() + "; font-weight: normal; }\n";
}

Icon iconFor(ServiceIcon icon) {
  switch (icon) {
    case ServiceIcon::check:
      return Icon::checkCircle;
    case ServiceIcon::hourglass:
      return Icon::hourglassEmpty;
    case ServiceIcon::error:
      return Icon::error;
    case ServiceIcon::pause:
      return Icon::pause;
  }
  return Icon::pause;
}

}  // namespace

ServicesScreen::ServicesScreen(ConfigProvider& provider, TimerSource& timers,
                               ServicesSource services, RestartSource restart)
    : provider_(provider),
      timers_(timers),
      source_(services ? std::move(services) : ServicesSource([&provider] {
        return provider.api.fetchServicesStatus();
      })),
      restartSource_(restart ? std::move(restart) : RestartSource([&provider](std::string id) {
        return provider.api.restartService(std::move(id));
      })),
      page_(Gtk::ORIENTATION_VERTICAL, 12),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      list_(Gtk::ORIENTATION_VERTICAL, 10),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(servicesStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  Gtk::Label* icon = iconLabel(Icon::miscellaneousServices, 24);
  icon->get_style_context()->add_class("accent-text");
  header_.pack_start(*icon, Gtk::PACK_SHRINK);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("heading");
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  refresh_.add(*iconLabel(Icon::refresh, 20));
  refresh_.get_style_context()->add_class("icon-button");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.signal_clicked().connect([this] { refresh(); });
  header_.pack_end(refresh_, Gtk::PACK_SHRINK);
  page_.pack_start(header_, Gtk::PACK_SHRINK);
  note_.set_xalign(0);
  note_.set_line_wrap(true);
  note_.get_style_context()->add_class("muted");
  page_.pack_start(note_, Gtk::PACK_SHRINK);
  spinner_.set_size_request(32, 32);
  page_.pack_start(spinner_, Gtk::PACK_SHRINK);
  empty_.set_xalign(0);
  empty_.get_style_context()->add_class("muted");
  page_.pack_start(empty_, Gtk::PACK_SHRINK);
  page_.pack_start(list_, Gtk::PACK_SHRINK);
  add(page_);
  show_all();
  rebuild();
  poller_.start(kPeriod, [this] { return poll(); });
}

ServicesScreen::~ServicesScreen() = default;

void ServicesScreen::refresh() {
  if (loading_ || restarting_) return;
  scope_.spawn(poll());
}

Task<void> ServicesScreen::poll() {
  if (!provider_.isLoggedIn() || restarting_ || loading_) co_return;
  loading_ = true;
  rebuild();
  Task<Fetched<std::vector<ServiceStatusModel>>> request = source_();
  Fetched<std::vector<ServiceStatusModel>> answer = co_await request;
  // Only reached while the view is open.
  ++answered_;
  if (answer.ok()) {
    services_ = std::move(*answer.value);
    failure_.reset();
    provider_.noteServiceStates(services_);
  } else {
    services_.clear();
    failure_ = std::move(answer.failure);
  }
  loading_ = false;
  rebuild();
}

void ServicesScreen::askRestart(const std::string& id) {
  const ServiceStatusModel* service = nullptr;
  for (const ServiceStatusModel& s : services_) {
    if (s.id == id) service = &s;
  }
  if (!service || restarting_) return;
  const std::string name = service->name;
  restartDialog_ =
      confirmationDialog(*this, restartQuestionTitle(*service), restartQuestionText(*service),
                         text("services.avbryt"), text("services.starta_om"), true);
  restartDialog_->signal_response().connect([this, id, name](int response) {
    restartDialog_->hide();
    if (response != Gtk::RESPONSE_OK || restarting_) return;
    scope_.spawn(restart(id, name));
  });
}

Task<void> ServicesScreen::restart(std::string id, std::string name) {
  restarting_ = id;
  rebuild();
  if (id == "agent") {
    // The agent drops the connection while it restarts: the answer is not awaited.
    scope_.spawn([](Task<std::optional<std::string>> request) -> Task<void> {
      std::optional<std::string> ignored = co_await request;
      (void)ignored;
    }(restartSource_(id)));
    auto grace = sleepFor(timers_, kAgentRestartGrace);
    bool waited = co_await grace;
    (void)waited;
    showNotice(*this, text("services.agenten_startar_om_logga_in_igen"), NoticeColor::rollback);
    // The session ends whatever the answer; the provider finishes the logout even though
    // this view goes with it.
    scope_.spawn(provider_.logout());
    co_return;
  }
  Task<std::optional<std::string>> request = restartSource_(id);
  std::optional<std::string> error = co_await request;
  restarting_.reset();
  if (!error) {
    showNotice(*this, trp("services.restarted", {{"name", name}}), NoticeColor::info);
  } else {
    showNotice(*this, trp("services.restart_failed", {{"err", *error}}), NoticeColor::error);
  }
  // The restart may have ended a failure the banners show: read the status and the states
  // again now rather than at the next periodic read. The view counts as loading from here
  // until the states are in.
  loading_ = true;
  rebuild();
  Task<void> statusRead = provider_.refreshSystemStatus();
  co_await statusRead;
  loading_ = false;
  Task<void> read = poll();
  co_await read;
}

Gtk::Button* ServicesScreen::restartButton(const std::string& id) {
  auto it = restartButtons_.find(id);
  return it == restartButtons_.end() ? nullptr : it->second;
}

Glib::ustring ServicesScreen::badgeText(const std::string& id) {
  auto it = badges_.find(id);
  return it == badges_.end() ? "" : it->second->get_text();
}

void ServicesScreen::rebuild() {
  title_.set_text(text("services.tjanster"));
  note_.set_text(text("services.status_note"));
  refresh_.set_tooltip_text(text("services.uppdatera_status"));
  refresh_.get_accessible()->set_name(text("services.uppdatera_status"));
  refresh_.set_sensitive(!loading_);
  auto refreshIcon = refresh_.get_child()->get_style_context();
  if (loading_) {
    refreshIcon->remove_class("ok-text");
    refreshIcon->add_class("faint");
  } else {
    refreshIcon->remove_class("faint");
    refreshIcon->add_class("ok-text");
  }
  const bool none = services_.empty();
  spinner_.set_visible(none && loading_);
  if (none && loading_) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
  // A list the agent answered empty is not a failure, and a failure not an empty list.
  empty_.set_visible(none && !loading_ && answered_ > 0);
  empty_.set_text(failure_ ? loadFailedText(*failure_, "services.kunde_inte_hamta_tjanststatus")
                           : std::string(text("services.none")));
  removeChildren(list_);
  restartButtons_.clear();
  badges_.clear();
  for (const ServiceStatusModel& s : services_)
    list_.pack_start(*serviceCard(s), Gtk::PACK_SHRINK);
  list_.show_all();
}

Gtk::Widget* ServicesScreen::serviceCard(const ServiceStatusModel& s) {
  const ServiceStateLook look = serviceStateLook(s.active);
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  card->get_style_context()->add_class("card");
  card->get_style_context()->add_class("service-card");
  if (s.active == "failed") card->get_style_context()->add_class("failed");
  Gtk::Label* icon = iconLabel(iconFor(look.icon), 24);
  icon->set_markup(toneMarkup(icon->get_text(), look.tone));
  icon->set_valign(Gtk::ALIGN_START);
  card->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* name = Gtk::make_managed<Gtk::Label>(s.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->get_style_context()->add_class("service-name");
  nameRow->pack_start(*name, Gtk::PACK_SHRINK);
  if (!s.configured) {
    auto* chip = Gtk::make_managed<Gtk::Label>(text("services.not_configured"));
    chip->get_style_context()->add_class("service-chip");
    chip->set_valign(Gtk::ALIGN_CENTER);
    nameRow->pack_start(*chip, Gtk::PACK_SHRINK);
  }
  texts->pack_start(*nameRow, Gtk::PACK_SHRINK);
  auto* description = Gtk::make_managed<Gtk::Label>(s.description);
  description->set_xalign(0);
  description->set_line_wrap(true);
  description->get_style_context()->add_class("muted");
  texts->pack_start(*description, Gtk::PACK_SHRINK);
  auto* stateRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* badge = Gtk::make_managed<Gtk::Label>();
  badge->set_markup(toneMarkup(serviceBadgeText(s), serviceBadgeTone(s), true));
  badge->get_style_context()->add_class("service-badge");
  // The badge is tinted with the state's colour.
  const Color tint = toneColor(look.tone, AppColors::current()).withAlpha(0.14);
  auto tintStyle = Gtk::CssProvider::create();
  tintStyle->load_from_data(".service-badge { background-color: " + tint.css() + "; }");
  badge->get_style_context()->add_provider(tintStyle, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  badges_[s.id] = badge;
  stateRow->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* unit = Gtk::make_managed<Gtk::Label>(s.unit);
  unit->get_style_context()->add_class("service-unit");
  unit->get_style_context()->add_class("muted");
  unit->set_ellipsize(Pango::ELLIPSIZE_END);
  stateRow->pack_start(*unit, Gtk::PACK_SHRINK);
  texts->pack_start(*stateRow, Gtk::PACK_SHRINK);
  card->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (provider_.isAdmin()) {
    const bool busy = restarting_ && *restarting_ == s.id;
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    if (busy) {
      auto* spin = Gtk::make_managed<Gtk::Spinner>();
      spin->start();
      inside->pack_start(*spin, Gtk::PACK_SHRINK);
    }
    inside->pack_start(*Gtk::make_managed<Gtk::Label>(busy ? "Startar om..." : "Starta om"),
                       Gtk::PACK_SHRINK);
    button->add(*inside);
    button->get_style_context()->add_class("service-restart");
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_sensitive(!busy);
    button->get_accessible()->set_name(
        itemActionName(busy ? "Startar om..." : "Starta om", s.name));
    const std::string id = s.id;
    button->signal_clicked().connect([this, id] { askRestart(id); });
    restartButtons_[s.id] = button;
    card->pack_start(*button, Gtk::PACK_SHRINK);
  }
  return card;
}

}  // namespace velmora
