#include "app/ui/views/network_health/network_health_screen.h"

#include <glibmm/markup.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/separator.h>
#include <nlohmann/json.hpp>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

// Glyphs only this view uses.
constexpr Icon kLanIcon = static_cast<Icon>(0xeb2f);     // lan
constexpr Icon kReplayIcon = static_cast<Icon>(0xe042);  // replay
constexpr Icon kChipIcon = static_cast<Icon>(0xe322);    // memory

Gtk::Label* plain(const std::string& s, const char* styleClass = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (styleClass) l->get_style_context()->add_class(styleClass);
  return l;
}

Gtk::Label* marked(const std::string& markup) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  l->set_xalign(0);
  return l;
}

std::string toneMarkup(const std::string& s, Tone tone, bool bold = false) {
  return coloredMarkup(s, toneColor(tone, AppColors::current()), bold);
}

std::string healthStyle(const Palette& p) {
  return ".health-notice { border-radius: 6px; padding: 12px; }\n"
         ".health-notice.caution { background-color: " +
         p.cautionSurface.css() +
         "; }\n"
         ".health-notice.danger { background-color: " +
         p.dangerSurface.css() +
         "; }\n"
         ".health-notice.info { background-color: " +
         p.infoSurface.css() +
         "; }\n"
         ".health-notice.ok { background-color: " +
         p.ok.withAlpha(0.10).css() +
         "; }\n"
         ".cell-label { font-size: 8.5pt; }\n"
         ".cell-sub { font-size: 8pt; }\n"
         ".card-title { font-weight: bold; }\n"
         ".badge { border-radius: 4px; padding: 1px 6px; font-size: 9pt; }\n"
         ".mono { font-family: monospace; }\n"
         ".small-mono { font-family: monospace; font-size: 8.5pt; }\n";
}

std::string joined(const nlohmann::json& list, const std::string& separator) {
  std::string out;
  if (!list.is_array()) return out;
  for (const nlohmann::json& item : list) {
    if (!item.is_string()) continue;
    out += (out.empty() ? "" : separator) + item.get<std::string>();
  }
  return out;
}

}  // namespace

NetworkHealthScreen::NetworkHealthScreen(ConfigProvider& provider, TimerSource& timers,
                                         NetworkHealthSource source)
    : provider_(provider),
      source_(source ? std::move(source) : NetworkHealthSource([&provider] {
        return provider.api.getNetworkHealth();
      })),
      page_(Gtk::ORIENTATION_VERTICAL, 14),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      body_(Gtk::ORIENTATION_VERTICAL, 14),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(healthStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;
  header_.pack_start(*iconLabel(Icon::monitorHeart, 24), Gtk::PACK_SHRINK);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("heading");
  sinceBoot_.set_xalign(0);
  sinceBoot_.set_line_wrap(true);
  sinceBoot_.get_style_context()->add_class("muted");
  titles->pack_start(title_, Gtk::PACK_SHRINK);
  titles->pack_start(sinceBoot_, Gtk::PACK_SHRINK);
  header_.pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  auto* refreshInside = Gtk::make_managed<Gtk::Box>();
  refreshInside->pack_start(*iconLabel(Icon::refresh, 20), Gtk::PACK_SHRINK);
  refreshInside->pack_start(refreshSpinner_, Gtk::PACK_SHRINK);
  refresh_.add(*refreshInside);
  refresh_.get_style_context()->add_class("icon-button");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.set_valign(Gtk::ALIGN_START);
  refresh_.signal_clicked().connect([this] { refresh(); });
  header_.pack_end(refresh_, Gtk::PACK_SHRINK);
  page_.pack_start(header_, Gtk::PACK_SHRINK);
  page_.pack_start(body_, Gtk::PACK_SHRINK);
  add(page_);
  show_all();
  rebuild();
  poller_.start(kPeriod, [this] { return poll(); });
}

NetworkHealthScreen::~NetworkHealthScreen() = default;

void NetworkHealthScreen::refresh() {
  if (loading_) return;
  scope_.spawn(poll());
}

Task<void> NetworkHealthScreen::poll() {
  if (!provider_.isLoggedIn() || loading_) co_return;
  loading_ = true;
  rebuild();
  Task<NetworkHealthResult> request = source_();
  NetworkHealthResult answer = co_await request;
  // Only reached while the view is open.
  loading_ = false;
  unsupported_ = answer.unsupported;
  failed_ = !answer.data && !answer.unsupported;
  if (answer.data) snapshots_.accept(std::move(*answer.data));
  rebuild();
}

Glib::ustring NetworkHealthScreen::noticeText() const {
  if (unsupported_) return text("nethealth.unsupported");
  if (!snapshots_.current && failed_) return text("nethealth.load_failed");
  return "";
}

void NetworkHealthScreen::rebuild() {
  title_.set_text(text("nethealth.title"));
  refresh_.set_tooltip_text(text("nethealth.refresh"));
  refresh_.get_accessible()->set_name(text("nethealth.refresh"));
  refresh_.set_sensitive(!loading_);
  refreshSpinner_.set_visible(loading_);
  refresh_.get_child()->get_style_context()->add_class("ok-text");
  if (loading_) {
    refreshSpinner_.start();
  } else {
    refreshSpinner_.stop();
  }
  const Snapshot* current = snapshots_.current ? &*snapshots_.current : nullptr;
  sinceBoot_.set_visible(current != nullptr);
  if (current) {
    sinceBoot_.set_text(
        trp("nethealth.since_boot",
            {{"uptime", formatUptime(counterOf(*current, "uptime_seconds"))}, {"sec", "10"}}));
  }
  removeChildren(body_);
  summary_.clear();
  cells_.clear();
  if (unsupported_) {
    body_.pack_start(*notice(text("nethealth.unsupported"), "caution", Icon::infoOutline),
                     Gtk::PACK_SHRINK);
  } else if (!current && failed_) {
    body_.pack_start(*notice(text("nethealth.load_failed"), "danger", Icon::errorOutline),
                     Gtk::PACK_SHRINK);
  } else if (!current) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    body_.pack_start(*spinner, Gtk::PACK_SHRINK);
  } else {
    buildSections(*current, snapshots_.previous ? &*snapshots_.previous : nullptr);
  }
  body_.show_all();
}

Gtk::Widget* NetworkHealthScreen::notice(const std::string& message, const char* tone, Icon icon) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  box->get_style_context()->add_class("health-notice");
  box->get_style_context()->add_class(tone);
  Gtk::Label* mark = iconLabel(icon, 20);
  const std::string t(tone);
  mark->get_style_context()->add_class(t == "danger"    ? "danger-text"
                                       : t == "caution" ? "caution-text"
                                       : t == "ok"      ? "ok-text"
                                                        : "info-text");
  mark->set_valign(Gtk::ALIGN_START);
  box->pack_start(*mark, Gtk::PACK_SHRINK);
  box->pack_start(*plain(message), Gtk::PACK_EXPAND_WIDGET);
  return box;
}

void NetworkHealthScreen::buildSections(const Snapshot& current, const Snapshot* previous) {
  // The summary.
  const auto problems = healthProblems(current, previous);
  if (problems.empty()) {
    summary_.push_back(healthOkText(previous != nullptr));
    body_.pack_start(*notice(summary_.back(), "ok", Icon::checkCircle), Gtk::PACK_SHRINK);
  } else {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    card->get_style_context()->add_class("card");
    for (const ProblemLine& line : problems) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      Gtk::Label* icon = iconLabel(Icon::warningAmber, 18);
      icon->set_markup(toneMarkup(icon->get_text(), line.tone));
      icon->set_valign(Gtk::ALIGN_START);
      row->pack_start(*icon, Gtk::PACK_SHRINK);
      row->pack_start(*plain(line.text), Gtk::PACK_EXPAND_WIDGET);
      card->pack_start(*row, Gtk::PACK_SHRINK);
      summary_.push_back(line.text);
    }
    body_.pack_start(*card, Gtk::PACK_SHRINK);
  }

  // Interfaces.
  auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* lan = iconLabel(kLanIcon, 20);
  lan->get_style_context()->add_class("accent-text");
  section->pack_start(*lan, Gtk::PACK_SHRINK);
  section->pack_start(*plain(text("nethealth.interfaces"), "card-title"), Gtk::PACK_SHRINK);
  body_.pack_start(*section, Gtk::PACK_SHRINK);
  const auto elapsed = elapsedSeconds(current, previous);
  for (const nlohmann::json* iface : interfacesOf(current)) {
    body_.pack_start(
        *interfaceCard(*iface, interfaceByDevice(previous, textOf(*iface, "device")), elapsed),
        Gtk::PACK_SHRINK);
  }

  // TCP, kernel and IDS side by side, wrapping.
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*flow, 3, 10, 10);
  flow->set_homogeneous(true);
  flow->add(*sideCard(kReplayIcon, std::string(tr("nethealth.tcp_title")),
                      tcpCells(current, previous), std::string(tr("nethealth.tcp_help"))));
  flow->add(*sideCard(kChipIcon, std::string(tr("nethealth.kernel_title")),
                      kernelCells(current, previous), std::string(tr("nethealth.kernel_help"))));
  const auto ids = idsCells(current, previous);
  const std::string idsHelp =
      ids.empty()
          ? std::string(tr("nethealth.ids_none"))
          : trp("nethealth.ids_help",
                {{"time", formatClock(textOf(sectionOf(current, "suricata"), "timestamp"))}});
  flow->add(*sideCard(Icon::shield, std::string(tr("nethealth.ids_title")), ids, idsHelp));
  body_.pack_start(*flow, Gtk::PACK_SHRINK);

  body_.pack_start(*arpCard(current), Gtk::PACK_SHRINK);
  body_.pack_start(*notice(text("nethealth.virtual_hint"), "info", Icon::infoOutline),
                   Gtk::PACK_SHRINK);
}

Gtk::Widget* NetworkHealthScreen::cellWidget(const HealthCell& cell) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 1);
  box->set_size_request(96, -1);
  Gtk::Label* name = plain(cell.label, "muted");
  name->get_style_context()->add_class("cell-label");
  name->set_max_width_chars(12);
  box->pack_start(*name, Gtk::PACK_SHRINK);
  box->pack_start(*marked(toneMarkup(cell.value, cell.tone, cell.bold)), Gtk::PACK_SHRINK);
  if (!cell.sub.empty()) {
    Gtk::Label* sub = plain(cell.sub, "faint");
    sub->get_style_context()->add_class("cell-sub");
    box->pack_start(*sub, Gtk::PACK_SHRINK);
  }
  cells_.push_back(cell.label + ": " + cell.value +
                   (cell.sub.empty() ? "" : " (" + cell.sub + ")"));
  return box;
}

Gtk::Box* NetworkHealthScreen::sideCard(Icon icon, const std::string& title,
                                        const std::vector<HealthCell>& cells,
                                        const std::string& help) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("card");
  card->set_size_request(260, -1);
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* mark = iconLabel(icon, 20);
  mark->get_style_context()->add_class("accent-text");
  top->pack_start(*mark, Gtk::PACK_SHRINK);
  top->pack_start(*plain(title, "card-title"), Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*top, Gtk::PACK_SHRINK);
  if (!cells.empty()) {
    auto* grid = Gtk::make_managed<Gtk::FlowBox>();
    setUpControlFlow(*grid, 4, 8, 8);
    for (const HealthCell& cell : cells)
      grid->add(*cellWidget(cell));
    card->pack_start(*grid, Gtk::PACK_SHRINK);
  }
  Gtk::Label* helpText = plain(help, "muted");
  helpText->get_style_context()->add_class("cell-label");
  card->pack_start(*helpText, Gtk::PACK_SHRINK);
  return card;
}

Gtk::Widget* NetworkHealthScreen::interfaceCard(const nlohmann::json& iface,
                                                const Snapshot* previous,
                                                std::optional<double> elapsed) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("card");
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* name = plain(interfaceLabel(iface), "card-title");
  name->set_line_wrap(false);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  top->pack_start(*name, Gtk::PACK_SHRINK);
  for (const HealthBadge& badge : interfaceBadges(iface)) {
    Gtk::Label* b = marked(toneMarkup(badge.text, badge.tone, true));
    b->get_style_context()->add_class("badge");
    b->set_ellipsize(Pango::ELLIPSIZE_END);
    top->pack_start(*b, Gtk::PACK_SHRINK);
  }
  card->pack_start(*top, Gtk::PACK_SHRINK);
  auto* cells = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*cells, 9, 8, 8);
  cells->set_homogeneous(true);
  cells->set_halign(Gtk::ALIGN_START);
  for (const HealthCell& cell : interfaceCells(iface, previous, elapsed))
    cells->add(*cellWidget(cell));
  card->pack_start(*cells, Gtk::PACK_SHRINK);
  return card;
}

Gtk::Widget* NetworkHealthScreen::arpCard(const Snapshot& current) {
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  card->get_style_context()->add_class("card");
  card->pack_start(*plain(text("nethealth.arp_title"), "card-title"), Gtk::PACK_SHRINK);
  card->pack_start(*plain(trp("nethealth.arp_help",
                              {{"since", formatClock(textOf(current, "arp_watch_since"))}}),
                          "muted"),
                   Gtk::PACK_SHRINK);
  const nlohmann::json& conflicts =
      current.contains("arp_conflicts") ? current["arp_conflicts"] : nlohmann::json();
  int shown = 0;
  if (conflicts.is_array()) {
    for (const nlohmann::json& c : conflicts) {
      if (!c.is_object()) continue;
      ++shown;
      const bool alternating = c.value("alternating", false) == true;
      auto* block = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
      auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      Gtk::Label* ip = plain(textOf(c, "ip"), "mono");
      ip->set_markup("<b>" + Glib::Markup::escape_text(textOf(c, "ip")) + "</b>");
      ip->set_selectable(true);
      top->pack_start(*ip, Gtk::PACK_SHRINK);
      Gtk::Label* badge = marked(
          toneMarkup(std::string(tr(alternating ? "nethealth.conflict" : "nethealth.mac_changed")),
                     alternating ? Tone::danger : Tone::info, true));
      badge->get_style_context()->add_class("badge");
      top->pack_start(*badge, Gtk::PACK_SHRINK);
      const nlohmann::json flips =
          c.contains("flips") && c["flips"].is_array() ? c["flips"] : nlohmann::json::array();
      top->pack_start(*plain(textOf(c, "device") + " · " +
                                 trp("nethealth.flips", {{"n", std::to_string(flips.size())}}),
                             "muted"),
                      Gtk::PACK_SHRINK);
      block->pack_start(*top, Gtk::PACK_SHRINK);
      Gtk::Label* macs =
          plain(joined(c.contains("macs") ? c["macs"] : nlohmann::json(), "  ↔  "), "mono");
      macs->set_selectable(true);
      block->pack_start(*macs, Gtk::PACK_SHRINK);
      int listed = 0;
      for (auto it = flips.rbegin(); it != flips.rend() && listed < 5; ++it, ++listed) {
        block->pack_start(*plain(formatClock(textOf(*it, "at")) + "  " + textOf(*it, "old_mac") +
                                     " → " + textOf(*it, "new_mac"),
                                 "small-mono"),
                          Gtk::PACK_SHRINK);
      }
      if (!alternating)
        block->pack_start(*plain(text("nethealth.mac_changed_help"), "muted"), Gtk::PACK_SHRINK);
      card->pack_start(*block, Gtk::PACK_SHRINK);
    }
  }
  if (shown == 0)
    card->pack_start(*marked(toneMarkup(std::string(tr("nethealth.arp_none")), Tone::ok)),
                     Gtk::PACK_SHRINK);
  const nlohmann::json& shared =
      current.contains("shared_macs") ? current["shared_macs"] : nlohmann::json();
  if (shared.is_array() && !shared.empty()) {
    card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    card->pack_start(*plain(text("nethealth.shared_title"), "card-title"), Gtk::PACK_SHRINK);
    card->pack_start(*plain(text("nethealth.shared_help"), "muted"), Gtk::PACK_SHRINK);
    for (const nlohmann::json& entry : shared) {
      if (!entry.is_object()) continue;
      Gtk::Label* line =
          plain(textOf(entry, "mac") + "  (" + textOf(entry, "device") + ")  →  " +
                    joined(entry.contains("ips") ? entry["ips"] : nlohmann::json(), ", "),
                "mono");
      line->set_selectable(true);
      card->pack_start(*line, Gtk::PACK_SHRINK);
    }
  }
  return card;
}

}  // namespace velmora
