#include "app/ui/views/policies/policy_editor_dialog.h"

#include <algorithm>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/views/policies/policies_screen.h"
#include "app/core/base/match_text.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

// Running text of the editor: wrapped, at most 60 characters wide.
Gtk::Label* wrapped(const Glib::ustring& content, const char* styleClass = nullptr) {
  Gtk::Label* label = wrappedLabel(content, styleClass);
  label->set_max_width_chars(60);
  return label;
}

// The actions with their labels and the style class of their colour.
struct ActionChoice {
  const char* id;
  const char* key;
  Color Palette::*color;
};
constexpr ActionChoice kActions[] = {{"accept", "pol.allowed", &Palette::ok},
                                     {"drop", "pol.denied_drop", &Palette::danger},
                                     {"reject", "pol.denied_reject", &Palette::caution},
                                     {"dnat", "pol.dnat_port_forward", &Palette::info}};

// A page of the tabs: its content scrolls when the window is low.
Gtk::Widget* page(Gtk::Widget& content) {
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(520);
  content.property_margin() = 12;
  scroller->add(content);
  return scroller;
}

}  // namespace

PolicyEditorDialog::PolicyEditorDialog(Gtk::Widget& owner, ConfigProvider& provider,
                                       TimerSource& timers, std::optional<std::size_t> index,
                                       std::function<void(ConfigModel)> onSave)
    : owner_(owner), provider_(provider), timers_(timers), onSave_(std::move(onSave)) {
  const auto& document = provider_.workingConfig();
  const PolicyModel* rule = nullptr;
  if (document && index && *index < document->policies.size()) {
    existing_ = document->policies[*index];
    rule = &*existing_;
  }
  const EditorDraft start = editorDraftOf(rule, document ? *document : ConfigModel{});
  source_ = start.source;
  destination_ = start.destination;
  days_ = start.days;

  const Glib::ustring title =
      rule ? text("pol.edit_policy_properties") : text("pol.add_policy_properties");
  set_title(title);
  set_modal(true);
  get_style_context()->add_class("dialog-surface");
  set_default_size(dialogWidthFor(owner, 580), -1);
  Gtk::Box* content = get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(title, [this] { hide(); }), Gtk::PACK_SHRINK);

  // Name and the enable box.
  name->set_text(start.name);
  name->property_text().signal_changed().connect([this] {
    connections_.set_text(trp("pol.connections_are", {{"name", name->get_text().raw()}}));
  });
  auto* nameRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  auto* nameLabel = Gtk::make_managed<Gtk::Label>(text("pol.name"));
  auto* nameEntry = Gtk::make_managed<Gtk::Entry>(name);
  nameEntry->get_accessible()->set_name(trimmed(text("pol.name").raw()));
  nameLabel->set_mnemonic_widget(*nameEntry);
  nameEntry->set_hexpand(true);
  nameEntry->set_valign(Gtk::ALIGN_CENTER);
  nameEntry->set_width_chars(12);
  nameRow->pack_start(*nameLabel, Gtk::PACK_SHRINK);
  nameRow->pack_start(*nameEntry, Gtk::PACK_EXPAND_WIDGET);
  enabled.set_label(text("pol.enable"));
  enabled.set_active(start.enabled);
  nameRow->pack_start(enabled, Gtk::PACK_SHRINK);
  if (rule && rule->isProtected) {
    enabled.set_sensitive(false);
    enabled.get_style_context()->add_class("faint");
    Gtk::Label* lock = iconLabel(Icon::lock, 18);
    lock->get_style_context()->add_class("warn-text");
    lock->set_tooltip_text(text("pol.protected_policy_disable_tooltip"));
    setAccessibleText(*lock, text("pol.skyddad_policy"),
                      text("pol.protected_policy_disable_tooltip"));
    nameRow->pack_start(*lock, Gtk::PACK_SHRINK);
  }
  enabled.signal_toggled().connect([this] { onEnabledToggled(); });
  content->pack_start(*nameRow, Gtk::PACK_SHRINK);

  // The three tabs.
  tabs.append_page(*page(*buildPolicyTab()), text("pol.tab_policy"));
  tabs.append_page(*page(*buildScheduleTab()), text("pol.tab_properties"));
  tabs.append_page(*page(*buildServiceTab()), text("pol.tab_advanced"));
  tabs.set_scrollable(true);
  content->pack_start(tabs, Gtk::PACK_EXPAND_WIDGET);

  // The controls' starting state.
  settingControls_ = true;
  actionChoice.set_active_id(start.action);
  if (actionChoice.get_active_row_number() < 0) {
    actionChoice.append(start.action, start.action);  // an action this client does not know
    actionChoice.set_active_id(start.action);
  }
  local.set_active(start.local);
  wanPort->set_text(start.wanPort);
  internalIp->set_text(start.internalIp);
  internalPort->set_text(start.internalPort);
  protocol->set_text(start.protocol);
  schedule.set_active(start.scheduleOn);
  startTime->set_text(start.startTime);
  endTime->set_text(start.endTime);
  preset.set_active_id(start.servicePreset);
  customService->set_text(start.customService);
  for (std::size_t i = 0; i < dayChips.size(); ++i) {
    dayChips[i].set_active(std::find(days_.begin(), days_.end(), kWeekdays[i].name) != days_.end());
  }
  settingControls_ = false;
  connections_.set_text(trp("pol.connections_are", {{"name", start.name}}));

  addCancelAndOk(*this, text("pol.cancel"), text("pol.ok"));
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
  showActionParts();
  showSchedule();
  presentDialog(*this, owner);
}

PolicyEditorDialog::~PolicyEditorDialog() = default;

Gtk::Widget* PolicyEditorDialog::buildPolicyTab() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  auto* actionRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  connections_.set_xalign(0);
  connections_.set_line_wrap(true);
  connections_.set_mnemonic_widget(actionChoice);
  actionRow->pack_start(connections_, Gtk::PACK_EXPAND_WIDGET);
  for (const ActionChoice& choice : kActions)
    actionChoice.append(choice.id, text(choice.key));
  // Each action in its colour, in the dropdown and in its list.
  for (Gtk::CellRenderer* cell : actionChoice.get_cells()) {
    auto* textCell = dynamic_cast<Gtk::CellRendererText*>(cell);
    if (!textCell) continue;
    actionChoice.set_cell_data_func(
        *textCell, [textCell](const Gtk::TreeModel::const_iterator& row) {
          Glib::ustring label, id;
          row->get_value(0, label);
          row->get_value(1, id);
          for (const ActionChoice& choice : kActions) {
            if (id == choice.id) {
              textCell->property_markup() =
                  coloredMarkup(label.raw(), AppColors::current().*choice.color, true);
              return;
            }
          }
          textCell->property_text() = label;
        });
  }
  actionChoice.get_accessible()->set_name(text("pol.col_action"));
  actionChoice.signal_changed().connect([this] {
    if (actionChoice.get_active_row_number() < 0) {
      actionChoice.set_active_id("accept");  // choosing none keeps "accept"
      return;
    }
    showActionParts();
  });
  actionRow->pack_start(actionChoice, Gtk::PACK_SHRINK);
  box->pack_start(*actionRow, Gtk::PACK_SHRINK);

  sourceBox_ = std::make_unique<AddressBox>(
      [this] { showAddressPicker(true); },
      [this](std::size_t i) {
        if (i < source_.size()) source_.erase(source_.begin() + static_cast<std::ptrdiff_t>(i));
        showSides();
      });
  box->pack_start(*sourceBox_, Gtk::PACK_SHRINK);

  dnatNote_.set_text(text("pol.to_dnat_note"));
  dnatNote_.set_xalign(0);
  dnatNote_.set_line_wrap(true);
  dnatNote_.get_style_context()->add_class("info-text");
  dnatNote_.set_no_show_all(true);
  box->pack_start(dnatNote_, Gtk::PACK_SHRINK);

  destinationPart_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  destinationBox_ = std::make_unique<AddressBox>(
      [this] { showAddressPicker(false); },
      [this](std::size_t i) {
        if (i < destination_.size()) {
          destination_.erase(destination_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        showSides();
      });
  destinationPart_->pack_start(*destinationBox_, Gtk::PACK_SHRINK);
  // The local box: its label "The firewall itself" on the box's line and the note below
  // it are both its child, so pressing anywhere on them toggles it.
  localRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* localText = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* localTitle = Gtk::make_managed<Gtk::Label>(text("pol.brandvaggen_sjalv"));
  localTitle->get_style_context()->add_class("field-label");
  localTitle->set_xalign(0);
  localText->pack_start(*localTitle, Gtk::PACK_SHRINK);
  localNote_.set_xalign(0);
  localNote_.set_line_wrap(true);
  localNote_.set_max_width_chars(60);
  localNote_.get_style_context()->add_class("muted");
  localText->pack_start(localNote_, Gtk::PACK_SHRINK);
  local.add(*localText);
  local.signal_toggled().connect([this] { showSides(); });
  localRow_->pack_start(local, Gtk::PACK_SHRINK);
  destinationPart_->pack_start(*localRow_, Gtk::PACK_SHRINK);
  box->pack_start(*destinationPart_, Gtk::PACK_SHRINK);

  natPart_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  natPart_->pack_start(*wrapped(text("pol.port_forwarding_dnat_parametrar"), "field-label"),
                       Gtk::PACK_SHRINK);
  auto* natFields = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*natFields, 4, 8, 6);
  natFields->set_homogeneous(true);
  natFields->set_min_children_per_line(2);
  for (auto [buffer, key] :
       {std::pair{wanPort, "pol.wan_port"}, std::pair{internalIp, "pol.intern_ip"},
        std::pair{internalPort, "pol.intern_port"}, std::pair{protocol, "pol.protokoll"}}) {
    OutlinedField* field = dialogField(buffer, text(key));
    field->entry().set_width_chars(6);
    natFields->add(*field);
  }
  natPart_->pack_start(*natFields, Gtk::PACK_SHRINK);
  natPart_->set_no_show_all(true);
  natPart_->show_all_children();
  box->pack_start(*natPart_, Gtk::PACK_SHRINK);
  showSides();
  return box;
}

Gtk::Widget* PolicyEditorDialog::buildScheduleTab() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  box->pack_start(*wrapped(text("pol.schema_fas_7_tidsstyrd_regel"), "field-label"),
                  Gtk::PACK_SHRINK);
  auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  schedule.set_valign(Gtk::ALIGN_CENTER);
  schedule.get_accessible()->set_name(text("pol.schema_fas_7_tidsstyrd_regel"));
  schedule.property_active().signal_changed().connect([this] { showSchedule(); });
  switchRow->pack_start(schedule, Gtk::PACK_SHRINK);
  scheduleNote_.set_xalign(0);
  scheduleNote_.set_line_wrap(true);
  switchRow->pack_start(scheduleNote_, Gtk::PACK_EXPAND_WIDGET);
  box->pack_start(*switchRow, Gtk::PACK_SHRINK);

  schedulePart_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  schedulePart_->pack_start(*wrapped(text("pol.veckodagar"), "field-label"), Gtk::PACK_SHRINK);
  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  setUpControlFlow(*chips, 7, 6, 6);
  chips->set_min_children_per_line(4);
  for (std::size_t i = 0; i < dayChips.size(); ++i) {
    Gtk::ToggleButton& chip = dayChips[i];
    chip.set_label(text(kWeekdays[i].key));
    chip.get_style_context()->add_class("chip");
    chip.get_accessible()->set_name(kWeekdays[i].name.data());
    chip.signal_toggled().connect([this, i] {
      if (settingControls_) return;
      const bool in = std::find(days_.begin(), days_.end(), kWeekdays[i].name) != days_.end();
      if (in != dayChips[i].get_active()) days_ = toggledDay(std::move(days_), kWeekdays[i].name);
    });
    chips->add(chip);
  }
  schedulePart_->pack_start(*chips, Gtk::PACK_SHRINK);
  auto* times = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  times->set_homogeneous(true);
  times->pack_start(*dialogField(startTime, text("pol.fran_hh_mm"), text("pol.hh_mm")));
  times->pack_start(*dialogField(endTime, text("pol.till_hh_mm"), text("pol.hh_mm")));
  schedulePart_->pack_start(*times, Gtk::PACK_SHRINK);
  schedulePart_->set_no_show_all(true);
  schedulePart_->show_all_children();
  box->pack_start(*schedulePart_, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* PolicyEditorDialog::buildServiceTab() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  Gtk::Label* presetLabel = wrapped(text("pol.forinstalld_tjanst_protokoll"), "field-label");
  presetLabel->set_mnemonic_widget(preset);
  box->pack_start(*presetLabel, Gtk::PACK_SHRINK);
  for (std::string_view id : kServicePresets)
    preset.append(std::string(id), text(servicePresetKey(id)));
  preset.get_accessible()->set_name(trimmed(text("pol.forinstalld_tjanst_protokoll").raw()));
  preset.signal_changed().connect([this] {
    if (settingControls_) return;
    // Any preset but "CUSTOM" clears the custom text.
    if (preset.get_active_id() != "CUSTOM") {
      settingControls_ = true;
      customService->set_text("");
      settingControls_ = false;
    }
  });
  box->pack_start(preset, Gtk::PACK_SHRINK);
  OutlinedField* custom =
      dialogField(customService, text("pol.anpassat_portnummer_eller_protokoll_skriv_in"),
                  text("pol.t_ex_7201_eller_tcp_7201"));
  custom->label().set_line_wrap(true);
  custom->set_size_request(-1, -1);
  customService->signal_inserted_text().connect([this](guint, const char*, guint) {
    // Typing a text that is not blank switches the preset to "CUSTOM".
    if (settingControls_ || trimmed(customService->get_text().raw()).empty()) return;
    settingControls_ = true;
    preset.set_active_id("CUSTOM");
    settingControls_ = false;
  });
  box->pack_start(*custom, Gtk::PACK_SHRINK);
  box->pack_start(*wrapped(text("pol.custom_port_example"), "muted"), Gtk::PACK_SHRINK);
  return box;
}

void PolicyEditorDialog::showActionParts() {
  const std::string chosen = actionChoice.get_active_id();

  const bool dnat = chosen == "dnat";
  dnatNote_.set_visible(dnat);
  destinationPart_->set_visible(!dnat);
  natPart_->set_visible(dnat);
}

void PolicyEditorDialog::showSides() {
  sourceBox_->show(text("pol.from_title"), source_, false);
  const bool isLocal = local.get_active();
  destinationBox_->show(isLocal ? text("pol.to_title_local") : text("pol.to_title"), destination_,
                        isLocal);
  localNote_.set_text(isLocal ? text("pol.local_on_note") : text("pol.local_off_note"));
  setAccessibleText(local, text("pol.brandvaggen_sjalv"), localNote_.get_text());
}

void PolicyEditorDialog::showSchedule() {
  const bool on = schedule.get_active();
  scheduleNote_.set_text(on ? text("pol.schedule_active_note")
                            : text("pol.schedule_always_active"));
  auto style = scheduleNote_.get_style_context();
  style->remove_class(on ? "muted" : "ok-text");
  style->add_class(on ? "ok-text" : "muted");
  schedulePart_->set_visible(on);
}

void PolicyEditorDialog::setSource(std::vector<std::string> entries) {
  source_ = std::move(entries);
  showSides();
}

void PolicyEditorDialog::setDestination(std::vector<std::string> entries) {
  destination_ = std::move(entries);
  showSides();
}

void PolicyEditorDialog::toggleDay(std::string_view day) {
  for (std::size_t i = 0; i < dayChips.size(); ++i) {
    if (kWeekdays[i].name == day) dayChips[i].set_active(!dayChips[i].get_active());
  }
}

void PolicyEditorDialog::showAddressPicker(bool source) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  if (!source && local.get_active()) return;
  picker_ =
      std::make_unique<AddressPicker>(*this, owner_, *document, source ? source_ : destination_,
                                      [this, source](std::vector<std::string> chosen) {
                                        if (source) {
                                          setSource(std::move(chosen));
                                        } else {
                                          setDestination(std::move(chosen));
                                        }
                                      });
}

void PolicyEditorDialog::onEnabledToggled() {
  if (settingControls_ || enabled.get_active()) return;
  // Unchecking an enabled critical rule asks first; on no it stays checked.
  if (!existing_ || !existing_->critical || !existing_->enabled || existing_->isProtected) return;
  question_ = confirmationDialog(
      *this, text("pol.ar_du_saker"),
      trp("pol.critical_change_body",
          {{"name", existing_->name}, {"verb", std::string(tr("pol.verb_inaktiverar"))}}),
      text("pol.avbryt"), text("pol.ja_jag_ar_saker"), true);
  question_->signal_response().connect([this](int response) {
    question_->hide();
    if (response != Gtk::RESPONSE_OK) {
      settingControls_ = true;
      enabled.set_active(true);
      settingControls_ = false;
    }
  });
}

EditorDraft PolicyEditorDialog::draft() const {
  EditorDraft d;
  d.name = name->get_text();
  d.enabled = enabled.get_active();
  d.action = actionChoice.get_active_id();
  if (d.action.empty()) d.action = "accept";
  d.source = source_;
  d.destination = destination_;
  d.local = local.get_active();
  d.servicePreset = preset.get_active_id();
  d.customService = customService->get_text();
  d.scheduleOn = schedule.get_active();
  d.days = days_;
  d.startTime = startTime->get_text();
  d.endTime = endTime->get_text();
  d.wanPort = wanPort->get_text();
  d.internalIp = internalIp->get_text();
  d.internalPort = internalPort->get_text();
  d.protocol = protocol->get_text();
  return d;
}

void PolicyEditorDialog::save() {
  const auto& document = provider_.workingConfig();
  if (!document) {
    hide();
    return;
  }
  // The rule's place now: the list may have changed while the editor was open.
  std::optional<std::size_t> index;
  if (existing_) {
    for (std::size_t i = 0; i < document->policies.size(); ++i) {
      if (document->policies[i].id == existing_->id) {
        index = i;
        break;
      }
    }
  }
  auto result = saveDraft(draft(), existing_ ? &*existing_ : nullptr, *document, timers_.now());
  if (const auto* refused = std::get_if<MultipleObjects>(&result)) {
    showMultipleObjects(*refused);
    return;
  }
  ConfigModel next = withSavedRule(*document, index, std::get<EditorSave>(result));
  hide();
  onSave_(std::move(next));  // may destroy this dialog: nothing after it
}

void PolicyEditorDialog::showMultipleObjects(const MultipleObjects& refused) {
  std::string names;
  for (const std::string& n : refused.names) {
    if (!names.empty()) names += ", ";
    names += n;
  }
  question_ = std::make_unique<Gtk::Dialog>(text("pol.flera_objekt_valda"), true);
  question_->set_transient_for(*this);
  question_->get_style_context()->add_class("dialog-surface");
  question_->set_default_size(dialogWidthFor(owner_, 460), -1);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->property_margin() = 16;
  Gtk::Label* icon = iconLabel(Icon::warningAmber, 28);
  icon->get_style_context()->add_class("warn-text");
  icon->set_valign(Gtk::ALIGN_START);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* body =
      wrapped(trp("pol.multi_object_body",
                  {{"side", std::string(tr(refused.source ? "pol.kalla_side" : "pol.mal_side"))},
                   {"names", names}}));
  body->set_max_width_chars(50);
  row->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  question_->get_content_area()->pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
  question_->add_button(text("pol.ok_jag_fixar_det"), Gtk::RESPONSE_OK);
  question_->signal_response().connect([this](int) { question_->hide(); });
  row->show_all();
  presentDialog(*question_, *this);
}

// --- The table's editors -------------------------------------------------------------------

PolicyEditors::PolicyEditors(PoliciesScreen& screen, ConfigProvider& provider, TimerSource& timers)
    : screen_(screen), provider_(provider), timers_(timers) {
  screen_.setRuleEditor([this](std::optional<std::size_t> index) { showEditPolicyDialog(index); });
  screen_.setPortForwardEditor([this] { showAddDNATDialog(); });
}

PolicyEditors::~PolicyEditors() = default;

void PolicyEditors::showEditPolicyDialog(std::optional<std::size_t> index) {
  // A viewer may not change rules (a double click on a row lands here too).
  if (!provider_.workingConfig() || !provider_.isAdmin()) return;
  ruleEditor_ = std::make_unique<PolicyEditorDialog>(
      screen_, provider_, timers_, index, [this](ConfigModel next) { store(std::move(next)); });
}

void PolicyEditors::showAddDNATDialog() {
  if (!provider_.isAdmin()) return;
  portForward_ = std::make_unique<PortForwardDialog>(screen_, timers_, [this](PolicyModel rule) {
    const auto& document = provider_.workingConfig();
    if (!document) return;
    store(document->copyWith({.policies = document->policies.append(std::move(rule))}));
  });
}

void PolicyEditors::store(ConfigModel next) {
  // The provider finishes the store even if the view closes meanwhile.
  scope_.spawn(storeCandidate(screen_, provider_, std::move(next)));
}

}  // namespace velmora
