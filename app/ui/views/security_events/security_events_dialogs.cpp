#include "app/ui/views/security_events/security_events_dialogs.h"

#include <glibmm/markup.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/linkbutton.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/base/platform.h"
#include "app/core/i18n/localization.h"
#include "app/core/views/security_events/security_events_rules.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

Gtk::Label* paragraph(const Glib::ustring& content) {
  auto* label = Gtk::make_managed<Gtk::Label>(content);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(60);
  return label;
}

// The colour class of a severity: 1 red, 2 orange, else the warning colour.
const char* severityClass(std::int64_t severity) {
  if (severity == 1) return "danger-text";
  if (severity == 2) return "caution-text";
  return "warn-text";
}

Gtk::Box* titleRow(Icon icon, const char* iconClass, const Glib::ustring& title,
                   Gtk::Dialog& dialog) {
  Gtk::Box* row = dialogTitleRow(title, [&dialog] { dialog.response(Gtk::RESPONSE_CLOSE); });
  Gtk::Label* glyph = iconLabel(icon, 24);
  glyph->get_style_context()->add_class(iconClass);
  row->pack_start(*glyph, Gtk::PACK_SHRINK);
  row->reorder_child(*glyph, 0);
  row->set_spacing(8);
  return row;
}

Gtk::Widget* siteLink(Gtk::Widget& owner, const Glib::ustring& label) {
  auto* link = Gtk::make_managed<Gtk::LinkButton>(kIdsEngineSite, label);
  link->set_halign(Gtk::ALIGN_START);
  link->signal_activate_link().connect(
      [&owner] {
        openIdsEngineSite(owner);
        return true;  // opened here, not by the toolkit
      },
      false);
  return link;
}

}  // namespace

void openIdsEngineSite(Gtk::Widget& owner) {
  PlatformFacilities* platform = platformFacilities();
  if (platform && platform->openUrl(kIdsEngineSite)) return;
  showNotice(owner, text("sec.kunde_inte_oppna_lanken_adress_https"), NoticeColor::error);
}

std::unique_ptr<Gtk::Dialog> alertDetailsDialog(Gtk::Widget& owner, const SecurityEventModel& alert,
                                                std::function<void()> onSilence) {
  auto dialog = std::make_unique<Gtk::Dialog>(text("sec.larmdetaljer"), true);
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(dialogWidthFor(owner, 560), -1);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  body->property_margin() = 16;
  body->pack_start(
      *titleRow(Icon::gppMaybe, severityClass(alert.severity), text("sec.larmdetaljer"), *dialog),
      Gtk::PACK_SHRINK);

  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(12);
  grid->set_row_spacing(8);
  int row = 0;
  auto add = [&](const Glib::ustring& label, const std::string& value, const char* cls = nullptr) {
    auto* name = Gtk::make_managed<Gtk::Label>(label);
    name->set_xalign(0);
    name->set_yalign(0);
    name->set_size_request(120, -1);
    name->get_style_context()->add_class("muted");
    auto* shown = paragraph(value.empty() ? "—" : value);
    shown->set_selectable(true);
    shown->set_can_focus(false);  // selectable by pointer; the focus goes to the buttons
    shown->set_hexpand(true);
    shown->set_max_width_chars(40);
    if (cls) shown->get_style_context()->add_class(cls);
    shown->get_accessible()->set_name(label + ": " + (value.empty() ? "—" : value));
    grid->attach(*name, 0, row);
    grid->attach(*shown, 1, row);
    ++row;
  };
  add(text("sec.signatur"), alert.signature);
  add(text("sec.allvarlighet"),
      std::to_string(alert.severity) + "  (" + std::string(tr(severityWordKey(alert.severity))) +
          ")",
      severityClass(alert.severity));
  add(text("sec.kategori"), alert.category);
  if (alert.sid > 0) add("SID", std::to_string(alert.sid));
  add(text("sec.tidpunkt"), alert.timestamp);
  add(text("sec.protokoll"), alert.protocol);
  add(text("sec.kalla"), endpointDetail(alert.srcIp, alert.srcPort));
  add(text("sec.mal"), endpointDetail(alert.dstIp, alert.dstPort));
  body->pack_start(*grid, Gtk::PACK_SHRINK);

  auto* note = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  note->get_style_context()->add_class("sec-note");
  Gtk::Label* info = iconLabel(Icon::infoOutline, 20);
  info->set_valign(Gtk::ALIGN_START);
  info->get_style_context()->add_class("accent-text");
  note->pack_start(*info, Gtk::PACK_SHRINK);
  note->pack_start(
      *paragraph(text(decoderAlert(alert) ? "sec.decoder_alert_note" : "sec.signature_alert_note")),
      Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*note, Gtk::PACK_SHRINK);

  // The actions side by side, or one above the other in a narrow dialog.
  const bool narrow = dialogWidthFor(owner, 560) < 460;
  auto* actions = Gtk::make_managed<Gtk::Box>(
      narrow ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 8);
  actions->set_halign(Gtk::ALIGN_END);
  if (onSilence) {
    auto* silence = Gtk::make_managed<Gtk::Button>(text("sec.tysta_signaturen"));
    silence->set_relief(Gtk::RELIEF_NONE);
    silence->set_halign(Gtk::ALIGN_END);
    silence->get_style_context()->add_class("sec-silence");
    silence->signal_clicked().connect([raw = dialog.get(), onSilence] {
      raw->hide();
      onSilence();
    });
    actions->pack_start(*silence, Gtk::PACK_SHRINK);
  }
  Gtk::Widget* link = siteLink(owner, text("sec.sok_signaturen_pa_idsweb"));
  link->set_halign(Gtk::ALIGN_END);
  actions->pack_start(*link, Gtk::PACK_SHRINK);
  body->pack_start(*actions, Gtk::PACK_SHRINK);

  dialog->get_content_area()->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
  dialog->signal_response().connect([raw = dialog.get()](int) { raw->hide(); });
  dialog->show_all();
  presentDialog(*dialog, owner);
  return dialog;
}

std::unique_ptr<Gtk::Dialog> idsInfoDialog(Gtk::Widget& owner) {
  auto dialog = std::make_unique<Gtk::Dialog>(text("sec.vad_ar_ids_och_vad_betyder"), true);
  dialog->get_style_context()->add_class("dialog-surface");
  dialog->set_default_size(dialogWidthFor(owner, 560), 620);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  body->property_margin() = 16;
  scroll->add(*body);
  body->pack_start(
      *titleRow(Icon::shield, "accent-text", text("sec.vad_ar_ids_och_vad_betyder"), *dialog),
      Gtk::PACK_SHRINK);
  for (int i = 1; i <= 4; ++i) {
    auto* head = paragraph(text("sec.help_head_" + std::to_string(i)));
    head->get_style_context()->add_class("accent-text");
    head->set_markup("<b>" + Glib::Markup::escape_text(head->get_text()) + "</b>");
    head->set_margin_top(8);
    body->pack_start(*head, Gtk::PACK_SHRINK);
    body->pack_start(*paragraph(text("sec.help_para_" + std::to_string(i))), Gtk::PACK_SHRINK);
  }
  body->pack_start(*siteLink(owner, text("sec.las_mer_pa_idsweb")), Gtk::PACK_SHRINK);
  dialog->get_content_area()->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  dialog->signal_response().connect([raw = dialog.get()](int) { raw->hide(); });
  dialog->show_all();
  presentDialog(*dialog, owner);
  return dialog;
}

}  // namespace velmora
