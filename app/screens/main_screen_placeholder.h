#pragma once
// Stands in for the main screen until it is built: who is logged in where, and a button
// that logs out.

#include <gtkmm/box.h>

#include "app/async.h"

namespace velmora {

class ConfigProvider;

class MainScreenPlaceholder : public Gtk::Box {
 public:
  explicit MainScreenPlaceholder(ConfigProvider& provider);

 private:
  ConfigProvider& provider_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
