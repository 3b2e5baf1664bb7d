#pragma once
// The review of pending changes: every difference between the running document and the
// candidate, grouped by section, so the administrator can check what an apply would
// change. Read-only, with one button that closes it. The list is computed once, when
// the dialog opens; it does not follow later changes of the session state.

#include <vector>

#include <gtkmm/dialog.h>

#include "app/core/base/async.h"
#include "app/core/document/config_diff.h"

namespace velmora {

class ConfigProvider;

class PendingChangesDialog : public Gtk::Dialog {
 public:
  static constexpr int kContentWidth = 720;

  // `parent` may be null (no window to stay above).
  PendingChangesDialog(Gtk::Window* parent, std::vector<ConfigChange> changes);

  const std::vector<ConfigChange>& changes() const { return changes_; }

  // The row of one change: a badge with its kind, then the item and field, and below
  // them the values. Returns a managed widget.
  static Gtk::Widget* changeRow(const ConfigChange& change);

 private:
  std::vector<ConfigChange> changes_;
};

// Opens the review for the session state's running document (the old side) and
// candidate (the new side), above the window of `context`, and waits until it is closed.
// A missing document gives no changes.
Task<void> showPendingChanges(Gtk::Widget& context, const ConfigProvider& provider);

}  // namespace velmora
