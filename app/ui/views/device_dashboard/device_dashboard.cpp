#include "app/ui/views/device_dashboard/device_dashboard.h"

#include <algorithm>

#include <glibmm/markup.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

// Glyphs only this view uses.
constexpr Icon kNewIcon = static_cast<Icon>(0xe05e);      // fiber_new
constexpr Icon kPrivacyIcon = static_cast<Icon>(0xf0dc);  // privacy_tip

Gtk::Label* label(const std::string& markup, float xalign = 0) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_markup(markup);
  l->set_xalign(xalign);
  return l;
}

std::string toneMarkup(const std::string& s, Tone tone, bool bold = false) {
  return coloredMarkup(s, toneColor(tone, AppColors::current()), bold);
}

std::string deviceDashboardStyle(const Palette& p) {
  return ".figure-value { font-size: 17pt; font-weight: bold; }\n"
         ".donut-title { font-weight: bold; }\n"
         "button.sort-header { padding: 2px 4px; min-height: 0; border-color: transparent; "
         "font-weight: normal; color: " +
         p.textMuted.css() +
         "; }\n"
         ".device-table { padding: 4px; }\n"
         ".legend-square { min-width: 10px; min-height: 10px; border-radius: 2px; }\n";
}

struct Column {
  DeviceSortColumn sort;
  bool sortable;
};

// The table's eleven columns; the sparkline's has no sort column.
constexpr Column kColumns[11] = {
    {DeviceSortColumn::name, true},   {DeviceSortColumn::ip, true},
    {DeviceSortColumn::zone, true},   {DeviceSortColumn::vendor, true},
    {DeviceSortColumn::rxBps, true},  {DeviceSortColumn::txBps, true},
    {DeviceSortColumn::rx, true},     {DeviceSortColumn::tx, true},
    {DeviceSortColumn::rx, false},    {DeviceSortColumn::blocked, true},
    {DeviceSortColumn::alerts, true},
};

std::string headerCaption(int column) {
  switch (column) {
    case 0:
      return std::string(tr("devdash.enhet"));
    case 1:
      return "IP";
    case 2:
      return std::string(tr("devdash.zon"));
    case 3:
      return std::string(tr("devdash.tillverkare"));
    case 4:
      return "↓ " + std::string(tr("devdash.nu"));
    case 5:
      return "↑ " + std::string(tr("devdash.nu"));
    case 6:
      return "↓ " + std::string(tr("devdash.totalt"));
    case 7:
      return "↑ " + std::string(tr("devdash.totalt"));
    case 8:
      return std::string(tr("devdash.senaste_timmen"));
    case 9:
      return std::string(tr("devdash.blockerat_fw"));
    default:
      return std::string(tr("devdash.ids_larm"));
  }
}

// A coloured square for a legend row.
Gtk::Widget* colourSquare(Color color, int size) {
  auto* square = Gtk::make_managed<Gtk::DrawingArea>();
  square->set_size_request(size, size);
  square->set_valign(Gtk::ALIGN_CENTER);
  square->signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0,
                        color.alpha() / 255.0);
    cr->paint();
    return true;
  });
  return square;
}

}  // namespace

ColumnFlow::ColumnFlow(int columns, int wideFrom) : columns_(columns), wideFrom_(wideFrom) {
  set_selection_mode(Gtk::SELECTION_NONE);
  set_homogeneous(true);
  set_column_spacing(10);
  set_row_spacing(10);
  set_min_children_per_line(1);
  set_max_children_per_line(1);
}

void ColumnFlow::on_size_allocate(Gtk::Allocation& allocation) {
  // Decided before the children are placed, so this allocation already uses it. The
  // minimum stays at one per line, so the flow never holds the window wide.
  const guint perLine = allocation.get_width() >= wideFrom_ ? columns_ : 1;
  if (get_max_children_per_line() != perLine) set_max_children_per_line(perLine);
  Gtk::FlowBox::on_size_allocate(allocation);
}

void ColumnFlow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const int perLine = width >= wideFrom_ ? columns_ : 1;
  const int spacing = static_cast<int>(get_column_spacing());
  const int childWidth = std::max(1, (width - (perLine - 1) * spacing) / perLine);
  minimum = natural = 0;
  int inLine = 0;
  int lineMin = 0;
  int lineNat = 0;
  int lines = 0;
  for (const Gtk::Widget* child : get_children()) {
    if (!child->get_visible()) continue;
    int childMin = 0;
    int childNat = 0;
    child->get_preferred_height_for_width(childWidth, childMin, childNat);
    lineMin = std::max(lineMin, childMin);
    lineNat = std::max(lineNat, childNat);
    if (++inLine == perLine) {
      minimum += lineMin;
      natural += lineNat;
      ++lines;
      inLine = lineMin = lineNat = 0;
    }
  }
  if (inLine > 0) {
    minimum += lineMin;
    natural += lineNat;
    ++lines;
  }
  const int gaps = std::max(0, lines - 1) * static_cast<int>(get_row_spacing());
  minimum += gaps;
  natural += gaps;
}

DeviceDashboard::DeviceDashboard(ConfigProvider& provider, TimerSource& timers,
                                 DeviceDataSource source)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      provider_(provider),
      source_(source ? std::move(source) : DeviceDataSource([&provider](std::string resolution) {
        return provider.api.getDashboardDevices(std::move(resolution), 30, false);
      })),
      noData_(Gtk::ORIENTATION_HORIZONTAL, 10),
      content_(Gtk::ORIENTATION_VERTICAL, 14),
      chips_(Gtk::ORIENTATION_HORIZONTAL, 6),
      donutFlow_(3, 900),
      tableCard_(Gtk::ORIENTATION_VERTICAL, 10),
      tableTop_(Gtk::ORIENTATION_HORIZONTAL, 10),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  installViewStyle(deviceDashboardStyle);
  pack_start(spinner_, Gtk::PACK_SHRINK);
  spinner_.set_size_request(32, 32);
  spinner_.set_halign(Gtk::ALIGN_CENTER);

  noData_.get_style_context()->add_class("card");
  noData_.pack_start(*iconLabel(Icon::errorOutline, 22), Gtk::PACK_SHRINK);
  noDataText_.set_xalign(0);
  noDataText_.set_line_wrap(true);
  noData_.pack_start(noDataText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(noData_, Gtk::PACK_SHRINK);

  // Header: four figures and the resolution chips, wrapping.
  header_.set_selection_mode(Gtk::SELECTION_NONE);
  header_.set_column_spacing(10);
  header_.set_row_spacing(10);
  header_.set_max_children_per_line(5);
  const Icon icons[4] = {Icon::devices, Icon::download, Icon::upload, kNewIcon};
  for (int i = 0; i < 4; ++i) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    card->get_style_context()->add_class("card");
    card->set_size_request(190, -1);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    Figure& f = figures_[i];
    f.icon = iconLabel(icons[i], 20);
    f.title = label("");
    f.title->get_style_context()->add_class("muted");
    top->pack_start(*f.icon, Gtk::PACK_SHRINK);
    top->pack_start(*f.title, Gtk::PACK_SHRINK);
    f.value = label("");
    f.value->get_style_context()->add_class("figure-value");
    f.sub = label("");
    f.sub->set_line_wrap(true);
    card->pack_start(*top, Gtk::PACK_SHRINK);
    card->pack_start(*f.value, Gtk::PACK_SHRINK);
    card->pack_start(*f.sub, Gtk::PACK_SHRINK);
    header_.add(*card);
  }
  for (const ResolutionChoice& choice : kDeviceResolutions) {
    auto* chip = Gtk::make_managed<Gtk::Button>(std::string(choice.label));
    chip->get_style_context()->add_class("chip");
    const std::string value(choice.value);
    chip->signal_clicked().connect([this, value] { chooseResolution(value); });
    chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    chipButtons_.push_back(chip);
  }
  chips_.set_valign(Gtk::ALIGN_CENTER);
  header_.add(chips_);
  content_.pack_start(header_, Gtk::PACK_SHRINK);

  // Donuts.
  for (int i = 0; i < 3; ++i) {
    Donut& d = donuts_[i];
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->get_style_context()->add_class("card");
    d.title = label("");
    d.title->get_style_context()->add_class("donut-title");
    d.chart = Gtk::make_managed<InteractivePieChart>(110, "");
    d.legend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
    d.empty = label("");
    d.empty->get_style_context()->add_class("muted");
    d.empty->set_line_wrap(true);
    d.empty->set_no_show_all(true);
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    body->pack_start(*d.chart, Gtk::PACK_SHRINK);
    body->pack_start(*d.legend, Gtk::PACK_EXPAND_WIDGET);
    card->pack_start(*d.title, Gtk::PACK_SHRINK);
    card->pack_start(*body, Gtk::PACK_SHRINK);
    card->pack_start(*d.empty, Gtk::PACK_SHRINK);
    donutFlow_.add(*card);
  }
  content_.pack_start(donutFlow_, Gtk::PACK_SHRINK);

  // The device table.
  tableCard_.get_style_context()->add_class("card");
  tableTitle_.set_xalign(0);
  tableTitle_.get_style_context()->add_class("donut-title");
  tableTop_.pack_start(tableTitle_, Gtk::PACK_EXPAND_WIDGET);
  search_.set_size_request(220, -1);
  search_.set_valign(Gtk::ALIGN_CENTER);
  search_.signal_changed().connect([this] { updateTable(); });
  tableTop_.pack_end(search_, Gtk::PACK_SHRINK);
  tableCard_.pack_start(tableTop_, Gtk::PACK_SHRINK);
  table_.set_column_spacing(14);
  table_.set_row_spacing(6);
  table_.get_style_context()->add_class("device-table");
  for (int c = 0; c < 11; ++c) {
    if (kColumns[c].sortable) {
      auto* header = Gtk::make_managed<Gtk::Button>();
      header->add(*label(""));
      header->get_style_context()->add_class("sort-header");
      header->set_relief(Gtk::RELIEF_NONE);
      // Named from the start: the caption arrives with the first table, which a failed or
      // slow first read can delay.
      header->get_accessible()->set_name(headerCaption(c));
      const DeviceSortColumn column = kColumns[c].sort;
      header->signal_clicked().connect([this, column] { chooseSortColumn(column); });
      table_.attach(*header, c, 0);
      headers_.push_back(header);
    } else {
      Gtk::Label* caption = label("");
      caption->get_style_context()->add_class("muted");
      table_.attach(*caption, c, 0);
      headers_.push_back(nullptr);
    }
  }
  tableScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
  tableScroll_.add(table_);
  tableCard_.pack_start(tableScroll_, Gtk::PACK_SHRINK);
  content_.pack_start(tableCard_, Gtk::PACK_SHRINK);
  pack_start(content_, Gtk::PACK_SHRINK);

  show_all();
  spinner_.start();
  rebuild();
  poller_.start(kPeriod, [this] { return load(); });
}

DeviceDashboard::~DeviceDashboard() = default;

Task<void> DeviceDashboard::load() {
  const std::string asked = resolution_;
  Task<std::optional<DashboardDataModel>> request = source_(asked);
  std::optional<DashboardDataModel> answer = co_await request;
  // Only reached while the view is open; an answer for a resolution no longer chosen
  // is dropped (the one for the new choice is on its way).
  if (asked != resolution_) co_return;
  data_ = std::move(answer);
  loading_ = false;
  rebuild();
}

void DeviceDashboard::chooseResolution(const std::string& value) {
  if (value == resolution_) return;
  resolution_ = value;
  rebuild();
  // Reload at once, whatever poll is still on its way, and every period from now.
  poller_.start(
      kPeriod, [this] { return load(); }, false);
  scope_.spawn(load());
}

void DeviceDashboard::chooseSortColumn(DeviceSortColumn column) {
  sort_ = velmora::chooseSortColumn(sort_, column);
  updateTable();
}

void DeviceDashboard::rebuild() {
  spinner_.set_visible(loading_);
  noData_.set_visible(!loading_ && !data_);
  content_.set_visible(!loading_ && data_.has_value());
  noDataText_.set_text(text("devdash.ingen_data"));
  noData_.get_children()[0]->get_style_context()->add_class("danger-text");
  search_.set_placeholder_text(text("devdash.sok"));
  search_.get_accessible()->set_name(text("devdash.sok"));
  for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
    auto style = chipButtons_[i]->get_style_context();
    if (kDeviceResolutions[i].value == resolution_) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
  }
  if (!data_) return;
  updateFigures();
  const std::string others(tr("devdash.ovriga"));
  donuts_[0].title->set_text(text("devdash.mest_nedladdat"));
  donuts_[1].title->set_text(text("devdash.mest_uppladdat"));
  donuts_[2].title->set_text(text("devdash.per_zon"));
  updateDonut(donuts_[0], downloadSlices(*data_, others), data_->totals.rx);
  updateDonut(donuts_[1], uploadSlices(*data_, others), data_->totals.tx);
  updateDonut(donuts_[2], zoneSlices(*data_, others), data_->totals.rx + data_->totals.tx);
  updateTable();
}

void DeviceDashboard::updateFigures() {
  const DashboardDataModel& d = *data_;
  const int fresh = newDeviceCount(d);
  const struct {
    const char* title;
    std::string value;
    std::string sub;
    Tone tone;
  } content[4] = {
      {"devdash.enheter", std::to_string(d.devices.size()),
       std::to_string(onlineDeviceCount(d)) + " " + std::string(tr("devdash.online")),
       Tone::accent},
      {"devdash.ned_nu", formatBps(d.totalRxBps), formatBytes(d.totals.rx), Tone::ok},
      {"devdash.upp_nu", formatBps(d.totalTxBps), formatBytes(d.totals.tx), Tone::warn},
      {"devdash.nya_enheter", std::to_string(fresh), std::string(tr("devdash.senaste_dygnet")),
       newDevicesTone(fresh)},
  };
  for (int i = 0; i < 4; ++i) {
    Figure& f = figures_[i];
    f.icon->set_markup(toneMarkup(f.icon->get_text(), content[i].tone));
    f.title->set_text(text(content[i].title));
    f.value->set_markup(toneMarkup(content[i].value, content[i].tone, true));
    f.sub->set_markup(toneMarkup(content[i].sub, Tone::muted));
  }
}

void DeviceDashboard::updateDonut(Donut& donut, std::vector<PieSlice> slices, std::int64_t total) {
  removeChildren(*donut.legend);
  const bool empty = slices.empty();
  donut.chart->get_parent()->set_visible(!empty);
  donut.empty->set_visible(empty);
  donut.empty->set_text(text("devdash.ingen_trafik_annu"));
  donut.chart->set_tooltip_text(donut.title->get_text());
  donut.chart->get_accessible()->set_name(donut.title->get_text());
  for (std::size_t i = 0; i < slices.size() && i < 10; ++i) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*colourSquare(slices[i].color, 10), Gtk::PACK_SHRINK);
    Gtk::Label* name = label("");
    name->set_text(slices[i].label);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    row->pack_end(*label(toneMarkup(formatBytes(slices[i].value), Tone::muted), 1),
                  Gtk::PACK_SHRINK);
    donut.legend->pack_start(*row, Gtk::PACK_SHRINK);
  }
  donut.legend->show_all();
  donut.chart->setCenterLabel(formatBytes(total));
  donut.chart->setSlices(std::move(slices));
}

Glib::ustring DeviceDashboard::headerText(DeviceSortColumn column) const {
  for (int c = 0; c < 11; ++c) {
    if (kColumns[c].sortable && kColumns[c].sort == column) {
      return static_cast<Gtk::Label*>(headers_[c]->get_child())->get_text();
    }
  }
  return "";
}

std::pair<Glib::ustring, Glib::ustring> DeviceDashboard::figure(int card) const {
  return {figures_[card].value->get_text(), figures_[card].sub->get_text()};
}

void DeviceDashboard::updateTable() {
  for (int c = 0; c < 11; ++c) {
    const std::string caption = headerCaption(c);
    if (!headers_[c]) {
      static_cast<Gtk::Label*>(table_.get_child_at(c, 0))->set_text(caption);
      continue;
    }
    auto* header = static_cast<Gtk::Label*>(headers_[c]->get_child());
    const bool active = kColumns[c].sort == sort_.column;
    if (active) {
      header->set_markup(toneMarkup(caption + (sort_.ascending ? " ↑" : " ↓"), Tone::accent, true));
    } else {
      header->set_markup(toneMarkup(caption, Tone::muted));
    }
    headers_[c]->get_accessible()->set_name(caption);
  }
  // The rows: everything below the header row goes and is made afresh (none of these
  // widgets is the source of the signal that got here).
  for (std::size_t i = 0; i < rowAddresses_.size(); ++i)
    table_.remove_row(1);
  rowAddresses_.clear();
  if (!data_) {
    tableTitle_.set_text(text("devdash.enheter"));
    return;
  }
  const auto rows = deviceRows(data_->devices, search_.get_text().raw(), sort_);
  tableTitle_.set_text(text("devdash.enheter") + " (" + std::to_string(rows.size()) + ")");
  int r = 1;
  for (const DeviceStatModel* d : rows) {
    auto* name = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    name->pack_start(*colourSquare(toneColor(onlineDotTone(d->online), AppColors::current()), 7),
                     Gtk::PACK_SHRINK);
    Gtk::Label* shown = label("");
    shown->set_text(d->displayName());
    shown->set_ellipsize(Pango::ELLIPSIZE_END);
    shown->set_max_width_chars(20);
    shown->set_tooltip_text(d->displayName() + (d->mac.empty() ? "" : "\n" + d->mac));
    name->pack_start(*shown, Gtk::PACK_SHRINK);
    if (d->isNew) {
      Gtk::Label* icon = iconLabel(kNewIcon, 16);
      icon->set_markup(toneMarkup(icon->get_text(), Tone::warn));
      icon->set_tooltip_text(text("devdash.ny_enhet_tooltip"));
      icon->get_accessible()->set_name(text("devdash.ny_enhet_tooltip"));
      name->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    if (d->randomizedMac) {
      Gtk::Label* icon = iconLabel(kPrivacyIcon, 16);
      icon->get_style_context()->add_class("muted");
      icon->set_tooltip_text(text("devdash.slumpad_mac_tooltip"));
      icon->get_accessible()->set_name(text("devdash.slumpad_mac_tooltip"));
      name->pack_start(*icon, Gtk::PACK_SHRINK);
    }
    table_.attach(*name, 0, r);
    Gtk::Label* ip = label("");
    ip->set_text(d->ip);
    ip->set_selectable(true);
    table_.attach(*ip, 1, r);
    Gtk::Label* zone = label("");
    zone->set_text(d->zone);
    table_.attach(*zone, 2, r);
    Gtk::Label* vendor = label(toneMarkup(d->vendor, Tone::faint));
    vendor->set_ellipsize(Pango::ELLIPSIZE_END);
    vendor->set_max_width_chars(16);
    table_.attach(*vendor, 3, r);
    table_.attach(*label(toneMarkup(formatBps(d->rxBps), rateTone(d->rxBps, Tone::ok)), 1), 4, r);
    table_.attach(*label(toneMarkup(formatBps(d->txBps), rateTone(d->txBps, Tone::warn)), 1), 5, r);
    table_.attach(*label(Glib::Markup::escape_text(formatBytes(d->rxBytes)), 1), 6, r);
    table_.attach(*label(Glib::Markup::escape_text(formatBytes(d->txBytes)), 1), 7, r);
    auto* spark = Gtk::make_managed<Sparkline>();
    spark->set_size_request(70, 22);
    spark->set_valign(Gtk::ALIGN_CENTER);
    spark->setSeries(sparkRx(*d), sparkTx(*d));
    table_.attach(*spark, 8, r);
    table_.attach(*label(toneMarkup(std::to_string(d->blockedConnections),
                                    countTone(d->blockedConnections, Tone::warn)),
                         1),
                  9, r);
    table_.attach(
        *label(toneMarkup(std::to_string(d->idsAlerts), countTone(d->idsAlerts, Tone::danger)), 1),
        10, r);
    rowAddresses_.push_back(d->ip);
    ++r;
  }
  table_.show_all();
}

}  // namespace velmora
