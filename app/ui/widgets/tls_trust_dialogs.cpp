#include "app/ui/widgets/tls_trust_dialogs.h"

#include <memory>
#include <utility>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

#include "app/core/i18n/localization.h"
#include "app/core/services/api_service.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/view_helpers.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

constexpr int kMaxDialogWidth = 520;

std::string dialogStyle(const Palette& p) {
  return ".tls-dialog { background-color: " + p.surface.css() + "; border: 1px solid " +
         p.border.css() +
         "; }\n"
         ".tls-dialog .dialog-action-area { margin: 0 12px 12px 12px; }\n";
}

enum class Font { text, mono };

Gtk::Label* textLabel(const Glib::ustring& text, int points, const char* styleClass = nullptr,
                      Font font = Font::text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(font == Font::mono ? Pango::WRAP_CHAR : Pango::WRAP_WORD_CHAR);
  label->set_max_width_chars(48);
  Pango::AttrList attributes;
  auto size = Pango::Attribute::create_attr_size(points * PANGO_SCALE);
  attributes.insert(size);
  if (font == Font::mono) {
    auto family = Pango::Attribute::create_attr_family("monospace");
    attributes.insert(family);
    // A fingerprint broken over two lines must not gain a hyphen that is not in it.
    pango_attr_list_insert(attributes.gobj(), pango_attr_insert_hyphens_new(FALSE));
    label->set_selectable(true);
  }
  label->set_attributes(attributes);
  if (styleClass != nullptr) label->get_style_context()->add_class(styleClass);
  return label;
}

// The title: an optional icon and the text, 15 pt; in error red when `danger`.
Gtk::Box* titleRow(const Glib::ustring& text, std::optional<Icon> icon, bool danger) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  if (icon) {
    Gtk::Label* glyph = iconLabel(*icon, 22);
    if (danger) glyph->get_style_context()->add_class("danger-text");
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
  }
  Gtk::Label* title = textLabel(text, 15, danger ? "danger-text" : nullptr);
  Pango::AttrList attributes = title->get_attributes();
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_BOLD);
  attributes.insert(weight);
  title->set_attributes(attributes);
  row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
  row->set_margin_bottom(6);
  return row;
}

// A modal dialog on the surface colour, centred over the caller's window and as wide as
// that window less 32, within the dialog's bounds.
std::unique_ptr<Gtk::Dialog> makeDialog(Gtk::Widget& caller, const Glib::ustring& title) {
  installViewStyle(dialogStyle);
  auto dialog = std::make_unique<Gtk::Dialog>();
  dialog->set_title(title);
  dialog->set_modal(true);
  dialog->set_decorated(false);
  dialog->set_resizable(false);
  dialog->get_style_context()->add_class("tls-dialog");
  if (Gtk::Window* window = windowOf(caller)) {
    dialog->set_transient_for(*window);
    dialog->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  }
  dialog->set_default_size(dialogWidthFor(caller, kMaxDialogWidth), -1);
  Gtk::Box* content = dialog->get_content_area();
  content->set_spacing(8);
  content->set_margin_top(20);
  content->set_margin_start(24);
  content->set_margin_end(24);
  content->set_margin_bottom(12);
  return dialog;
}

// Shows the dialog and waits for its answer. The answer is delivered from the main loop
// rather than from inside the dialog's own signal, because the awaiting coroutine goes
// on to close the dialog.
CallbackAwaiter<int> awaitResponse(Gtk::Dialog& dialog, Gtk::Widget* initialFocus) {
  return awaitCallback<int>([&dialog, initialFocus](Resolver<int> resolve) {
    auto response = std::make_shared<sigc::connection>();
    auto delivery = std::make_shared<sigc::connection>();
    *response = dialog.signal_response().connect([resolve, response, delivery](int id) {
      response->disconnect();
      *delivery = Glib::signal_idle().connect([resolve, id] {
        resolve(id);
        return false;
      });
    });
    resolve.onCancel([response, delivery] {
      response->disconnect();
      delivery->disconnect();
    });
    // The texts wrap at the dialog's width, so the dialog is exactly as high as they are.
    int width = 0, height = 0;
    dialog.get_default_size(width, height);
    Gtk::Box* content = dialog.get_content_area();
    for (Gtk::Widget* child : content->get_children()) {
      if (auto* text = dynamic_cast<Gtk::Label*>(child)) {
        text->set_size_request(width - content->get_margin_start() - content->get_margin_end(), -1);
      }
    }
    content->show_all();
    dialog.show();
    // Not the selectable fingerprint: it would take the focus with its text selected.
    if (initialFocus != nullptr) initialFocus->grab_focus();
  });
}

Gtk::Button* addAnswer(Gtk::Dialog& dialog, const Glib::ustring& text, int response,
                       const char* styleClass = nullptr) {
  Gtk::Button* button = dialog.add_button(text, response);
  if (styleClass != nullptr) button->get_style_context()->add_class(styleClass);
  return button;
}

}  // namespace

Task<bool> showTrustNewCertificateDialog(Gtk::Widget& caller, std::string fingerprint) {
  std::unique_ptr<Gtk::Dialog> dialog = makeDialog(caller, tr("tls.nytt_certifikat").data());
  Gtk::Box* content = dialog->get_content_area();
  content->pack_start(*titleRow(tr("tls.nytt_certifikat").data(), std::nullopt, false),
                      Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(tr("tls.brandvaggens_certifikat").data(), 12), Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(fingerprint, 11, "accent-text", Font::mono), Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(tr("tls.lita_pa_detta_certifikat").data(), 12, "muted"),
                      Gtk::PACK_SHRINK);
  Gtk::Button* cancel = addAnswer(*dialog, tr("tls.avbryt").data(), Gtk::RESPONSE_CANCEL);
  addAnswer(*dialog, tr("tls.lita_pa_anslut").data(), Gtk::RESPONSE_ACCEPT, "accent");
  auto answer = awaitResponse(*dialog, cancel);
  const int response = co_await answer;
  co_return response == Gtk::RESPONSE_ACCEPT;
}

Task<bool> showCertificateMismatchDialog(Gtk::Widget& caller, std::string expected,
                                         std::string actual) {
  std::unique_ptr<Gtk::Dialog> dialog =
      makeDialog(caller, tr("tls.certifikatet_har_andrats").data());
  Gtk::Box* content = dialog->get_content_area();
  content->pack_start(
      *titleRow(tr("tls.certifikatet_har_andrats").data(), Icon::warningAmber, true),
      Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(tr("tls.detta_kan_betyda_ett_man_in").data(), 12),
                      Gtk::PACK_SHRINK);
  Gtk::Label* expectedHeading = textLabel(tr("tls.forvantat").data(), 11, "muted");
  expectedHeading->set_margin_top(6);
  content->pack_start(*expectedHeading, Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(expected, 11, "muted", Font::mono), Gtk::PACK_SHRINK);
  Gtk::Label* actualHeading = textLabel(tr("tls.faktiskt").data(), 11, "muted");
  actualHeading->set_margin_top(6);
  content->pack_start(*actualHeading, Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(actual, 11, "danger-text", Font::mono), Gtk::PACK_SHRINK);
  Gtk::Button* cancel = addAnswer(*dialog, tr("tls.avbryt").data(), Gtk::RESPONSE_CANCEL);
  addAnswer(*dialog, tr("tls.anslut_anda").data(), Gtk::RESPONSE_ACCEPT, "danger");
  auto answer = awaitResponse(*dialog, cancel);
  const int response = co_await answer;
  co_return response == Gtk::RESPONSE_ACCEPT;
}

Task<void> showTlsProbeFailedDialog(Gtk::Widget& caller, std::string error) {
  std::unique_ptr<Gtk::Dialog> dialog =
      makeDialog(caller, tr("tls.kunde_inte_kontrollera_certifikatet").data());
  Gtk::Box* content = dialog->get_content_area();
  content->pack_start(
      *titleRow(tr("tls.kunde_inte_kontrollera_certifikatet").data(), Icon::errorOutline, true),
      Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(tr("tls.probe_failed_body").data(), 12), Gtk::PACK_SHRINK);
  content->pack_start(*textLabel(error, 11, "warn-text", Font::mono), Gtk::PACK_SHRINK);
  Gtk::Button* ok = addAnswer(*dialog, tr("tls.ok").data(), Gtk::RESPONSE_OK, "accent");
  auto answer = awaitResponse(*dialog, ok);
  co_await answer;
}

Task<bool> runTlsTrustCheck(Gtk::Widget& caller, ApiService& api) {
  auto check = api.checkServerCertificate();
  const TlsCheckResult result = co_await check;
  if (windowOf(caller) == nullptr) co_return false;  // the caller is no longer shown
  switch (result.status) {
    case TlsTrustStatus::skipped:
    case TlsTrustStatus::trustedMatch:
      co_return true;
    case TlsTrustStatus::probeFailed: {
      auto dialog =
          showTlsProbeFailedDialog(caller, result.error.value_or(std::string(tr("tls.okant_fel"))));
      co_await dialog;
      co_return false;
    }
    case TlsTrustStatus::newUnknown: {
      if (!result.fingerprint) co_return false;
      auto dialog = showTrustNewCertificateDialog(caller, *result.fingerprint);
      const bool trusted = co_await dialog;
      if (trusted) api.trustFingerprint(*result.fingerprint);
      co_return trusted;
    }
    case TlsTrustStatus::mismatch: {
      if (!result.fingerprint || !result.expected) co_return false;
      auto dialog = showCertificateMismatchDialog(caller, *result.expected, *result.fingerprint);
      const bool trusted = co_await dialog;
      if (trusted) api.trustFingerprint(*result.fingerprint);
      co_return trusted;
    }
  }
  co_return false;
}

}  // namespace velmora
