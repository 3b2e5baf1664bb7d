#include "app/ui/views/device_dashboard/traffic_types_view.h"

#include <algorithm>
#include <cmath>

#include <glibmm/markup.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/tooltip.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"

namespace velmora {

namespace {

std::string categoryLabel(std::string_view category) {
  return std::string(tr(categoryLabelKey(category)));
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

Gtk::Widget* square(Color color, int size) {
  auto* area = Gtk::make_managed<Gtk::DrawingArea>();
  area->set_size_request(size, size);
  area->set_valign(Gtk::ALIGN_CENTER);
  area->signal_draw().connect([color](const Cairo::RefPtr<Cairo::Context>& cr) {
    setSource(cr, color);
    cr->paint();
    return true;
  });
  return area;
}

Gtk::Label* plain(const Glib::ustring& s, const char* styleClass = nullptr) {
  auto* l = Gtk::make_managed<Gtk::Label>(s);
  l->set_xalign(0);
  if (styleClass) l->get_style_context()->add_class(styleClass);
  return l;
}

Gtk::Box* card(Gtk::Box& box) {
  box.set_orientation(Gtk::ORIENTATION_VERTICAL);
  box.set_spacing(10);
  box.get_style_context()->add_class("card");
  return &box;
}

}  // namespace

// --- A device's bar ------------------------------------------------------------------------

CategoryBar::CategoryBar(DeviceBar bar) : bar_(std::move(bar)) {
  set_size_request(80, 14);
  set_valign(Gtk::ALIGN_CENTER);
  set_has_tooltip(true);
  signal_query_tooltip().connect([this](int x, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tip) {
    return queryTooltip(x, tip);
  });
}

int CategoryBar::segmentAt(double x) const {
  const double width = get_allocated_width();
  double start = 0;
  for (std::size_t i = 0; i < bar_.segments.size(); ++i) {
    const double end = start + bar_.segments[i].share * width;
    if (x >= start && x < end) return static_cast<int>(i);
    start = end;
  }
  return -1;
}

bool CategoryBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  const double radius = height / 2;
  // Clip to a strip with round ends, then lay the segments side by side.
  cr->begin_new_sub_path();
  cr->arc(radius, radius, radius, M_PI / 2, 3 * M_PI / 2);
  cr->arc(width - radius, radius, radius, -M_PI / 2, M_PI / 2);
  cr->close_path();
  cr->clip();
  double x = 0;
  for (const BarSegment& s : bar_.segments) {
    const double w = s.share * width;
    setSource(cr, s.color);
    cr->rectangle(x, 0, w, height);
    cr->fill();
    x += w;
  }
  return true;
}

bool CategoryBar::queryTooltip(int x, const Glib::RefPtr<Gtk::Tooltip>& tip) {
  const int i = segmentAt(x);
  if (i < 0) return false;
  const BarSegment& s = bar_.segments[i];
  tip->set_text(categoryLabel(s.category) + ": " + formatBytes(s.bytes));
  return true;
}

// --- The view ----------------------------------------------------------------------------

TrafficTypesView::TrafficTypesView(ConfigProvider& provider, TimerSource& timers,
                                   TrafficTypesSource source)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      provider_(provider),
      source_(source ? std::move(source) : TrafficTypesSource([&provider](std::string resolution) {
        return provider.api.getTrafficTypes(std::move(resolution));
      })),
      noData_(Gtk::ORIENTATION_HORIZONTAL, 10),
      content_(Gtk::ORIENTATION_VERTICAL, 14),
      warning_(Gtk::ORIENTATION_HORIZONTAL, 10),
      chips_(Gtk::ORIENTATION_HORIZONTAL, 6),
      overviewBody_(Gtk::ORIENTATION_HORIZONTAL, 16),
      legend_(Gtk::ORIENTATION_VERTICAL, 4),
      deviceRows_(Gtk::ORIENTATION_VERTICAL, 8),
      binding_(provider, [this] { rebuild(); }),
      poller_(scope_, timers) {
  spinner_.set_size_request(32, 32);
  spinner_.set_halign(Gtk::ALIGN_CENTER);
  pack_start(spinner_, Gtk::PACK_SHRINK);
  noData_.get_style_context()->add_class("card");
  Gtk::Label* failed = iconLabel(Icon::errorOutline, 22);
  failed->get_style_context()->add_class("danger-text");
  noData_.pack_start(*failed, Gtk::PACK_SHRINK);
  noDataText_.set_xalign(0);
  noDataText_.set_line_wrap(true);
  noData_.pack_start(noDataText_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(noData_, Gtk::PACK_SHRINK);

  // The warning while the IDS listens after NAT.
  warning_.get_style_context()->add_class("card");
  warning_.get_style_context()->add_class("warn-box");
  Gtk::Label* warnIcon = iconLabel(Icon::warningAmber, 22);
  warnIcon->get_style_context()->add_class("warn-text");
  warning_.pack_start(*warnIcon, Gtk::PACK_SHRINK);
  warningText_.set_xalign(0);
  warningText_.set_line_wrap(true);
  warningText_.get_style_context()->add_class("warn-text");
  warning_.pack_start(warningText_, Gtk::PACK_EXPAND_WIDGET);
  // Only the box follows the answer; its children are always shown.
  warnIcon->show();
  warningText_.show();
  warning_.set_no_show_all(true);
  content_.pack_start(warning_, Gtk::PACK_SHRINK);

  for (const RangeChoice& choice : kTrafficRanges) {
    auto* chip = Gtk::make_managed<Gtk::Button>(std::string(choice.label));
    chip->get_style_context()->add_class("chip");
    const std::string value(choice.value);
    chip->signal_clicked().connect([this, value] { chooseRange(value); });
    chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    chipButtons_.push_back(chip);
  }
  content_.pack_start(chips_, Gtk::PACK_SHRINK);

  // Overview: title with the help button, donut and legend.
  card(overview_);
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  overviewTitle_.set_xalign(0);
  overviewTitle_.get_style_context()->add_class("donut-title");
  titleRow->pack_start(overviewTitle_, Gtk::PACK_SHRINK);
  helpButton_ = iconButton(Icon::helpOutline, text("traftype.hjalp_titel"), 18);
  helpButton_->signal_clicked().connect([this] { showCategoryHelp(); });
  titleRow->pack_start(*helpButton_, Gtk::PACK_SHRINK);
  overview_.pack_start(*titleRow, Gtk::PACK_SHRINK);
  donut_ = Gtk::make_managed<InteractivePieChart>(140, "");
  overviewBody_.pack_start(*donut_, Gtk::PACK_SHRINK);
  overviewBody_.pack_start(legend_, Gtk::PACK_EXPAND_WIDGET);
  legend_.set_valign(Gtk::ALIGN_CENTER);
  overview_.pack_start(overviewBody_, Gtk::PACK_SHRINK);
  overviewEmpty_.set_xalign(0);
  overviewEmpty_.get_style_context()->add_class("muted");
  overviewEmpty_.set_no_show_all(true);
  overview_.pack_start(overviewEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(overview_, Gtk::PACK_SHRINK);

  // Domains.
  card(domainsCard_);
  domainsTitle_.set_xalign(0);
  domainsTitle_.get_style_context()->add_class("donut-title");
  domainsCard_.pack_start(domainsTitle_, Gtk::PACK_SHRINK);
  domains_.set_selection_mode(Gtk::SELECTION_NONE);
  domains_.set_column_spacing(16);
  domains_.set_row_spacing(4);
  domains_.set_max_children_per_line(8);
  domainsCard_.pack_start(domains_, Gtk::PACK_SHRINK);
  domainsEmpty_.set_xalign(0);
  domainsEmpty_.get_style_context()->add_class("muted");
  domainsEmpty_.set_no_show_all(true);
  domainsCard_.pack_start(domainsEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(domainsCard_, Gtk::PACK_SHRINK);

  // Per device.
  card(devicesCard_);
  devicesTitle_.set_xalign(0);
  devicesTitle_.get_style_context()->add_class("donut-title");
  devicesHelp_.set_xalign(0);
  devicesHelp_.set_line_wrap(true);
  devicesHelp_.get_style_context()->add_class("muted");
  devicesCard_.pack_start(devicesTitle_, Gtk::PACK_SHRINK);
  devicesCard_.pack_start(devicesHelp_, Gtk::PACK_SHRINK);
  devicesCard_.pack_start(deviceRows_, Gtk::PACK_SHRINK);
  devicesEmpty_.set_xalign(0);
  devicesEmpty_.get_style_context()->add_class("muted");
  devicesEmpty_.set_no_show_all(true);
  devicesCard_.pack_start(devicesEmpty_, Gtk::PACK_SHRINK);
  content_.pack_start(devicesCard_, Gtk::PACK_SHRINK);
  pack_start(content_, Gtk::PACK_SHRINK);

  show_all();
  spinner_.start();
  rebuild();
  poller_.start(kPeriod, [this] { return load(); });
}

TrafficTypesView::~TrafficTypesView() = default;

Task<void> TrafficTypesView::load() {
  const std::string asked = range_;
  Task<std::optional<TrafficTypesModel>> request = source_(asked);
  std::optional<TrafficTypesModel> answer = co_await request;
  if (asked != range_) co_return;  // the answer for the new range is on its way
  data_ = std::move(answer);
  loading_ = false;
  rebuild();
}

void TrafficTypesView::chooseRange(const std::string& value) {
  if (value == range_) return;
  range_ = value;
  rebuild();
  poller_.start(
      kPeriod, [this] { return load(); }, false);
  scope_.spawn(load());
}

void TrafficTypesView::rebuild() {
  spinner_.set_visible(loading_);
  noData_.set_visible(!loading_ && !data_);
  content_.set_visible(!loading_ && data_.has_value());
  noDataText_.set_text(text("traftype.ingen_data"));
  for (std::size_t i = 0; i < chipButtons_.size(); ++i) {
    auto style = chipButtons_[i]->get_style_context();
    if (kTrafficRanges[i].value == range_) {
      style->add_class("selected");
    } else {
      style->remove_class("selected");
    }
  }
  if (!data_) return;
  warning_.set_visible(!data_->idsOnInside);
  warningText_.set_text(text("traftype.ids_pa_wan"));
  fillOverview();
  fillDomains();
  fillDevices();
}

void TrafficTypesView::fillOverview() {
  const Palette& colors = AppColors::current();
  overviewTitle_.set_text(text("traftype.fordelning"));
  auto slices = categorySlices(*data_, categoryLabel, std::string(tr("devdash.ovriga")));
  const bool empty = slices.empty();
  overviewBody_.set_visible(!empty);
  overviewEmpty_.set_visible(empty);
  overviewEmpty_.set_text(text("traftype.ingen_trafik"));
  donut_->setCenterLabel(formatBytes(categoryTotal(*data_)));
  donut_->setSlices(std::move(slices));
  donut_->get_accessible()->set_name(overviewTitle_.get_text());
  removeChildren(legend_);
  for (std::size_t i = 0; i < data_->categories.size(); ++i) {
    const TrafficCategoryModel& c = data_->categories[i];
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*square(legendColor(i), 9), Gtk::PACK_SHRINK);
    Gtk::Label* name = plain(categoryLabel(c.category));
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    auto* down = plain("");
    down->set_markup(coloredMarkup("↓ " + formatBytes(c.rx), colors.ok));
    auto* up = plain("");
    up->set_markup(coloredMarkup("↑ " + formatBytes(c.tx), colors.warn));
    down->set_width_chars(11);
    up->set_width_chars(11);
    row->pack_start(*down, Gtk::PACK_SHRINK);
    row->pack_start(*up, Gtk::PACK_SHRINK);
    legend_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  legend_.show_all();
}

void TrafficTypesView::fillDomains() {
  domainsTitle_.set_text(text("traftype.toppdomaner"));
  removeChildren(domains_);
  domainCount_ = static_cast<int>(data_->topDomains.size());
  for (const TrafficDomainModel& d : data_->topDomains) {
    auto* entry = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    entry->set_size_request(260, -1);
    Gtk::Label* name = plain(d.domain);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_tooltip_text(d.domain);
    entry->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
    entry->pack_end(*plain(formatBytes(d.bytes), "muted"), Gtk::PACK_SHRINK);
    domains_.add(*entry);
  }
  domains_.show_all();
  domains_.set_visible(domainCount_ > 0);
  domainsEmpty_.set_visible(domainCount_ == 0);
  domainsEmpty_.set_text(text("traftype.ingen_trafik"));
}

void TrafficTypesView::fillDevices() {
  devicesTitle_.set_text(text("traftype.per_enhet"));
  devicesHelp_.set_text(text("traftype.per_enhet_hjalp"));
  removeChildren(deviceRows_);
  bars_ = deviceBars(*data_);
  for (const DeviceBar& bar : bars_) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    Gtk::Label* name = plain(bar.name);
    name->set_size_request(150, -1);
    name->set_max_width_chars(1);
    name->set_ellipsize(Pango::ELLIPSIZE_END);
    name->set_tooltip_text(bar.address);
    row->pack_start(*name, Gtk::PACK_SHRINK);
    auto* strip = Gtk::make_managed<CategoryBar>(bar);
    strip->get_accessible()->set_name(bar.name);
    row->pack_start(*strip, Gtk::PACK_EXPAND_WIDGET);
    Gtk::Label* total = plain(formatBytes(bar.total));
    total->set_xalign(1);
    total->set_size_request(70, -1);
    row->pack_start(*total, Gtk::PACK_SHRINK);
    deviceRows_.pack_start(*row, Gtk::PACK_SHRINK);
  }
  deviceRows_.show_all();
  deviceRows_.set_visible(!bars_.empty());
  devicesEmpty_.set_visible(bars_.empty());
  devicesEmpty_.set_text(text("traftype.ingen_trafik"));
}

std::vector<std::string> TrafficTypesView::legendTexts() const {
  std::vector<std::string> out;
  for (Gtk::Widget* row : const_cast<Gtk::Box&>(legend_).get_children()) {
    std::string line;
    for (Gtk::Widget* cell : static_cast<Gtk::Box*>(row)->get_children()) {
      if (auto* l = dynamic_cast<Gtk::Label*>(cell))
        line += (line.empty() ? "" : " ") + l->get_text().raw();
    }
    out.push_back(line);
  }
  return out;
}

void TrafficTypesView::showCategoryHelp() {
  help_ = std::make_unique<Gtk::Dialog>(text("traftype.hjalp_titel"), true);
  if (Gtk::Window* window = windowOf(*this)) help_->set_transient_for(*window);
  help_->get_style_context()->add_class("dialog-surface");
  Gtk::Window* window = windowOf(*this);
  const int height = window ? std::min(620, std::max(300, window->get_height() - 32)) : 620;
  help_->set_default_size(dialogWidthFor(*this, 640), height);
  Gtk::Box* area = help_->get_content_area();
  area->property_margin() = 12;
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* icon = iconLabel(Icon::helpOutline, 22);
  icon->get_style_context()->add_class("accent-text");
  titleRow->pack_start(*icon, Gtk::PACK_SHRINK);
  titleRow->pack_start(*dialogTitleRow(text("traftype.hjalp_titel"), [this] { help_->hide(); }),
                       Gtk::PACK_EXPAND_WIDGET);
  area->pack_start(*titleRow, Gtk::PACK_SHRINK);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  body->property_margin() = 4;
  Gtk::Label* method = plain(text("traftype.hjalp_metod"), "muted");
  method->set_line_wrap(true);
  body->pack_start(*method, Gtk::PACK_SHRINK);
  for (std::string_view category : kTrafficCategories) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    Gtk::Widget* mark = square(categoryColor(category), 10);
    mark->set_valign(Gtk::ALIGN_START);
    mark->set_margin_top(4);
    row->pack_start(*mark, Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    Gtk::Label* name = plain("");
    name->set_markup("<b>" + Glib::Markup::escape_text(categoryLabel(category)) + "</b>");
    Gtk::Label* help = plain(text("traftype.help_" + std::string(category)));
    help->set_line_wrap(true);
    texts->pack_start(*name, Gtk::PACK_SHRINK);
    texts->pack_start(*help, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body->pack_start(*row, Gtk::PACK_SHRINK);
  }
  body->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  Gtk::Label* unknown = plain(text("traftype.hjalp_okand"), "muted");
  unknown->set_line_wrap(true);
  body->pack_start(*unknown, Gtk::PACK_SHRINK);
  scroll->add(*body);
  area->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  help_->signal_response().connect([this](int) { help_->hide(); });
  help_->show_all();
}

}  // namespace velmora
