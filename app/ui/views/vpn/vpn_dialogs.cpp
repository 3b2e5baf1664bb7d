#include "app/ui/views/vpn/vpn_dialogs.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>

#include "app/core/base/wipe.h"
#include "app/core/i18n/localization.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/views/vpn/qr_code.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

namespace {

Glib::ustring translated(std::string_view key) {
  return Glib::ustring(std::string(tr(key)));
}

// How long the notices of the one-time dialogs stay.
constexpr Millis kSaveNoticeDuration{6000};

}  // namespace

// --- Naming a new peer or client ----------------------------------------------------------

VpnAddDialog::VpnAddDialog(Gtk::Widget& owner, const Glib::ustring& title,
                           const Glib::ustring& acceptLabel, std::optional<std::string> address,
                           std::function<void()> onAccept)
    : Gtk::Dialog(title, true),
      onAccept_(std::move(onAccept)),
      progress_(Gtk::ORIENTATION_HORIZONTAL, 8) {
  get_style_context()->add_class("dialog-surface");
  set_default_size(dialogWidthFor(owner, 460), -1);
  name->set_text(translated("vpn.ny_klient"));
  Gtk::Box* content = get_content_area();
  content->set_spacing(10);
  content->property_margin() = 16;
  content->pack_start(*dialogField(name, translated("vpn.namn"), translated("vpn.namn_hint")),
                      Gtk::PACK_SHRINK);
  if (address) {
    this->address->set_text(*address);
    content->pack_start(*dialogField(this->address, translated("vpn.tilldelad_ip_label"),
                                     Glib::ustring("10.66.66.2/32")),
                        Gtk::PACK_SHRINK);
  }
  progress_.pack_start(spinner_, Gtk::PACK_SHRINK);
  progress_.set_no_show_all(true);
  spinner_.show();
  content->pack_start(progress_, Gtk::PACK_SHRINK);
  error_.get_style_context()->add_class("danger-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_no_show_all(true);
  content->pack_start(error_, Gtk::PACK_SHRINK);

  cancelButton_ = add_button(translated("vpn.avbryt"), Gtk::RESPONSE_CANCEL);
  acceptButton_ = add_button(acceptLabel, Gtk::RESPONSE_OK);
  acceptButton_->get_style_context()->add_class("vpn-green");
  signal_response().connect([this](int response) {
    if (response == Gtk::RESPONSE_OK) {
      accept();
    } else if (!busy_) {
      hide();
    }
  });
  // Closing while the appliance works would leave its answer nowhere to go.
  signal_delete_event().connect([this](GdkEventAny*) { return busy_; }, false);
  set_default_response(Gtk::RESPONSE_OK);
  content->show_all();
  presentDialog(*this, owner);
}

void VpnAddDialog::setBusy(bool busy) {
  busy_ = busy;
  acceptButton_->set_sensitive(!busy);
  cancelButton_->set_sensitive(!busy);
  progress_.set_visible(busy);
  if (busy) {
    spinner_.start();
  } else {
    spinner_.stop();
  }
}

void VpnAddDialog::showError(const Glib::ustring& message) {
  error_.set_text(message);
  error_.set_visible(!message.empty());
}

void VpnAddDialog::accept() {
  if (busy_) return;
  showError({});
  onAccept_();  // starts the work; the dialog stays until it ends
}

// --- Showing a client's file once ---------------------------------------------------------

OneTimeFileDialog::OneTimeFileDialog(
    Gtk::Widget& owner, OneTimeFile file,
    std::function<std::optional<std::string>(const std::string&, const std::string&)> onSave)
    : Gtk::Dialog(file.title, true),
      owner_(owner),
      file_(std::move(file)),
      onSave_(std::move(onSave)) {
  get_style_context()->add_class("dialog-surface");
  set_default_size(dialogWidthFor(owner, 520), -1);
  set_deletable(false);
  // Only "Done" closes it: Escape and the window manager's close are refused.
  signal_delete_event().connect([](GdkEventAny*) { return true; }, false);

  Gtk::Box* content = get_content_area();
  content->set_spacing(12);
  content->property_margin() = 16;
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* warning = iconLabel(Icon::warningAmber, 28);
  warning->get_style_context()->add_class("caution-text");
  warning->set_valign(Gtk::ALIGN_START);
  heading->pack_start(*warning, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(file_.title);
  title->get_style_context()->add_class("vpn-dialog-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  heading->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  content->pack_start(*heading, Gtk::PACK_SHRINK);

  auto* note = Gtk::make_managed<Gtk::Label>(file_.note);
  note->get_style_context()->add_class("caution-text");
  note->set_xalign(0);
  note->set_line_wrap(true);
  note->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  note->set_max_width_chars(50);
  content->pack_start(*note, Gtk::PACK_SHRINK);

  if (file_.qrCode) {
    qr_ = Gtk::make_managed<QrCodeView>(file_.text);
    setAccessibleText(*qr_, "QR", file_.title);
    content->pack_start(*qr_, Gtk::PACK_SHRINK);
  }

  auto* body = Gtk::make_managed<Gtk::Label>(file_.text);
  body->set_selectable(true);
  body->set_xalign(0);
  body->set_yalign(0);
  body->set_line_wrap(true);
  body->set_line_wrap_mode(Pango::WRAP_CHAR);
  body->get_style_context()->add_class("vpn-mono");
  body->get_style_context()->add_class("vpn-file-text");
  body->get_accessible()->set_name(file_.title);
  if (file_.scrolling) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_max_content_height(320);
    scroller->set_propagate_natural_height(true);
    scroller->add(*body);
    content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  } else {
    content->pack_start(*body, Gtk::PACK_SHRINK);
  }
  status_.set_xalign(0);
  status_.set_line_wrap(true);
  status_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  status_.set_no_show_all(true);
  content->pack_start(status_, Gtk::PACK_SHRINK);

  // The buttons are handled here, not by their response: none of them but Done closes.
  auto* copyButton = Gtk::make_managed<Gtk::Button>(translated("vpn.kopiera"));
  copyButton->signal_clicked().connect([this] { copy(); });
  auto* saveButton = Gtk::make_managed<Gtk::Button>(file_.saveLabel);
  saveButton->signal_clicked().connect([this] { save(); });
  auto* doneButton = Gtk::make_managed<Gtk::Button>(translated("vpn.klart_jag_har_sparat_den"));
  doneButton->get_style_context()->add_class("accent");
  doneButton->signal_clicked().connect([this] { done(); });
  Gtk::ButtonBox* actions = get_action_area();
  actions->pack_start(*copyButton, Gtk::PACK_SHRINK);
  actions->pack_start(*saveButton, Gtk::PACK_SHRINK);
  actions->pack_start(*doneButton, Gtk::PACK_SHRINK);
  actions->show_all();
  content->show_all();
  presentDialog(*this, owner);
  doneButton->grab_focus();
}

OneTimeFileDialog::~OneTimeFileDialog() {
  // The private key goes with the dialog.
  wipe(file_.text);
}

void OneTimeFileDialog::copy() {
  Gtk::Clipboard::get()->set_text(file_.text);
  report(file_.copiedText, false, kNoticeDuration);
}

std::optional<std::string> OneTimeFileDialog::save() {
  std::optional<std::string> path = onSave_(file_.fileName, file_.text);
  if (path) {
    report(trp("vpn.sparad_till", {{"path", *path}}), false, kSaveNoticeDuration);
  } else {
    report(translated("vpn.spara_misslyckades"), true, kSaveNoticeDuration);
  }
  return path;
}

void OneTimeFileDialog::done() {
  hide();
}

void OneTimeFileDialog::report(const Glib::ustring& message, bool failed, Millis duration) {
  status_.set_text(message);
  status_.get_style_context()->remove_class(failed ? "info-text" : "danger-text");
  status_.get_style_context()->add_class(failed ? "danger-text" : "info-text");
  status_.show();
  showNotice(owner_, message, failed ? NoticeColor::error : NoticeColor::info, duration);
}

}  // namespace velmora
