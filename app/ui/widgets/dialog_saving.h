#pragma once
// The one way an editor dialog saves. What can be checked without the agent is checked
// first and said beside its field (OutlinedField::setError) or on the dialog's error line;
// then the candidate is stored while the dialog stays open, its save button off and a
// spinner turning; a refusal shows the agent's text on the error line and keeps every
// field as typed; only a candidate the agent accepted closes the dialog.

#include <functional>
#include <memory>
#include <string>

#include <glibmm/ustring.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "app/core/base/async.h"
#include "app/core/models/config_model.h"

namespace velmora {

class ConfigProvider;

class DialogSaving {
 public:
  // The error line goes at the end of `content`; the spinner beside the dialog's buttons.
  // `save` is the button that saves. All belong to `dialog`, which owns this.
  DialogSaving(Gtk::Dialog& dialog, Gtk::Box& content, Gtk::Button& save);
  ~DialogSaving();
  DialogSaving(const DialogSaving&) = delete;
  DialogSaving& operator=(const DialogSaving&) = delete;

  // The dialog's error line: shown with `text`, hidden with "".
  void showError(const Glib::ustring& text);
  Glib::ustring errorText() const { return error_.get_text(); }
  bool busy() const { return busy_; }

  // Stores `next` as the candidate while the dialog stays open. When the agent accepted
  // it the dialog is hidden and `onStored` runs; on a refusal the agent's text (else the
  // fallback) is on the error line. Spawn it in the view's scope: the store finishes even
  // when the dialog is gone meanwhile, and then touches nothing of it.
  Task<void> store(ConfigProvider& provider, ConfigModel next,
                   std::function<void()> onStored = {});

 private:
  void setBusy(bool busy);

  Gtk::Dialog& dialog_;
  Gtk::Button& save_;
  Gtk::Label error_;
  Gtk::Spinner spinner_;
  bool busy_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora
