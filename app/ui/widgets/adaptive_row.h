#pragma once
// Two parts side by side when the width allows (the first one expanding, the second one
// at its natural width at the end), else the second one under the first, at the end.
//
// It never asks for more width than the wider of its parts, so a bar of text and
// buttons does not hold a window wider than the buttons alone need; and it gives the
// height of the arrangement it will use at each width, so a window is not made higher
// than it has to be.

#include <gtkmm/box.h>

namespace velmora {

class AdaptiveRow : public Gtk::Box {
 public:
  AdaptiveRow(Gtk::Widget& lead, Gtk::Widget& tail, int spacing);

  // Whether the parts stand side by side at `width`.
  bool sideBySideAt(int width) const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Gtk::Widget& lead_;
  Gtk::Widget& tail_;
  int spacing_;
};

}  // namespace velmora
