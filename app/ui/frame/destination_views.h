#pragma once
// The views behind the main screen's destinations. Only the selected one exists: the
// main screen makes it here when it is selected and destroys it when another is.
// Destinations whose view is not built yet show a page that says so.

#include <memory>

#include <gtkmm/box.h>

#include "app/core/frame/main_rules.h"
#include "app/core/base/timer_source.h"

namespace velmora {

class ConfigProvider;

// The page of a destination whose view is not available yet: its name and a line that
// says so.
class UnavailableView : public Gtk::Box {
 public:
  explicit UnavailableView(DestinationView view);
  DestinationView view() const { return view_; }

 private:
  DestinationView view_;
};

// The translation key of the view's name ("nav.policies"; "devdash.rubrik" for the
// device dashboard).
const char* destinationNameKey(DestinationView view);

// A new view for `view`. `provider` and `timers` outlive it.
std::unique_ptr<Gtk::Widget> makeDestinationView(DestinationView view, ConfigProvider& provider,
                                                 TimerSource& timers);

}  // namespace velmora
