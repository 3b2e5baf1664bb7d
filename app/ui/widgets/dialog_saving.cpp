#include "app/ui/widgets/dialog_saving.h"

#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"

namespace velmora {

DialogSaving::DialogSaving(Gtk::Dialog& dialog, Gtk::Box& content, Gtk::Button& save)
    : dialog_(dialog), save_(save) {
  error_.get_style_context()->add_class("danger-text");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_selectable(true);  // the agent's reason can be copied
  error_.set_no_show_all(true);
  content.pack_start(error_, Gtk::PACK_SHRINK);
  spinner_.set_no_show_all(true);
  spinner_.set_size_request(18, 18);
  dialog_.get_action_area()->pack_start(spinner_, Gtk::PACK_SHRINK);
}

DialogSaving::~DialogSaving() {
  *alive_ = false;
}

void DialogSaving::showError(const Glib::ustring& text) {
  error_.set_text(text);
  error_.set_visible(!text.empty());
}

void DialogSaving::setBusy(bool busy) {
  busy_ = busy;
  save_.set_sensitive(!busy);
  spinner_.set_visible(busy);
  spinner_.property_active() = busy;
}

Task<void> DialogSaving::store(ConfigProvider& provider, ConfigModel next,
                               std::function<void()> onStored) {
  const std::shared_ptr<bool> alive = alive_;
  setBusy(true);
  showError("");
  Task<bool> storing = provider.updateCandidate(std::move(next));
  const bool stored = co_await storing;
  if (*alive) {  // else the dialog is gone: nothing of it to touch
    setBusy(false);
    if (stored) {
      dialog_.hide();
    } else {
      const std::optional<std::string> error = provider.errorMessage();
      showError(error && !error->empty()
                    ? *error
                    : std::string(tr("provider.error.save_candidate_failed")));
    }
  }
  if (stored && onStored) onStored();
}

}  // namespace velmora
