#include "app/ui/views/policies/trace_panel.h"

#include <cstdio>

#include <gtkmm/flowbox.h>

#include "app/core/base/match_text.h"
#include "app/core/i18n/localization.h"
#include "app/core/views/policies/rule_analysis_rules.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr const char* kProtocols[] = {"tcp", "udp", "icmp", "ipv6-icmp", "gre"};

// A caption above a field, the caption also the field's accessible name.
Gtk::Box* captioned(std::string_view key, Gtk::Widget& field, int width) {
  auto* caption = Gtk::make_managed<Gtk::Label>(text(key));
  caption->set_xalign(0);
  caption->get_style_context()->add_class("muted");
  caption->set_mnemonic_widget(field);
  field.get_accessible()->set_name(text(key));
  return captionedControl(*caption, field, width);
}

}  // namespace

TracePanel::TracePanel() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  get_style_context()->add_class("card");
  property_margin() = 4;
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = Gtk::make_managed<Gtk::Label>(text("trace.title"));
  title->get_style_context()->add_class("heading");
  title->set_xalign(0);
  head->pack_start(*iconLabel(Icon::search, 20), Gtk::PACK_SHRINK);
  head->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  close_.set_label(text("trace.close"));
  close_.get_accessible()->set_name(text("trace.close"));
  close_.signal_clicked().connect([this] {
    if (onClose_) onClose_();
  });
  head->pack_end(close_, Gtk::PACK_SHRINK);
  pack_start(*head, Gtk::PACK_SHRINK);

  auto* fields = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*fields, 6, 12, 8);
  source_.set_placeholder_text("192.168.1.20");
  destination_.set_placeholder_text("8.8.8.8");
  port_.set_placeholder_text("443");
  port_.set_width_chars(6);
  time_.set_placeholder_text("Mon 23:30");
  for (const char* p : kProtocols)
    protocol_.append(p, p);
  protocol_.set_active_id("tcp");
  toFirewall_.set_label(text("trace.to_firewall"));
  fields->add(*captioned("trace.source", source_, 170));
  fields->add(*captioned("trace.destination", destination_, 170));
  fields->add(*captioned("trace.protocol", protocol_, 110));
  fields->add(*captioned("trace.port", port_, 80));
  fields->add(*captioned("trace.time", time_, 200));
  fields->add(toFirewall_);
  pack_start(*fields, Gtk::PACK_SHRINK);

  for (Gtk::Label* label : {&verdict_, &running_}) {
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_selectable(true);
    pack_start(*label, Gtk::PACK_SHRINK);
  }
  verdict_.get_style_context()->add_class("heading");
  running_.get_style_context()->add_class("muted");
  running_.set_no_show_all(true);
  whyNotText_.set_xalign(0);
  whyNotText_.set_line_wrap(true);
  whyNotText_.set_selectable(true);
  whyNotExpander_.set_label(text("trace.why_not_others"));
  whyNotExpander_.add(whyNotText_);
  pack_start(whyNotExpander_, Gtk::PACK_SHRINK);

  for (Gtk::Entry* entry : {&source_, &destination_, &port_, &time_})
    entry->signal_changed().connect([this] { retrace(); });
  protocol_.signal_changed().connect([this] { retrace(); });
  toFirewall_.signal_toggled().connect([this] { retrace(); });
  show_all();
  retrace();
}

void TracePanel::setEngines(std::shared_ptr<const analysis::RuleEngine> working,
                            std::shared_ptr<const analysis::RuleEngine> running) {
  working_ = std::move(working);
  runningEngine_ = std::move(running);
  retrace();
}

void TracePanel::fill(const analysis::Connection& c) {
  filling_ = true;
  source_.set_text(c.source);
  destination_.set_text(c.destination);
  const std::string protocol = lowerText(c.protocol);
  if (!protocol_.set_active_id(protocol)) {
    protocol_.append(protocol, protocol);
    protocol_.set_active_id(protocol);
  }
  port_.set_text(c.port > 0 ? std::to_string(c.port) : "");
  static constexpr const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  if (c.time) {
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", c.time->minute / 60 % 100, c.time->minute % 60);
    time_.set_text(std::string(kDays[c.time->weekday % 7]) + " " + clock);
  } else {
    time_.set_text("");
  }
  toFirewall_.set_active(c.toFirewall);
  filling_ = false;
  retrace();
}

std::optional<analysis::Connection> TracePanel::connection() const {
  analysis::Connection c;
  c.source = trimmed(source_.get_text().raw());
  c.destination = trimmed(destination_.get_text().raw());
  if (c.source.empty() || c.destination.empty()) return std::nullopt;
  c.protocol = protocol_.get_active_id().raw();
  const auto port = parseDecimal(trimmed(port_.get_text().raw()));
  c.port = port && *port <= 65535 ? static_cast<std::uint32_t>(*port) : 0;
  c.time = analysis::parseWeekTime(time_.get_text().raw());
  c.toFirewall = toFirewall_.get_active();
  return c;
}

void TracePanel::retrace() {
  if (filling_) return;
  const auto c = connection();
  result_.reset();
  whyNot_.clear();
  running_.hide();
  if (!c || !working_) {
    verdict_.set_text("");
    whyNotText_.set_text("");
    if (onDecided_) onDecided_(std::nullopt);
    return;
  }
  result_ = working_->trace(*c);
  verdict_.set_text(traceVerdictText(*result_));
  for (const analysis::Miss& miss : result_->misses) {
    whyNot_.push_back(traceMissText(*working_, *result_, miss));
  }
  std::string lines;
  for (const std::string& line : whyNot_)
    lines += (lines.empty() ? "" : "\n") + line;
  whyNotText_.set_text(lines);
  if (runningEngine_) {
    const analysis::TraceResult before = runningEngine_->trace(*c);
    if (before.verdict != result_->verdict || before.ruleName != result_->ruleName) {
      running_.set_text(trp("trace.running_differs", {{"verdict", traceVerdictText(before)}}));
      running_.show();
    }
  }
  if (onDecided_) {
    onDecided_(result_->kind == analysis::RuleKind::policy && !result_->ruleId.empty()
                   ? std::optional<std::size_t>(result_->index)
                   : std::nullopt);
  }
}

}  // namespace velmora
