#pragma once
// The dialog that shows what an address object holds: its description and its values,
// groups expanded through their members (a cycle shown once as such).

#include <memory>

#include <gtkmm/dialog.h>

#include "app/core/models/config_model.h"

namespace velmora {

// A dialog showing the contents of `object` (from `objects`); "OK" and the close
// button hide it.
std::unique_ptr<Gtk::Dialog> objectContentsDialog(Gtk::Widget& owner, const ObjectModel& object,
                                                  const ImmutableList<ObjectModel>& objects);

}  // namespace velmora
