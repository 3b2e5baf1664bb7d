#include "app/ui/views/dashboard/dashboard_screen.h"

#include <algorithm>
#include <cctype>

#include <glibmm/markup.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/format/traffic_format.h"
#include "app/ui/widgets/icons.h"

namespace velmora {

namespace {

bool containsVlan(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find("vlan") != std::string::npos;
}

Gtk::Label* makeLabel(const char* styleClass = nullptr) {
  auto* label = Gtk::make_managed<Gtk::Label>();
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

constexpr const char* kNoData = "—";

}  // namespace

CardFlow::CardFlow(int minCardWidth, guint maxPerLine)
    : minCardWidth_(minCardWidth), maxPerLine_(maxPerLine) {
  set_selection_mode(Gtk::SELECTION_NONE);
  set_homogeneous(true);
  set_column_spacing(10);
  set_row_spacing(10);
  set_min_children_per_line(1);
  set_max_children_per_line(maxPerLine);
}

guint CardFlow::perLineAt(int width) const {
  const int spacing = static_cast<int>(get_column_spacing());
  const int fit = (width + spacing) / (minCardWidth_ + spacing);
  return static_cast<guint>(std::clamp(fit, 1, static_cast<int>(maxPerLine_)));
}

void CardFlow::on_size_allocate(Gtk::Allocation& allocation) {
  // Decided before the cards are placed, so this allocation already uses it.
  const guint perLine = perLineAt(allocation.get_width());
  if (get_max_children_per_line() != perLine || get_min_children_per_line() != perLine) {
    set_min_children_per_line(perLine);
    set_max_children_per_line(perLine);
  }
  Gtk::FlowBox::on_size_allocate(allocation);
}

namespace {

// Wrapped lines break between words and never gain a hyphen: a host name or a unit is
// read whole ("nordvik-fw", not "nordvi-k-fw").
void wrapWithoutHyphens(Gtk::Label& label) {
  label.set_ellipsize(Pango::ELLIPSIZE_NONE);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  gtk_label_set_attributes(label.gobj(), attributes);
  pango_attr_list_unref(attributes);
}

}  // namespace

Gtk::SizeRequestMode InterfaceCardBox::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void InterfaceCardBox::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                            int& natural) const {
  Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
  const int wanted = static_cast<int>(width / kAspect);
  minimum = std::max(minimum, wanted);
  natural = std::max(natural, wanted);
}

DashboardScreen::DashboardScreen(ConfigProvider& provider, TimerSource& timers,
                                 BandwidthSource source)
    : provider_(provider),
      timers_(timers),
      source_(source ? std::move(source)
                     : BandwidthSource([&provider] { return provider.api.fetchBandwidthStats(); })),
      content_(Gtk::ORIENTATION_VERTICAL, 14),
      rebootBanner_(Gtk::ORIENTATION_HORIZONTAL, 12),
      systemCards_(kMinSystemCardWidth, 5),
      heading_(Gtk::ORIENTATION_HORIZONTAL, 12),
      interfaceGrid_(kMinChartCardWidth, 2),
      binding_(provider, [this] { rebuild(); }),
      bandwidthPoller_(scope_, timers),
      statusPoller_(scope_, timers) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content_.property_margin() = 16;
  add(content_);

  // Reboot banner.
  rebootBanner_.get_style_context()->add_class("notice");
  rebootBanner_.get_style_context()->add_class("warning");
  rebootBanner_.property_margin() = 0;
  rebootBanner_.pack_start(*iconLabel(Icon::restore, 28), Gtk::PACK_SHRINK);
  auto* bannerTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  rebootTitle_.set_xalign(0);
  rebootTitle_.get_style_context()->add_class("heading");
  rebootText_.set_xalign(0);
  rebootText_.set_line_wrap(true);
  bannerTexts->pack_start(rebootTitle_, Gtk::PACK_SHRINK);
  bannerTexts->pack_start(rebootText_, Gtk::PACK_SHRINK);
  rebootBanner_.pack_start(*bannerTexts, Gtk::PACK_EXPAND_WIDGET);
  rebootBanner_.set_no_show_all(true);
  content_.pack_start(rebootBanner_, Gtk::PACK_SHRINK);

  // System cards: as many per line as fit (CardFlow decides).
  const Icon icons[5] = {Icon::dns, Icon::schedule, Icon::tune, Icon::monitorHeart,
                         Icon::folderOpen};
  for (int i = 0; i < 5; ++i) {
    SystemCard& card = cards_[i];
    card.box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    card.box->get_style_context()->add_class("card");
    card.box->set_size_request(90, -1);
    card.icon = iconLabel(icons[i], 22);
    card.tile = Gtk::make_managed<Gtk::Box>();
    card.tile->get_style_context()->add_class("icon-tile");
    card.tileStyle = Gtk::CssProvider::create();
    card.tile->get_style_context()->add_provider(card.tileStyle,
                                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    card.tile->pack_start(*card.icon, Gtk::PACK_SHRINK);
    card.tile->set_halign(Gtk::ALIGN_START);
    card.title = makeLabel("muted");
    card.value = makeLabel("heading");
    card.sub = makeLabel();
    // A long title, value or sub-line (an uptime, a RAM line) wraps rather than being cut.
    for (Gtk::Label* label : {card.title, card.value, card.sub})
      wrapWithoutHyphens(*label);
    for (Gtk::Widget* w :
         {static_cast<Gtk::Widget*>(card.tile), static_cast<Gtk::Widget*>(card.title),
          static_cast<Gtk::Widget*>(card.value), static_cast<Gtk::Widget*>(card.sub)}) {
      card.box->pack_start(*w, Gtk::PACK_SHRINK);
    }
    systemCards_.add(*card.box);
  }
  content_.pack_start(systemCards_, Gtk::PACK_SHRINK);

  // Heading and legend.
  headingText_.set_xalign(0);
  wrapWithoutHyphens(headingText_);
  headingText_.get_style_context()->add_class("heading");
  heading_.pack_start(headingText_, Gtk::PACK_EXPAND_WIDGET);
  heading_.pack_start(legendIn_, Gtk::PACK_SHRINK);
  heading_.pack_start(legendOut_, Gtk::PACK_SHRINK);
  content_.pack_start(heading_, Gtk::PACK_SHRINK);

  content_.pack_start(waiting_, Gtk::PACK_SHRINK);
  noConfiguration_.set_xalign(0);
  wrapWithoutHyphens(noConfiguration_);
  noConfiguration_.get_style_context()->add_class("muted");
  content_.pack_start(noConfiguration_, Gtk::PACK_SHRINK);
  content_.pack_start(interfaceGrid_, Gtk::PACK_SHRINK);
  show_all();
  // Shown by updateInterfaceCards() alone, whatever a container's show_all() does.
  for (Gtk::Widget* part :
       std::initializer_list<Gtk::Widget*>{&waiting_, &noConfiguration_, &interfaceGrid_}) {
    part->set_no_show_all(true);
  }
  waiting_.start();

  rebuild();
  bandwidthPoller_.start(kBandwidthPeriod, [this] { return pollBandwidth(); });
  statusPoller_.start(kStatusPeriod, [this] { return provider_.refreshSystemStatus(); });
}

DashboardScreen::~DashboardScreen() = default;

Task<void> DashboardScreen::pollBandwidth() {
  Task<std::vector<nlohmann::json>> request = source_();
  std::vector<nlohmann::json> answer = co_await request;
  // Only reached while the view is open: closing it destroys this coroutine.
  histories_.applyPoll(monitoredInterfaces(provider_.workingConfig()), answer, timers_.now());
  updateInterfaceCards();
}

void DashboardScreen::rebuild() {
  const Palette& colors = AppColors::current();
  const auto& status = provider_.systemStatus();

  const bool reboot = rebootRequired(status);
  rebootBanner_.set_visible(reboot);
  if (reboot) {
    rebootBanner_.show_all();
    rebootTitle_.set_markup(
        coloredMarkup(std::string(tr("dashboard.reboot_required_title")), colors.warn, true));
    const auto packages = rebootPackages(status);
    std::string joined;
    for (const auto& name : packages)
      joined += (joined.empty() ? "" : ", ") + name;
    rebootText_.set_text(packages.empty()
                             ? std::string(tr("dashboard.reboot_required_sub"))
                             : trp("dashboard.reboot_required_pkgs", {{"pkgs", joined}}));
  }

  auto present = [&](const char* a, const char* b) {
    return status && status->is_object() && status->contains(a) && status->contains(b);
  };
  const std::string ram =
      present("memory_total_gb", "memory_free_pct")
          ? trp("dashboard.ram_ledigt", {{"gb", statusText(status, "memory_total_gb")},
                                         {"pct", statusText(status, "memory_free_pct")}})
          : kNoData;
  const std::string disk =
      present("disk_total_gb", "disk_free_gb")
          ? trp("dashboard.disk_ledigt", {{"gb", statusText(status, "disk_total_gb")},
                                          {"free", statusText(status, "disk_free_gb")}})
          : kNoData;
  const struct {
    const char* title;
    std::string value;
    std::string sub;
    Color color;
  } content[5] = {
      {"dashboard.system", statusText(status, "hostname"),
       trp("dashboard.ver", {{"v", statusText(status, "version")}}), colors.accent},
      {"dashboard.uptime", statusText(status, "uptime"),
       std::string(tr("dashboard.driftstatus_aktiv")), colors.ok},
      {"dashboard.cpu", statusPercent(status, "cpu"),
       trp("dashboard.karnor", {{"n", statusText(status, "cpu_cores")}}), colors.warn},
      {"dashboard.minne", statusPercent(status, "memory"), ram, colors.info},
      {"dashboard.disk", statusPercent(status, "disk"), disk,
       diskColor(statusNumber(status, "disk"), colors)},
  };
  for (int i = 0; i < 5; ++i) {
    cards_[i].title->set_text(text(content[i].title));
    cards_[i].value->set_text(content[i].value);
    cards_[i].sub->set_markup(coloredMarkup(content[i].sub, content[i].color));
    cards_[i].icon->set_markup(coloredMarkup(cards_[i].icon->get_text(), content[i].color));
    // Loaded only when the colour changes: every load restyles the tile.
    const std::string tileCss =
        ".icon-tile { background-color: " + content[i].color.withAlpha(0.15).css() +
        "; border-radius: 8px; padding: 6px; }";
    if (tileCss != cards_[i].tileCss) {
      cards_[i].tileCss = tileCss;
      cards_[i].tileStyle->load_from_data(tileCss);
    }
    // The card takes the focus in its flow: it is read as its title and value.
    if (Gtk::Widget* child = cards_[i].box->get_parent()) {
      setAccessibleText(*child, text(content[i].title) + ": " + content[i].value, content[i].sub);
    }
  }

  headingText_.set_text(text("dashboard.realtid_trafik_bandbredd_per_interface_vlan"));
  legendIn_.set_markup(coloredMarkup("● ", colors.ok) +
                       Glib::Markup::escape_text(text("dashboard.in_rx")));
  legendOut_.set_markup(coloredMarkup("● ", colors.warn) +
                        Glib::Markup::escape_text(text("dashboard.ut_tx")));
  updateInterfaceCards();
}

DashboardScreen::InterfaceCard& DashboardScreen::cardFor(const std::string& key) {
  auto it = interfaceCards_.find(key);
  if (it != interfaceCards_.end()) return it->second;
  InterfaceCard card;
  card.box = Gtk::make_managed<InterfaceCardBox>();
  card.box->get_style_context()->add_class("card");
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  const InterfaceMetricHistory& history = histories_.at(key);
  card.icon = iconLabel(containsVlan(history.device) ? Icon::altRoute : Icon::router, 20);
  card.label = makeLabel("heading");
  card.in = makeLabel();
  card.out = makeLabel();
  top->pack_start(*card.icon, Gtk::PACK_SHRINK);
  top->pack_start(*card.label, Gtk::PACK_EXPAND_WIDGET);
  top->pack_start(*card.in, Gtk::PACK_SHRINK);
  top->pack_start(*card.out, Gtk::PACK_SHRINK);
  card.box->pack_start(*top, Gtk::PACK_SHRINK);
  card.graph = Gtk::make_managed<BandwidthGraph>();
  card.graph->set_size_request(200, 110);
  card.box->pack_start(*card.graph, Gtk::PACK_EXPAND_WIDGET);
  // In the order first seen, which is also the order a screen reader reads them in.
  interfaceGrid_.add(*card.box);
  card.box->get_parent()->show();
  card.box->show_all();
  return interfaceCards_.emplace(key, card).first->second;
}

void DashboardScreen::updateInterfaceCards() {
  // Without a document there is nothing to draw: no interface is invented in its place.
  const bool noDocument = !provider_.workingConfig();
  const bool waiting =
      histories_.empty() && !noDocument && !provider_.workingConfig()->interfaces.empty();
  noConfiguration_.set_text(text("views.no_configuration"));
  noConfiguration_.set_visible(noDocument);
  waiting_.set_visible(waiting);
  interfaceGrid_.set_visible(!noDocument && !histories_.empty());
  const Palette& colors = AppColors::current();
  for (const std::string& key : histories_.keys()) {
    const InterfaceMetricHistory& history = histories_.at(key);
    InterfaceCard& card = cardFor(key);
    card.icon->set_markup(coloredMarkup(card.icon->get_text(),
                                        containsVlan(history.device) ? colors.info : colors.ok));
    card.label->set_text(history.label);
    const auto [in, out] = badgeTexts(key);
    card.in->set_markup(coloredMarkup(in, colors.ok, true));
    card.out->set_markup(coloredMarkup(out, colors.warn, true));
    auto style = card.box->get_style_context();
    if (history.hasData) {
      style->remove_class("no-data");
      card.box->set_opacity(1.0);
    } else {
      style->add_class("no-data");
      card.box->set_opacity(0.6);
    }
    card.graph->setHistory(history.rxHistory, history.txHistory);
    const Glib::ustring rates = in + ", " + out;
    setAccessibleText(*card.graph, trp("dashboard.graph_name", {{"name", history.label}}), rates);
    if (Gtk::Widget* child = card.box->get_parent()) {
      setAccessibleText(*child, history.label, rates);
    }
  }
}

std::pair<Glib::ustring, Glib::ustring> DashboardScreen::badgeTexts(const std::string& key) const {
  const InterfaceMetricHistory* history = histories_.find(key);
  if (!history || !history->hasData) return {"IN: —", "UT: —"};
  return {"IN: " + formatSpeed(history->rxRate), "UT: " + formatSpeed(history->txRate)};
}

std::pair<Glib::ustring, Glib::ustring> DashboardScreen::systemCardTexts(int card) const {
  return {cards_[card].value->get_text(), cards_[card].sub->get_text()};
}

}  // namespace velmora
