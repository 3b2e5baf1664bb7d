#include "app/ui/frame/main_screen.h"

#include <glibmm/main.h>

#include "app/core/models/monitoring_models.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/frame/change_bar.h"
#include "app/ui/frame/destination_views.h"
#include "app/ui/frame/main_banners.h"
#include "app/ui/frame/main_header.h"
#include "app/ui/frame/main_screen_style.h"
#include "app/ui/frame/nav_rail.h"
#include "app/ui/views/firewall_log/connections_screen.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

MainScreen::MainScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      provider_(provider),
      timers_(timers),
      notices_(timers),
      column_(Gtk::ORIENTATION_VERTICAL),
      header_(std::make_unique<MainHeader>(provider)),
      banners_(std::make_unique<StatusBanners>()),
      changeBar_(std::make_unique<ChangeBar>(provider)),
      row_(Gtk::ORIENTATION_HORIZONTAL),
      rail_(std::make_unique<NavRail>()),
      railLine_(Gtk::ORIENTATION_VERTICAL),
      content_(Gtk::ORIENTATION_VERTICAL),
      drawer_(std::make_unique<NavDrawer>()) {
  installMainScreenStyle();
  get_style_context()->add_class("main-screen");

  column_.pack_start(*header_, Gtk::PACK_SHRINK);
  column_.pack_start(*banners_, Gtk::PACK_SHRINK);
  column_.pack_start(*changeBar_, Gtk::PACK_SHRINK);

  row_.pack_start(*rail_, Gtk::PACK_SHRINK);
  row_.pack_start(railLine_, Gtk::PACK_SHRINK);
  content_.set_hexpand(true);
  content_.set_vexpand(true);
  row_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
  body_.add(row_);

  // The drawer lies over the body, above a scrim that closes it when pressed.
  scrim_.get_style_context()->add_class("drawer-scrim");
  scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
    closeDrawer();
    return true;
  });
  body_.add_overlay(scrim_);
  drawerRevealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT);
  drawerRevealer_.set_transition_duration(200);
  drawerRevealer_.set_halign(Gtk::ALIGN_START);
  drawerRevealer_.set_valign(Gtk::ALIGN_FILL);
  drawerRevealer_.add(*drawer_);
  body_.add_overlay(drawerRevealer_);
  column_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

  notices_.add(column_);
  pack_start(notices_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  scrim_.set_no_show_all(true);
  scrim_.hide();

  header_->signalMenu().connect([this] { openDrawer(); });
  banners_->signalShowServices().connect([this] { showServices(); });
  rail_->signalSelected().connect([this](int position) { selectDestination(position); });
  rail_->signalDashboard().connect([this] { showDeviceDashboard(); });
  drawer_->signalSelected().connect([this](int position) {
    closeDrawer();
    selectDestination(position);
  });
  drawer_->signalDashboard().connect([this] {
    closeDrawer();
    pulseTimer_.cancel();
    pulse_ = false;
    selected_ = -1;
    rebuild();
  });

  applyLayout();
  rebuild();
  binding_ = std::make_unique<ViewBinding>(provider_, [this] {
    rebuild();
    rail_->logo().queue_draw();  // drawn in the palette's accent
  });

  servicePoll_ = std::make_unique<Poller>(scope_, timers_);
  servicePoll_->start(kServicePollPeriod, [this] { return pollServices(); });
}

MainScreen::~MainScreen() {
  servicePoll_.reset();
  pulseTimer_.cancel();
  binding_.reset();
  retiredCleanup_.disconnect();
  scope_.cancelAll();
}

const std::vector<std::string>& MainScreen::failedServices() const {
  return provider_.failedServices();
}

void MainScreen::selectDestination(int position) {
  selected_ = position;
  rebuild();
}

void MainScreen::showDeviceDashboard() {
  pulseTimer_.cancel();
  selected_ = -1;
  pulse_ = true;
  pulseTimer_.startOnce(timers_, kPulseDuration, [this] {
    pulse_ = false;
    rebuild();
  });
  rebuild();
}

void MainScreen::showServices() {
  if (auto position = positionOf(destinations_, DestinationView::services)) {
    selectDestination(*position);
  }
}

void MainScreen::openDrawer() {
  if (wide_) return;
  scrim_.show();
  drawerRevealer_.set_reveal_child(true);
}

void MainScreen::closeDrawer() {
  scrim_.hide();
  drawerRevealer_.set_reveal_child(false);
}

bool MainScreen::drawerOpen() const {
  return drawerRevealer_.get_reveal_child();
}

void MainScreen::on_size_allocate(Gtk::Allocation& allocation) {
  // The layout follows the width the window gives the view. Neither layout asks for
  // more than the narrowest wide window, so switching never changes that width: no loop.
  const bool wide = allocation.get_width() >= kWideLayoutMinWidth;
  if (wide != wide_) {
    wide_ = wide;
    applyLayout();
    rebuild();
  }
  Gtk::Box::on_size_allocate(allocation);
}

void MainScreen::applyLayout() {
  rail_->set_visible(wide_);
  railLine_.set_visible(wide_);
  if (wide_) closeDrawer();
}

void MainScreen::rebuild() {
  const auto& running = provider_.runningConfig();
  destinations_ = destinationsFor(running ? &*running : nullptr);
  selected_ = clampSelection(selected_, destinations_.size());
  const DestinationView kind =
      selected_ < 0 ? DestinationView::deviceDashboard : destinations_[selected_].view;
  if (viewKind_ != kind) showView(kind);

  header_->update(wide_);
  banners_->update(provider_, provider_.failedServices());
  changeBar_->update();
  rail_->update(destinations_, selected_, pulse_);
  drawer_->update(destinations_, selected_);
}

void MainScreen::showView(DestinationView kind) {
  if (view_) {
    content_.remove(*view_);
    view_->hide();
    retired_.push_back(std::move(view_));
    if (!retiredCleanup_.connected()) {
      retiredCleanup_ = Glib::signal_idle().connect([this] {
        retired_.clear();
        return false;
      });
    }
  }
  view_ = makeDestinationView(kind, provider_, timers_);
  viewKind_ = kind;
  // "Trace this connection" in the log opens the rule table's trace with it.
  if (auto* log = dynamic_cast<ConnectionsScreen*>(view_.get())) {
    log->setTraceHandler([this](const analysis::Connection& connection) {
      pendingTrace_ = connection;
      if (auto position = positionOf(destinations_, DestinationView::policies)) {
        selectDestination(*position);
      }
    });
  }
  if (auto* rules = dynamic_cast<PoliciesScreen*>(view_.get()); rules && pendingTrace_) {
    rules->openTrace(*pendingTrace_);
    pendingTrace_.reset();
  }
  view_->set_hexpand(true);
  view_->set_vexpand(true);
  content_.pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  view_->show();
}

Task<void> MainScreen::pollServices() {
  if (!provider_.isLoggedIn()) co_return;
  Task<Fetched<std::vector<ServiceStatusModel>>> fetching = provider_.api.fetchServicesStatus();
  const Fetched<std::vector<ServiceStatusModel>> services = co_await fetching;
  // A failed read clears the banner, as it always has.
  ++servicePollsAnswered_;
  provider_.noteServiceStates(services.value.value_or(std::vector<ServiceStatusModel>{}));
  rebuild();
}

}  // namespace velmora
