#include "app/ui/views/interfaces/interfaces_zones.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/core/views/interfaces/zone_rules.h"

namespace velmora {

namespace {

constexpr int kZoneDialogMaxWidth = 480;
constexpr int kZoneListMaxHeight = 360;

}  // namespace

// --- Rename ----------------------------------------------------------------------------------

RenameZoneDialog::RenameZoneDialog(Gtk::Widget& owner, const std::string& zone,
                                   std::function<void(const std::string&)> onSave)
    : EditorDialog(owner, trp("iface.dop_om_zon_title", {{"zone", zone}}), kZoneDialogMaxWidth),
      onSave_(std::move(onSave)) {
  newName->set_text(zone);
  body().pack_start(
      *dialogField(newName, text("iface.nytt_zonnamn"), Glib::ustring("t.ex. DMZ, KAMEROR")),
      Gtk::PACK_SHRINK);
  addButtons(text("iface.avbryt"), text("iface.spara"));
  runOnOkElseHide(*this, [this] { save(); });
  show_all();
}

void RenameZoneDialog::save() {
  const std::string typed = newName->get_text();
  hide();
  onSave_(typed);  // may destroy this dialog: nothing after it
}

// --- The zone list ------------------------------------------------------------------------------

ManageZonesDialog::ManageZonesDialog(Gtk::Widget& owner, ConfigProvider& provider)
    : EditorDialog(owner, text("iface.hantera_zoner"), kZoneDialogMaxWidth),
      owner_(owner),
      provider_(provider) {
  auto* warning = Gtk::make_managed<Gtk::Label>(text("iface.wan_kan_inte_andras"));
  warning->set_line_wrap(true);
  warning->set_max_width_chars(50);
  warning->set_xalign(0);
  warning->get_style_context()->add_class("caution-text");
  body().pack_start(*warning, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(kZoneListMaxHeight);
  scroller->get_style_context()->add_class("card");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.get_accessible()->set_name(text("iface.hantera_zoner"));
  list_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  scroller->add(list_);
  body().pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  signal_response().connect([this](int) { hide(); });
  refresh();  // before the dialog is shown, so it opens as high as its list
  show_all();
}

ManageZonesDialog::~ManageZonesDialog() = default;

void ManageZonesDialog::refresh() {
  removeChildren(list_);
  const auto& document = provider_.workingConfig();
  if (!document) return;
  for (const std::string& zone : allZoneNames(*document)) {
    list_.append(*buildRow(*document, zone));
  }
  list_.show_all();
}

Gtk::Widget* ManageZonesDialog::buildRow(const ConfigModel& document, const std::string& zone) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->property_margin() = 8;
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* name = Gtk::make_managed<Gtk::Label>();
  name->set_markup("<b>" + Glib::Markup::escape_text(zone) + "</b>");
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  const std::size_t count = zoneUsageCount(document, zone);
  auto* usage = Gtk::make_managed<Gtk::Label>(std::to_string(count) + " gränssnitt använder zonen");
  usage->set_xalign(0);
  usage->get_style_context()->add_class("muted");
  texts->pack_start(*name, Gtk::PACK_SHRINK);
  texts->pack_start(*usage, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  const bool reserved = isReservedZone(zone);
  Gtk::Button* rename = iconButton(
      Icon::edit, reserved ? text("iface.wan_kan_inte_dopas_om") : text("iface.dop_om_zon"));
  rename->get_accessible()->set_name(itemActionName(text("iface.dop_om_zon"), zone));
  rename->set_sensitive(!reserved);
  rename->signal_clicked().connect([this, zone] { promptRenameZone(zone); });
  Glib::ustring deleteTip = text("iface.ta_bort_zon");
  if (reserved) {
    deleteTip = text("iface.wan_kan_inte_tas_bort");
  } else if (count > 0) {
    deleteTip = trp("iface.zon_anvands_av", {{"n", std::to_string(count)}});
  }
  Gtk::Button* remove = iconButton(Icon::trash, deleteTip);
  remove->get_accessible()->set_name(itemActionName(text("iface.ta_bort_zon"), zone));
  remove->get_accessible()->set_description(deleteTip);
  const bool deletable = canDeleteZone(document, zone);
  remove->set_sensitive(deletable);
  if (deletable) remove->get_style_context()->add_class("danger-text");
  remove->signal_clicked().connect([this, zone] { deleteZone(zone); });
  row->pack_start(*rename, Gtk::PACK_SHRINK);
  row->pack_start(*remove, Gtk::PACK_SHRINK);
  return row;
}

void ManageZonesDialog::promptRenameZone(const std::string& zone) {
  if (isReservedZone(zone)) return;
  renameDialog_ = std::make_unique<RenameZoneDialog>(
      *this, zone, [this, zone](const std::string& typed) { renameTo(zone, typed); });
  presentDialog(*renameDialog_, *this);
}

void ManageZonesDialog::renameTo(const std::string& zone, const std::string& typed) {
  if (isReservedZone(zone)) return;
  switch (checkZoneRename(zone, typed)) {
    case ZoneRenameCheck::unchanged:
      return;
    case ZoneRenameCheck::reserved:
      showNotice(owner_, text("iface.namnet_wan_ar_reserverat"), NoticeColor::error);
      return;
    case ZoneRenameCheck::invalid:
      showNotice(owner_, text("iface.zonnamnet_ogiltigt"), NoticeColor::error);
      return;
    case ZoneRenameCheck::rename:
      break;
  }
  const auto& document = provider_.workingConfig();
  if (!document) return;
  store(renameZone(*document, zone, zoneKey(typed), std::string(tr("iface.egen_zon"))));
}

void ManageZonesDialog::deleteZone(const std::string& zone) {
  const auto& document = provider_.workingConfig();
  if (!document || !canDeleteZone(*document, zone)) return;
  deleteDialog_ = confirmationDialog(*this, "Ta bort zon \"" + zone + "\"?",
                                     text("iface.zonen_tas_bort_ur_listan_och"),
                                     text("iface.avbryt"), text("iface.ta_bort"), true);
  presentDialog(*deleteDialog_, *this);
  deleteDialog_->signal_response().connect([this, zone](int response) {
    deleteDialog_->hide();
    if (response != Gtk::RESPONSE_OK) return;
    const auto& current = provider_.workingConfig();
    // An interface may have moved into the zone while the question was open.
    if (!current || !canDeleteZone(*current, zone)) return;
    store(velmora::deleteZone(*current, zone));
  });
}

void ManageZonesDialog::store(ConfigModel next) {
  // The provider finishes the store even if this dialog closes meanwhile; its change
  // notification redraws the list.
  scope_.spawn(storeCandidate(owner_, provider_, std::move(next)));
}

}  // namespace velmora
