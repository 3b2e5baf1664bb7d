#pragma once
// The VPN view's dialogs: the one that names a new WireGuard peer or OpenVPN client, and
// the one that shows a client's file once (its private key is nowhere else).

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/core/base/timer_source.h"

namespace velmora {

class QrCodeView;

// A name (and, for a WireGuard peer, the address in the VPN network), Cancel and the
// green button that asks the appliance for the keys. While the appliance works the
// dialog stays open and shows its progress; a failure is shown in it and leaves the
// fields as typed.
class VpnAddDialog : public Gtk::Dialog {
 public:
  // `address`: whether the address field is shown, and its first text (empty when no
  // address is free).
  VpnAddDialog(Gtk::Widget& owner, const Glib::ustring& title, const Glib::ustring& acceptLabel,
               std::optional<std::string> address, std::function<void()> onAccept);

  // While busy the buttons are insensitive and a progress circle turns.
  void setBusy(bool busy);
  bool busy() const { return busy_; }
  // Shows `text` in red under the fields; empty hides it.
  void showError(const Glib::ustring& text);
  Glib::ustring errorText() const { return error_.get_text(); }
  // Runs the green button.
  void accept();

  Glib::RefPtr<Gtk::EntryBuffer> name = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> address = Gtk::EntryBuffer::create();

 private:
  std::function<void()> onAccept_;
  Gtk::Box progress_;
  Gtk::Spinner spinner_;
  Gtk::Label error_;
  Gtk::Button* acceptButton_ = nullptr;
  Gtk::Button* cancelButton_ = nullptr;
  bool busy_ = false;
};

// What a one-time dialog shows and does.
struct OneTimeFile {
  Glib::ustring title;       // "Client configuration for "Anna""
  Glib::ustring note;        // the amber warning
  std::string text;          // the file, private key included
  bool qrCode = false;       // a QR code of the text above it (WireGuard)
  bool scrolling = false;    // the text in a box at most 320 high (an .ovpn profile)
  Glib::ustring saveLabel;   // "Save to file" / "Save .ovpn"
  Glib::ustring copiedText;  // the notice after Copy
  std::string fileName;      // the name the file is saved under
};

// Shows a client's file once: a QR code of it (WireGuard), the text, selectable, and the
// buttons Copy, Save and "Done, I've saved it". Only Done closes it: neither Escape nor a
// click beside it loses the private key. The text is wiped from the dialog's memory when
// it is destroyed.
class OneTimeFileDialog : public Gtk::Dialog {
 public:
  // `onSave` writes the file and answers the path written, or none.
  OneTimeFileDialog(Gtk::Widget& owner, OneTimeFile file,
                    std::function<std::optional<std::string>(const std::string& fileName,
                                                             const std::string& text)>
                        onSave);
  ~OneTimeFileDialog() override;

  // The buttons (public for the tests).
  void copy();
  std::optional<std::string> save();
  void done();

  const std::string& text() const { return file_.text; }
  const std::string& fileName() const { return file_.fileName; }
  QrCodeView* qrCode() { return qr_; }
  // What the last Copy or Save reported, shown under the text too.
  Glib::ustring statusText() const { return status_.get_text(); }

 private:
  void report(const Glib::ustring& text, bool failed, Millis duration);

  Gtk::Widget& owner_;
  OneTimeFile file_;
  Gtk::Label status_;
  std::function<std::optional<std::string>(const std::string&, const std::string&)> onSave_;
  QrCodeView* qr_ = nullptr;
};

}  // namespace velmora
