#include "app/ui/views/static_routes/routes_screen.h"

#include <algorithm>

#include <gtkmm/frame.h>
#include <gtkmm/separator.h>
#include <gtkmm/switch.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/base/timer_source.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string routesStyle(const Palette& p) {
  return "button.route-new { border-color: " + p.accent.css() + "; color: " + p.accent.css() +
         "; }\n"
         ".route-name { font-size: 12pt; font-weight: bold; }\n";
}

}  // namespace

// --- The dialog -------------------------------------------------------------------------

RouteDialog::RouteDialog(Gtk::Widget& owner, const StaticRouteModel* route,
                         const std::vector<std::string>& devices,
                         std::function<void(const RouteDraft&)> onSave)
    : Gtk::Dialog(route ? text("routes.redigera_rutt") : text("routes.ny_statisk_rutt"), true),
      onSave_(std::move(onSave)) {
  get_style_context()->add_class("dialog-surface");
  set_default_size(dialogWidthFor(owner, 420), -1);
  const RouteDraft start = draftOf(route);
  name->set_text(start.name);
  network->set_text(start.network);
  gateway->set_text(start.gateway);
  description->set_text(start.description);

  Gtk::Box* content = get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogField(name, text("routes.namn_valfritt"), text("routes.namn_hint")),
                      Gtk::PACK_SHRINK);
  networkField_ = dialogField(network, text("routes.nat_cidr"), text("routes.nat_hint"));
  content->pack_start(*networkField_, Gtk::PACK_SHRINK);
  gatewayField_ = dialogField(gateway, text("routes.gateway"), text("routes.gateway_hint"));
  content->pack_start(*gatewayField_, Gtk::PACK_SHRINK);

  auto* caption = Gtk::make_managed<Gtk::Label>(text("routes.granssnitt_valfritt"));
  caption->get_style_context()->add_class("field-label");
  caption->set_xalign(0);
  content->pack_start(*caption, Gtk::PACK_SHRINK);
  interfaceChoice.append("", text("routes.lat_karnan_valja_rekommenderas"));
  for (const std::string& device : devices)
    interfaceChoice.append(device, device);
  // A stored device that no interface has any more stays choosable.
  if (!start.interface.empty() &&
      std::find(devices.begin(), devices.end(), start.interface) == devices.end()) {
    interfaceChoice.append(start.interface, start.interface);
  }
  interfaceChoice.set_active_id(start.interface);
  interfaceChoice.get_accessible()->set_name(text("routes.granssnitt_valfritt"));
  content->pack_start(interfaceChoice, Gtk::PACK_SHRINK);

  content->pack_start(*dialogField(description, text("routes.beskrivning_valfritt")),
                      Gtk::PACK_SHRINK);
  enabled.set_label(text("routes.aktiverad"));
  enabled.set_active(start.enabled);
  content->pack_start(enabled, Gtk::PACK_SHRINK);
  Gtk::Button* saveButton = addCancelAndOk(*this, text("routes.avbryt"), text("routes.spara"));
  saving_ = std::make_unique<DialogSaving>(*this, *content, *saveButton);
  runOnOkElseHide(*this, [this] { save(); });
  set_default_response(Gtk::RESPONSE_OK);
  presentDialog(*this, owner);
}

RouteDraft RouteDialog::draft() const {
  return {name->get_text(),        network->get_text(),
          gateway->get_text(),     interfaceChoice.get_active_id(),
          description->get_text(), enabled.get_active()};
}

Glib::ustring RouteDialog::errorText() const {
  for (const OutlinedField* field : {networkField_, gatewayField_}) {
    if (!field->error().empty()) return field->error();
  }
  return saving_->errorText();
}

bool RouteDialog::save() {
  if (saving_->busy()) return false;  // one store at a time
  const RouteDraft current = draft();
  const std::optional<RouteDraftError> error = routeDraftError(current);
  networkField_->setError(error && error->field == RouteField::network ? text(error->key) : "");
  gatewayField_->setError(error && error->field == RouteField::gateway ? text(error->key) : "");
  if (error) {
    (error->field == RouteField::network ? networkField_ : gatewayField_)->entry().grab_focus();
    return false;
  }
  onSave_(current);
  return true;
}

// --- The view ---------------------------------------------------------------------------

RoutesScreen::RoutesScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      provider_(provider),
      timers_(timers),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(routesStyle);
  property_margin() = 16;
  header_.pack_start(*iconLabel(Icon::altRoute, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  newRoute_.get_style_context()->add_class("route-new");
  newRoute_.signal_clicked().connect([this] { showEditRouteDialog(std::nullopt); });
  header_.pack_end(newRoute_, Gtk::PACK_SHRINK);
  pack_start(header_, Gtk::PACK_SHRINK);

  intro_.set_line_wrap(true);
  intro_.set_xalign(0);
  intro_.get_style_context()->add_class("muted");
  pack_start(intro_, Gtk::PACK_SHRINK);

  auto* frame = Gtk::make_managed<Gtk::Frame>();
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  frame->add(list_);
  pack_start(*frame, Gtk::PACK_SHRINK);
  empty_.set_xalign(0);
  empty_.get_style_context()->add_class("muted");
  pack_start(empty_, Gtk::PACK_SHRINK);
  show_all();
  rebuild();
}

RoutesScreen::~RoutesScreen() = default;

void RoutesScreen::rebuild() {
  title_.set_text(text("routes.statiska_rutter_routing"));
  newRoute_.set_label(text("routes.ny_rutt"));
  intro_.set_text(text("routes.intro_body"));
  const auto& document = provider_.workingConfig();
  // Without a document nothing could be read: not the same as a list without routes.
  empty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                "routes.inga_statiska_rutter_definierade"));
  newRoute_.set_sensitive(document.has_value());
  removeChildren(list_);
  const std::size_t count = document ? document->staticRoutes.size() : 0;
  for (std::size_t i = 0; i < count; ++i) {
    list_.append(*buildRouteRow(document->staticRoutes[i], i));
  }
  list_.get_parent()->set_visible(count > 0);
  empty_.set_visible(count == 0);
  list_.show_all();
}

Gtk::Widget* RoutesScreen::buildRouteRow(const StaticRouteModel& route, std::size_t index) {
  const Palette& colors = AppColors::current();
  const std::string displayName = routeDisplayName(route);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->property_margin() = 10;
  Gtk::Label* icon = iconLabel(route.enabled ? Icon::checkCircle : Icon::pause, 22);
  icon->get_style_context()->add_class(route.enabled ? "ok-text" : "muted");
  row->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* name = Gtk::make_managed<Gtk::Label>(route.name.empty() ? "(namnlös rutt)" : route.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->get_style_context()->add_class("route-name");
  if (!route.enabled) name->get_style_context()->add_class("muted");
  texts->pack_start(*name, Gtk::PACK_SHRINK);
  std::string detail = coloredMarkup(route.network, colors.accent) + "  via  " +
                       coloredMarkup(route.gateway, colors.caution);
  if (!route.interface.empty()) {
    detail += coloredMarkup("  dev " + route.interface, colors.textFaint);
  }
  auto* line = Gtk::make_managed<Gtk::Label>();
  line->set_markup(detail);
  line->set_xalign(0);
  line->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*line, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  Gtk::Button* edit = rowActionButton(Icon::edit, text("routes.redigera_rutt"), displayName);
  edit->signal_clicked().connect([this, index] { showEditRouteDialog(index); });
  Gtk::Button* remove = rowActionButton(Icon::trash, text("routes.ta_bort_rutt"), displayName);
  remove->get_style_context()->add_class("danger-text");
  remove->signal_clicked().connect([this, index] { deleteRoute(index); });
  Gtk::Switch* toggle = rowSwitch(route.enabled, text("routes.aktiverad"), displayName,
                                  [this, index](bool enabled) { setRouteEnabled(index, enabled); });
  row->pack_start(*edit, Gtk::PACK_SHRINK);
  row->pack_start(*remove, Gtk::PACK_SHRINK);
  row->pack_start(*toggle, Gtk::PACK_SHRINK);
  std::string summary = route.network + " via " + route.gateway;
  if (!route.interface.empty()) summary += " dev " + route.interface;
  return namedListRow(*row, displayName, summary);
}

void RoutesScreen::showEditRouteDialog(std::optional<std::size_t> index) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const StaticRouteModel* route =
      index && *index < document->staticRoutes.size() ? &document->staticRoutes[*index] : nullptr;
  if (!route) index.reset();
  std::optional<std::string> id;
  if (route) id = route->id;
  routeDialog_ = std::make_unique<RouteDialog>(
      *this, route, interfaceDevices(*document), [this, index, id](const RouteDraft& draft) {
        const auto& current = provider_.workingConfig();
        if (!current) return;
        ConfigModel next = current->copyWith({.staticRoutes = withRoute(
                                                  current->staticRoutes, index,
                                                  routeFromDraft(draft, id, timers_.now()))});
        // The dialog stays open until the agent took the route; a refusal is shown in it.
        scope_.spawn(routeDialog_->saving().store(provider_, std::move(next)));
      });
}

void RoutesScreen::deleteRoute(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->staticRoutes.size()) return;
  const StaticRouteModel& route = document->staticRoutes[index];
  const std::string routeId = route.id;
  deleteDialog_ =
      confirmationDialog(*this, text("routes.ta_bort_rutten"),
                         trp("routes.delete_confirm_body", {{"name", routeDisplayName(route)}}),
                         text("routes.avbryt"), text("routes.ta_bort"), true);
  deleteDialog_->signal_response().connect([this, index, routeId](int response) {
    deleteDialog_->hide();
    if (response != Gtk::RESPONSE_OK) return;
    const auto& current = provider_.workingConfig();
    // The list may have changed while the question was open: remove the same route.
    if (!current || index >= current->staticRoutes.size() ||
        current->staticRoutes[index].id != routeId) {
      return;
    }
    storeRoutes(current->staticRoutes.removeAt(index));
  });
}

void RoutesScreen::setRouteEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document || index >= document->staticRoutes.size()) return;
  const StaticRouteModel& route = document->staticRoutes[index];
  if (route.enabled == enabled) return;
  storeRoutes(document->staticRoutes.with(index, route.copyWith({.enabled = enabled})));
}

void RoutesScreen::storeRoutes(ImmutableList<StaticRouteModel> routes) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  ConfigModel next = document->copyWith({.staticRoutes = std::move(routes)});
  // The provider finishes the store even if this view closes meanwhile.
  scope_.spawn(storeCandidate(*this, provider_, std::move(next)));
}

}  // namespace velmora
