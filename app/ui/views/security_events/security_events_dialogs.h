#pragma once
// The security events view's dialogs: an alert's details, and what IDS is and what its
// alerts mean. Both are shown at once (presentDialog) and owned by the view.

#include <functional>
#include <memory>

#include <gtkmm/dialog.h>

#include "app/core/models/monitoring_models.h"

namespace velmora {

// The engine's web site, which the links open.
inline constexpr const char* kIdsEngineSite = "https://suricata.io";

// Opens the engine's web site in the desktop's browser; a notice from `owner` when that
// could not be started.
void openIdsEngineSite(Gtk::Widget& owner);

// An alert's fields, a note on what kind of alert it is, and the links. `onSilence` is
// offered (as "Silence signature") only when given; the dialog hides itself before
// running it.
std::unique_ptr<Gtk::Dialog> alertDetailsDialog(Gtk::Widget& owner, const SecurityEventModel& alert,
                                                std::function<void()> onSilence);

// What IDS is, the engine, the severities and the decoder alerts.
std::unique_ptr<Gtk::Dialog> idsInfoDialog(Gtk::Widget& owner);

}  // namespace velmora
