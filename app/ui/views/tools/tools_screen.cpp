#include "app/ui/views/tools/tools_screen.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/flowbox.h>

#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

// Glyphs only this view uses.
constexpr Icon kBuildIcon = static_cast<Icon>(0xe869);    // build
constexpr Icon kRouteIcon = static_cast<Icon>(0xe55b);    // map / route
constexpr Icon kCaptureIcon = static_cast<Icon>(0xe8f4);  // visibility

std::string toolsStyle(const Palette& p) {
  auto filled = [](const char* name, Color color, Color on) {
    return std::string(".tool-run.") + name +
           " { background-image: none; background-color: " + color.css() + "; color: " + on.css() +
           "; border-color: " + color.css() + "; }\n.tool-run." + name +
           ":disabled { background-color: " + color.withAlpha(0.35).css() + "; }\n";
  };
  return filled("accent", p.accentBg, p.onAccentBg) + filled("blue", p.info, p.onStatus) +
         filled("green", p.ok, p.onStatus) + filled("orange", p.caution, p.onStatus) +
         filled("plain", p.surfaceDeep, p.text) +
         ".tool-card { border-radius: 8px; padding: 14px; }\n"
         ".tool-title { font-weight: bold; }\n"
         ".tool-tag { border-radius: 10px; padding: 2px 10px; background-color: " +
         p.accent.withAlpha(0.12).css() + "; color: " + p.accent.css() +
         "; font-size: 9pt; }\n"
         ".tool-console { border-radius: 6px; border: 1px solid " +
         p.border.css() + "; }\n.tool-console text { background-color: " + p.surfaceDeep.css() +
         "; color: " + p.ok.css() +
         "; }\n"
         ".tool-console-text { font-family: monospace; font-size: 9.5pt; }\n"
         ".tool-warning { color: " +
         p.warn.css() + "; font-size: 9pt; }\n";
}

Gtk::Label& prepared(Gtk::Label& label, const char* styleClass = nullptr) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (styleClass) label.get_style_context()->add_class(styleClass);
  return label;
}

// A row that wraps its children onto more lines when narrow.
Gtk::FlowBox* wrappingRow() {
  auto* row = Gtk::make_managed<Gtk::FlowBox>();
  row->set_selection_mode(Gtk::SELECTION_NONE);
  row->set_column_spacing(8);
  row->set_row_spacing(6);
  row->set_max_children_per_line(8);
  row->set_homogeneous(false);
  // Each control keeps its natural size and stands on the row's baseline side.
  row->signal_add().connect(
      [](Gtk::Widget* child) {
        auto* item = dynamic_cast<Gtk::FlowBoxChild*>(child);
        Gtk::Widget* inner = item ? item->get_child() : child;
        if (inner) {
          inner->set_halign(Gtk::ALIGN_START);
          inner->set_valign(Gtk::ALIGN_END);
        }
      },
      false);
  return row;
}

// A labelled field: the label above the control.
Gtk::Box* labelled(Gtk::Label& label, Gtk::Widget& control) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 3);
  prepared(label, "muted");
  label.set_mnemonic_widget(control);
  box->pack_start(label, Gtk::PACK_SHRINK);
  box->pack_start(control, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

ToolsScreen::ToolsScreen(ConfigProvider& provider, TimerSource&, ToolRunner runner)
    : provider_(provider),
      runner_(std::move(runner)),
      page_(Gtk::ORIENTATION_VERTICAL, 14),
      binding_(provider, [this] { rebuild(); }) {
  if (!runner_) {
    runner_ = [&provider](const ToolRequest& r) -> Task<std::string> {
      ApiService& api = provider.api;
      switch (r.tool) {
        case Tool::ping:
          return api.ping(r.host);
        case Tool::traceroute:
          return api.traceroute(r.host);
        case Tool::nmap:
          return api.nmap(r.host, r.nmap);
        case Tool::dig:
          return api.dig(r.host, r.server, r.type);
        case Tool::arp:
          return api.arpTable();
        case Tool::capture:
          break;
      }
      return api.tcpdumpCapture(r.interface, r.seconds, r.filter, r.packetCount);
    };
  }
  installViewStyle(toolsStyle);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  page_.property_margin() = 16;

  // Title and tag.
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* build = iconLabel(kBuildIcon, 26);
  build->get_style_context()->add_class("accent-text");
  head->pack_start(*build, Gtk::PACK_SHRINK);
  head->pack_start(prepared(title_, "heading"), Gtk::PACK_SHRINK);
  page_.pack_start(*head, Gtk::PACK_SHRINK);
  auto* tagBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  tagBox->get_style_context()->add_class("tool-tag");
  tagBox->set_halign(Gtk::ALIGN_START);
  tagBox->pack_start(*iconLabel(Icon::terminal, 16), Gtk::PACK_SHRINK);
  tagBox->pack_start(prepared(tag_), Gtk::PACK_SHRINK);
  page_.pack_start(*tagBox, Gtk::PACK_SHRINK);

  // Target, ping and traceroute.
  Gtk::Box* targetCard = card(page_);
  target_.set_text(form_.target);
  target_.set_activates_default(false);
  target_.signal_changed().connect([this] {
    form_.target = target_.get_text();
    updateControls();
  });
  target_.signal_activate().connect([this] { run(Tool::ping); });
  targetCard->pack_start(*labelled(targetLabel_, target_), Gtk::PACK_SHRINK);
  auto* targetButtons = wrappingRow();
  targetButtons->add(*makeRunButton(Tool::ping, "accent", Icon::playArrow));
  targetButtons->add(*makeRunButton(Tool::traceroute, "blue", kRouteIcon));
  targetCard->pack_start(*targetButtons, Gtk::PACK_SHRINK);
  auto* picks = wrappingRow();
  picks->add(prepared(quickLabel_, "muted"));
  const char* values[4] = {"8.8.8.8", "1.1.1.1", "9.9.9.9", kExampleHost};
  for (int i = 0; i < 4; ++i) {
    quickPicks_[i] = Gtk::make_managed<Gtk::Button>();
    quickPicks_[i]->get_style_context()->add_class("tool-run");
    quickPicks_[i]->get_style_context()->add_class("plain");
    const std::string value = values[i];
    quickPicks_[i]->signal_clicked().connect([this, value] { target_.set_text(value); });
    picks->add(*quickPicks_[i]);
  }
  targetCard->pack_start(*picks, Gtk::PACK_SHRINK);

  // Port scan.
  Gtk::Box* nmapCard = card(page_);
  auto* nmapHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::Label* radar = iconLabel(Icon::radar, 20);
  radar->get_style_context()->add_class("accent-text");
  nmapHead->pack_start(*radar, Gtk::PACK_SHRINK);
  nmapHead->pack_start(prepared(nmapTitle_, "tool-title"), Gtk::PACK_SHRINK);
  nmapCard->pack_start(*nmapHead, Gtk::PACK_SHRINK);
  auto* options = wrappingRow();
  bool NmapOptions::*fields[5] = {&NmapOptions::synScan, &NmapOptions::fullTcp,
                                  &NmapOptions::udpScan, &NmapOptions::osDetect,
                                  &NmapOptions::fastTiming};
  for (int i = 0; i < 5; ++i) {
    nmapOptions_[i].set_active(form_.nmap.*fields[i]);
    nmapOptions_[i].signal_toggled().connect([this, i, field = fields[i]] {
      form_.nmap.*field = nmapOptions_[i].get_active();
      updateControls();
    });
    options->add(nmapOptions_[i]);
  }
  nmapCard->pack_start(*options, Gtk::PACK_SHRINK);
  auto* nmapRow = wrappingRow();
  nmapRow->add(*makeRunButton(Tool::nmap, "green", Icon::radar));
  nmapCard->pack_start(*nmapRow, Gtk::PACK_SHRINK);
  nmapCard->pack_start(prepared(nmapWarning_, "tool-warning"), Gtk::PACK_SHRINK);

  // DNS lookup.
  Gtk::Box* digCard = card(page_);
  digCard->pack_start(prepared(digTitle_, "tool-title"), Gtk::PACK_SHRINK);
  digCard->pack_start(prepared(digHelp_, "muted"), Gtk::PACK_SHRINK);
  auto* digRow = wrappingRow();
  for (const char* type : kRecordTypes)
    recordType_.append(type, type);
  recordType_.set_active_id(form_.recordType);
  recordType_.signal_changed().connect([this] {
    if (!recordType_.get_active_id().empty()) form_.recordType = recordType_.get_active_id();
  });
  digRow->add(*labelled(typeLabel_, recordType_));
  server_.set_width_chars(28);
  server_.signal_changed().connect([this] { form_.dnsServer = server_.get_text(); });
  server_.signal_activate().connect([this] { run(Tool::dig); });
  digRow->add(server_);
  digRow->add(*makeRunButton(Tool::dig, "accent", Icon::dns));
  digCard->pack_start(*digRow, Gtk::PACK_SHRINK);

  // ARP table.
  Gtk::Box* arpCard = card(page_);
  arpCard->pack_start(prepared(arpTitle_, "tool-title"), Gtk::PACK_SHRINK);
  auto* arpRow = wrappingRow();
  arpRow->add(*makeRunButton(Tool::arp, "accent", Icon::lan));
  arpCard->pack_start(*arpRow, Gtk::PACK_SHRINK);

  // Packet capture.
  Gtk::Box* captureCard = card(page_);
  captureCard->pack_start(prepared(captureTitle_, "tool-title"), Gtk::PACK_SHRINK);
  auto* captureRow = wrappingRow();
  interface_.signal_changed().connect([this] {
    if (filling_) return;
    form_.captureInterface = interface_.get_active_id();
    updateControls();
  });
  captureRow->add(*labelled(interfaceLabel_, interface_));
  filter_.set_width_chars(30);
  filter_.signal_changed().connect([this] { form_.captureFilter = filter_.get_text(); });
  captureRow->add(filter_);
  for (std::int64_t count : kPacketCounts)
    packets_.append(std::to_string(count), std::to_string(count));
  packets_.set_active_id(std::to_string(form_.packetCount));
  packets_.signal_changed().connect([this] {
    if (auto n = std::stoll("0" + std::string(packets_.get_active_id())); n > 0)
      form_.packetCount = n;
  });
  captureRow->add(*labelled(packetsLabel_, packets_));
  for (std::int64_t s : kCaptureSeconds)
    seconds_.append(std::to_string(s), std::to_string(s));
  seconds_.set_active_id(std::to_string(form_.seconds));
  seconds_.signal_changed().connect([this] {
    if (auto n = std::stoll("0" + std::string(seconds_.get_active_id())); n > 0) form_.seconds = n;
  });
  captureRow->add(*labelled(secondsLabel_, seconds_));
  captureCard->pack_start(*captureRow, Gtk::PACK_SHRINK);
  auto* captureButtons = wrappingRow();
  captureButtons->add(*makeRunButton(Tool::capture, "orange", kCaptureIcon));
  captureCard->pack_start(*captureButtons, Gtk::PACK_SHRINK);
  captureCard->pack_start(prepared(captureHelp_, "muted"), Gtk::PACK_SHRINK);

  // Console.
  auto* consoleHead = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  consoleHead->pack_start(prepared(consoleTitle_, "tool-title"), Gtk::PACK_EXPAND_WIDGET);
  copy_.add(*iconLabel(Icon::contentCopy, 18));
  copy_.set_relief(Gtk::RELIEF_NONE);
  copy_.signal_clicked().connect([this] {
    if (console_.empty()) return;
    Gtk::Clipboard::get()->set_text(console_);
    showNotice(*this, text("tools.utdata_kopierad_till_urklipp"), NoticeColor::success);
  });
  Gtk::Label* clearIcon = iconLabel(Icon::trash, 18);
  clearIcon->get_style_context()->add_class("danger-text");
  clear_.add(*clearIcon);
  clear_.set_relief(Gtk::RELIEF_NONE);
  clear_.signal_clicked().connect([this] {
    console_.clear();
    updateControls();
  });
  consoleHead->pack_end(clear_, Gtk::PACK_SHRINK);
  consoleHead->pack_end(copy_, Gtk::PACK_SHRINK);
  page_.pack_start(*consoleHead, Gtk::PACK_SHRINK);
  console_view_.set_editable(false);
  console_view_.set_cursor_visible(false);
  console_view_.set_wrap_mode(Gtk::WRAP_CHAR);
  console_view_.set_left_margin(10);
  console_view_.set_right_margin(10);
  console_view_.set_top_margin(8);
  console_view_.set_bottom_margin(8);
  console_view_.get_style_context()->add_class("tool-console-text");
  auto* consoleStack = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  prepared(placeholder_, "faint").property_margin() = 10;
  placeholder_.set_valign(Gtk::ALIGN_START);
  consoleStack->pack_start(placeholder_, Gtk::PACK_SHRINK);
  consoleStack->pack_start(console_view_, Gtk::PACK_EXPAND_WIDGET);
  consoleScroll_.add(*consoleStack);
  consoleScroll_.set_size_request(-1, 340);
  consoleScroll_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  consoleScroll_.get_style_context()->add_class("tool-console");
  page_.pack_start(consoleScroll_, Gtk::PACK_SHRINK);
  // A run's output is the point of the view: once placed after a run starts, the console
  // is scrolled into view, wherever the button was pressed.
  consoleScroll_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    if (!revealConsole_) return;
    revealConsole_ = false;
    scrollIntoView(*this, consoleScroll_);
  });

  add(page_);
  show_all();
  for (Gtk::Spinner* spinner : runSpinners_)
    spinner->set_no_show_all(true);
  placeholder_.set_no_show_all(true);
  console_view_.set_no_show_all(true);
  rebuild();
}

ToolsScreen::~ToolsScreen() = default;

Gtk::Box* ToolsScreen::card(Gtk::Box& parent) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  box->get_style_context()->add_class("card");
  box->get_style_context()->add_class("tool-card");
  parent.pack_start(*box, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Button* ToolsScreen::makeRunButton(Tool tool, const char* tone, Icon icon) {
  const int i = static_cast<int>(tool);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("tool-run");
  button->get_style_context()->add_class(tone);
  auto* inside = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  runIcons_[i] = iconLabel(icon, 18);
  runSpinners_[i] = Gtk::make_managed<Gtk::Spinner>();
  runTexts_[i] = Gtk::make_managed<Gtk::Label>();
  inside->pack_start(*runIcons_[i], Gtk::PACK_SHRINK);
  inside->pack_start(*runSpinners_[i], Gtk::PACK_SHRINK);
  inside->pack_start(*runTexts_[i], Gtk::PACK_SHRINK);
  button->add(*inside);
  button->signal_clicked().connect([this, tool] { run(tool); });
  runButtons_[i] = button;
  return button;
}

void ToolsScreen::run(Tool tool) {
  if (!runEnabled(tool, form_, running_.has_value())) return;
  ToolRun plan = planRun(tool, form_);
  if (!plan.request) {
    // Nothing typed is lost: a refusal only replaces the console's text.
    if (!plan.consoleText.empty()) {
      console_ = plan.consoleText;
      updateControls();
    }
    return;
  }
  running_ = tool;
  console_ = plan.consoleText;
  updateControls();
  revealConsole_ = true;
  consoleScroll_.queue_resize();
  scope_.spawn(execute(std::move(*plan.request)));
}

Task<void> ToolsScreen::execute(ToolRequest request) {
  Task<std::string> running = runner_(request);
  std::string output = co_await running;
  // Only reached while the view is open: closing it drops the answer.
  console_ += output;
  running_.reset();
  updateControls();
}

void ToolsScreen::fillInterfaces() {
  const auto& document = provider_.workingConfig();
  const auto choices = captureInterfaces(document ? &*document : nullptr);
  if (form_.captureInterface.empty() && !choices.empty())
    form_.captureInterface = choices.front().device;
  filling_ = true;
  interface_.remove_all();
  for (const CaptureInterface& choice : choices)
    interface_.append(choice.device, choice.label);
  if (!form_.captureInterface.empty()) interface_.set_active_id(form_.captureInterface);
  filling_ = false;
}

void ToolsScreen::rebuild() {
  title_.set_text(text("tools.natverksdiagnostik_verktyg"));
  tag_.set_text(text("tools.kors_direkt_fran_brandvaggen_inte_fran"));
  targetLabel_.set_text_with_mnemonic(text("tools.ange_mal_ip_eller_hostnamn"));
  target_.set_placeholder_text(text("tools.t_ex_8_8_8_8"));
  target_.get_accessible()->set_name(text("tools.ange_mal_ip_eller_hostnamn"));
  quickLabel_.set_text(text("tools.snabbval"));
  const char* pickKeys[3] = {"tools.google_preset", "tools.cloudflare_preset",
                             "tools.quad9_preset"};
  for (int i = 0; i < 3; ++i)
    quickPicks_[i]->set_label(text(pickKeys[i]));
  quickPicks_[3]->set_label(kExampleHost);
  nmapTitle_.set_text(text("tools.nmap_portskanning"));
  const char* optionKeys[5] = {"tools.tcp_syn_scan", "tools.full_tcp_scan", "tools.udp_scan",
                               "tools.os_detect", "tools.fast_timing"};
  for (int i = 0; i < 5; ++i)
    nmapOptions_[i].set_label(text(optionKeys[i]));
  nmapWarning_.set_text(text("tools.full_tcp_scan_och_udp_scan"));
  digTitle_.set_text(text("tools.dns_uppslag_dig"));
  digHelp_.set_text(text("tools.namn_att_sla_upp_anges_i"));
  typeLabel_.set_text(text("tools.typ"));
  server_.set_placeholder_text(text("tools.dns_server_valfritt_t_ex_1"));
  server_.get_accessible()->set_name(text("tools.dns_server_valfritt_t_ex_1"));
  arpTitle_.set_text(text("tools.arp_tabell_ip_mac_for_enheter"));
  captureTitle_.set_text(text("tools.paketfangst_tcpdump"));
  interfaceLabel_.set_text(text("tools.granssnitt"));
  filter_.set_placeholder_text(text("tools.valfritt_bpf_filter_t_ex_port"));
  filter_.get_accessible()->set_name(text("tools.valfritt_bpf_filter_t_ex_port"));
  packetsLabel_.set_text(text("tools.paket"));
  secondsLabel_.set_text(text("tools.sekunder"));
  captureHelp_.set_text(text("tools.fangsten_avslutas_automatiskt_efter_valt_antal"));
  consoleTitle_.set_text(text("tools.konsol_utdata"));
  copy_.set_tooltip_text(text("tools.kopiera_utdata"));
  copy_.get_accessible()->set_name(text("tools.kopiera_utdata"));
  clear_.set_tooltip_text(text("tools.rensa_konsol"));
  clear_.get_accessible()->set_name(text("tools.rensa_konsol"));
  placeholder_.set_text(text("tools.placeholder_output"));
  console_view_.get_accessible()->set_name(text("tools.konsol_utdata"));
  // A run button holds its glyph before its text, and a combo box would be read by its
  // value: both are named by what they do.
  for (Tool tool : kTools) {
    const int i = static_cast<int>(tool);
    runTexts_[i]->set_text(text(runButtonKey(tool)));
    runButtons_[i]->get_accessible()->set_name(runTexts_[i]->get_text());
  }
  recordType_.get_accessible()->set_name(typeLabel_.get_text());
  interface_.get_accessible()->set_name(interfaceLabel_.get_text());
  packets_.get_accessible()->set_name(packetsLabel_.get_text());
  seconds_.get_accessible()->set_name(secondsLabel_.get_text());
  fillInterfaces();
  updateControls();
}

void ToolsScreen::updateControls() {
  for (Tool tool : kTools) {
    const int i = static_cast<int>(tool);
    const bool mine = running_ == tool;
    runButtons_[i]->set_sensitive(runEnabled(tool, form_, running_.has_value()));
    runIcons_[i]->set_visible(!mine);
    runSpinners_[i]->set_visible(mine);
    if (mine) {
      runSpinners_[i]->start();
    } else {
      runSpinners_[i]->stop();
    }
  }
  copy_.set_sensitive(!console_.empty());
  placeholder_.set_visible(console_.empty());
  console_view_.set_visible(!console_.empty());
  if (console_view_.get_buffer()->get_text() != console_)
    console_view_.get_buffer()->set_text(console_);
}

}  // namespace velmora
