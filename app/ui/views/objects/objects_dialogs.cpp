#include "app/ui/views/objects/objects_dialogs.h"

#include <algorithm>

#include <glibmm/markup.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/i18n/localization.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

std::string joined(const ImmutableList<std::string>& values) {
  std::string out;
  for (const std::string& value : values) {
    if (!out.empty()) out += ", ";
    out += value;
  }
  return out;
}

// The common frame of the three editing dialogs: transient, themed, sized, with a title
// row whose close button hides the dialog.
void frame(Gtk::Dialog& dialog, Gtk::Widget& owner, const Glib::ustring& title, int maxWidth) {
  dialog.set_title(title);
  dialog.set_modal(true);
  dialog.get_style_context()->add_class("dialog-surface");
  dialog.set_default_size(dialogWidthFor(owner, maxWidth), -1);
  Gtk::Box* content = dialog.get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogTitleRow(title, [&dialog] { dialog.hide(); }), Gtk::PACK_SHRINK);
}

}  // namespace

// --- Plain object -------------------------------------------------------------------------

ObjectDialog::ObjectDialog(Gtk::Widget& owner, const ObjectModel* existing, TimerSource& timers,
                           std::function<void(ObjectModel)> onSave)
    : timers_(timers), onSave_(std::move(onSave)) {
  if (existing) existing_ = *existing;
  frame(*this, owner,
        existing ? text("objects.redigera_natverksobjekt")
                 : text("objects.skapa_nytt_natverksobjekt"),
        440);
  name->set_text(existing ? existing->name : std::string("WEB-SERVERS"));
  addresses->set_text(existing ? joined(existing->values)
                               : std::string("192.168.10.10, 192.168.10.11"));
  addressField_ =
      dialogField(addresses, text("objects.ip_cidr"), text("objects.komma_separerade"));
  get_content_area()->pack_start(*dialogSection({dialogField(name, text("objects.objektnamn")),
                                                 addressField_},
                                                text("objects.section_objekt")),
                                 Gtk::PACK_SHRINK);
  Gtk::Button* saveButton = addCancelAndOk(*this, text("objects.avbryt"), text("objects.spara"));
  saving_ = std::make_unique<DialogSaving>(*this, *get_content_area(), *saveButton);
  runOnOkElseHide(*this, [this] { save(); });
  set_default_response(Gtk::RESPONSE_OK);
  show_all();
  presentDialog(*this, owner);
}

bool ObjectDialog::save() {
  if (saving_->busy()) return false;  // one store at a time
  const std::optional<std::string> error = objectAddressesError(addresses->get_text().raw());
  addressField_->setError(error.value_or(""));
  if (error) {
    addressField_->entry().grab_focus();
    return false;
  }
  ObjectModel object = plainObjectFromDraft(name->get_text().raw(), addresses->get_text().raw(),
                                            existing_ ? &*existing_ : nullptr, timers_.now());
  onSave_(std::move(object));
  return true;
}

// --- Group --------------------------------------------------------------------------------

GroupDialog::GroupDialog(Gtk::Widget& owner, const ObjectModel* existing,
                         const ImmutableList<ObjectModel>& objects, TimerSource& timers,
                         std::function<void(ObjectModel)> onSave)
    : timers_(timers), onSave_(std::move(onSave)) {
  if (existing) {
    existing_ = *existing;
    selection_.assign(existing->values.begin(), existing->values.end());
  }
  frame(*this, owner, existing ? text("objects.redigera_grupp") : text("objects.skapa_ny_grupp"),
        460);
  name->set_text(existing ? existing->name : std::string("WEB-SERVERS-GRUPP"));
  Gtk::Box* content = get_content_area();
  content->pack_start(
      *dialogSection({dialogField(name, text("objects.gruppnamn"))}, text("objects.section_grupp")),
      Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(text("objects.medlemmar"));
  heading->set_xalign(0);
  heading->get_style_context()->add_class("field-label");
  content->pack_start(*heading, Gtk::PACK_SHRINK);

  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  for (const ObjectModel& object : objects) {
    if (existing && object.id == existing->id) continue;
    auto* box = Gtk::make_managed<Gtk::CheckButton>();
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* title = Gtk::make_managed<Gtk::Label>(object.name);
    title->set_xalign(0);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* line = Gtk::make_managed<Gtk::Label>(memberLine(object, objects));
    line->set_xalign(0);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    line->get_style_context()->add_class("muted");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    box->add(*texts);
    box->get_accessible()->set_name(object.name);
    box->set_active(std::find(selection_.begin(), selection_.end(), object.id) != selection_.end());
    const std::string id = object.id;
    box->signal_toggled().connect([this, id, box] { setMember(id, box->get_active()); });
    boxes_.emplace_back(id, box);
    list->pack_start(*box, Gtk::PACK_SHRINK);
  }
  if (boxes_.empty()) {
    auto* none =
        Gtk::make_managed<Gtk::Label>(text("objects.skapa_forst_nagra_objekt_host_natverk"));
    none->set_xalign(0);
    none->set_line_wrap(true);
    none->get_style_context()->add_class("muted");
    content->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_max_content_height(260);
    scroller->set_propagate_natural_height(true);
    scroller->add(*list);
    content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  save_ = addCancelAndOk(*this, text("objects.avbryt"), text("objects.spara"));
  save_->set_sensitive(!selection_.empty());
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
  presentDialog(*this, owner);
}

Gtk::CheckButton* GroupDialog::memberBox(const std::string& id) {
  for (auto& [boxId, box] : boxes_) {
    if (boxId == id) return box;
  }
  return nullptr;
}

void GroupDialog::setMember(const std::string& id, bool checked) {
  selection_ = toggledMember(std::move(selection_), id, checked);
  if (Gtk::CheckButton* box = memberBox(id); box && box->get_active() != checked) {
    box->set_active(checked);
  }
  save_->set_sensitive(!selection_.empty());
}

void GroupDialog::save() {
  if (selection_.empty()) return;
  ObjectModel group = groupFromDraft(name->get_text().raw(), selection_,
                                     existing_ ? &*existing_ : nullptr, timers_.now());
  hide();
  onSave_(std::move(group));  // may destroy this dialog: nothing after it
}

// --- Automatic object ---------------------------------------------------------------------

SourceDialog::SourceDialog(Gtk::Widget& owner, const ObjectModel* existing, TimerSource& timers,
                           std::function<void(ObjectModel)> onSave)
    : timers_(timers), onSave_(std::move(onSave)) {
  if (existing) existing_ = *existing;
  frame(*this, owner,
        existing ? text("objects.redigera_hotlista") : text("objects.lagg_till_hotlista"), 460);
  const SourceDraft start = sourceDraftOf(existing);
  name->set_text(start.name);
  url->set_text(start.url);
  countryCode->set_text(start.countryCode);
  refreshHours->set_text(start.refreshHours);

  auto* kindLabelText = Gtk::make_managed<Gtk::Label>(text("objects.kalltyp"));
  kindLabelText->set_xalign(0);
  kindLabelText->get_style_context()->add_class("field-label");
  for (std::string_view k : kSourceKinds)
    kind.append(std::string(k), std::string(tr(kindChoiceKey(k))));
  if (!kind.set_active_id(start.kind)) {
    kind.append(start.kind, start.kind);  // a kind this client does not know stays choosable
    kind.set_active_id(start.kind);
  }
  kind.get_accessible()->set_name(text("objects.kalltyp"));
  kind.signal_changed().connect([this] { showKindFields(); });
  auto* urlBox = dialogField(url, "URL", Glib::ustring("https://lists.example.net/blocklist.txt"));
  auto* countryBox =
      dialogField(countryCode, "Landskod (ISO 3166-1 alpha-2)", Glib::ustring("t.ex. RU, CN, KP"));
  urlField_ = urlBox;
  countryField_ = countryBox;
  get_content_area()->pack_start(
      *dialogSection(
          {dialogField(name, text("objects.objektnamn")), kindLabelText, &kind, urlBox, countryBox,
           dialogField(refreshHours, text("objects.uppdateringsintervall_label"),
                       Glib::ustring("24"))},
          text("objects.section_kalla")),
      Gtk::PACK_SHRINK);
  auto* note = Gtk::make_managed<Gtk::Label>(
      text("objects.listan_hamtas_automatiskt_av_brandvaggen_enligt"));
  note->set_xalign(0);
  note->set_line_wrap(true);
  note->set_max_width_chars(50);
  note->get_style_context()->add_class("warn-text");
  get_content_area()->pack_start(*note, Gtk::PACK_SHRINK);
  error_.get_style_context()->add_class("danger-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_no_show_all(true);
  get_content_area()->pack_start(error_, Gtk::PACK_SHRINK);

  save_ = addCancelAndOk(*this, text("objects.avbryt"),
                         existing ? "Spara & hämta nu" : "Skapa & hämta nu");
  spinner_.set_halign(Gtk::ALIGN_START);
  spinner_.set_no_show_all(true);
  get_content_area()->pack_start(spinner_, Gtk::PACK_SHRINK);
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
  // Shown or hidden by the kind only, also when the dialog is shown again.
  urlField_->set_no_show_all(true);
  countryField_->set_no_show_all(true);
  showKindFields();
  presentDialog(*this, owner);
}

void SourceDialog::showKindFields() {
  const std::string chosen = kind.get_active_id();
  urlField_->set_visible(chosen == "custom_url");
  countryField_->set_visible(chosen == "geoip_country");
}

SourceDraft SourceDialog::draft() const {
  SourceDraft d;
  d.name = name->get_text();
  d.kind = kind.get_active_id();
  d.url = url->get_text();
  d.countryCode = countryCode->get_text();
  d.refreshHours = refreshHours->get_text();
  return d;
}

void SourceDialog::save() {
  if (!save_->get_sensitive()) return;
  error_.hide();
  save_->set_sensitive(false);
  spinner_.start();
  spinner_.show();
  onSave_(sourceObjectFromDraft(draft(), existing_ ? &*existing_ : nullptr, timers_.now()));
}

void SourceDialog::done() {
  spinner_.stop();
  spinner_.hide();
  save_->set_sensitive(true);
  hide();
}

void SourceDialog::failed(const Glib::ustring& message) {
  spinner_.stop();
  spinner_.hide();
  save_->set_sensitive(true);
  error_.set_text(message);
  error_.show();
}

// --- Values -------------------------------------------------------------------------------

std::unique_ptr<Gtk::Dialog> valuesDialog(Gtk::Widget& owner, const ObjectModel& object) {
  auto dialog = std::make_unique<Gtk::Dialog>();
  const Glib::ustring title = object.name + " (" + std::to_string(object.values.size()) + ")";
  frame(*dialog, owner, title, 480);
  dialog->set_default_size(dialogWidthFor(owner, 480), 560);
  Gtk::Box* content = dialog->get_content_area();
  if (object.values.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>(text("objects.inga_varden_hamtade_annu"));
    none->set_xalign(0);
    none->get_style_context()->add_class("muted");
    content->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    // One label for all values: a list of thousands of addresses stays one widget.
    std::string lines;
    for (const std::string& value : object.values) {
      if (!lines.empty()) lines += '\n';
      lines += value;
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* values = Gtk::make_managed<Gtk::Label>();
    values->set_markup("<tt>" + Glib::Markup::escape_text(lines) + "</tt>");
    values->set_xalign(0);
    values->set_yalign(0);
    values->set_selectable(true);
    scroller->add(*values);
    content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  }
  dialog->show_all();
  presentDialog(*dialog, owner);
  return dialog;
}

}  // namespace velmora
