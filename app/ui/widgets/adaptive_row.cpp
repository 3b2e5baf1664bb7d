#include "app/ui/widgets/adaptive_row.h"

#include <algorithm>

namespace velmora {

AdaptiveRow::AdaptiveRow(Gtk::Widget& lead, Gtk::Widget& tail, int spacing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, spacing), lead_(lead), tail_(tail), spacing_(spacing) {
  tail_.set_halign(Gtk::ALIGN_END);
  pack_start(lead_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(tail_, Gtk::PACK_SHRINK);
}

bool AdaptiveRow::sideBySideAt(int width) const {
  int leadMin = 0;
  int leadNat = 0;
  int tailMin = 0;
  int tailNat = 0;
  lead_.get_preferred_width(leadMin, leadNat);
  tail_.get_preferred_width(tailMin, tailNat);
  return leadMin + spacing_ + tailNat <= width;
}

Gtk::SizeRequestMode AdaptiveRow::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void AdaptiveRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int leadMin = 0;
  int leadNat = 0;
  int tailMin = 0;
  int tailNat = 0;
  lead_.get_preferred_width(leadMin, leadNat);
  tail_.get_preferred_width(tailMin, tailNat);
  minimum = std::max(leadMin, tailNat);
  natural = leadNat + spacing_ + tailNat;
}

void AdaptiveRow::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
  int tailMinW = 0;
  int tailNatW = 0;
  tail_.get_preferred_width(tailMinW, tailNatW);
  int leadMin = 0;
  int leadNat = 0;
  int tailMin = 0;
  int tailNat = 0;
  if (sideBySideAt(width)) {
    lead_.get_preferred_height_for_width(std::max(0, width - spacing_ - tailNatW), leadMin,
                                         leadNat);
    tail_.get_preferred_height_for_width(tailNatW, tailMin, tailNat);
    minimum = std::max(leadMin, tailMin);
    natural = std::max(leadNat, tailNat);
  } else {
    lead_.get_preferred_height_for_width(width, leadMin, leadNat);
    tail_.get_preferred_height_for_width(std::min(width, tailNatW), tailMin, tailNat);
    minimum = leadMin + spacing_ + tailMin;
    natural = leadNat + spacing_ + tailNat;
  }
}

void AdaptiveRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0;
  int unused = 0;
  get_preferred_width(width, unused);
  get_preferred_height_for_width(width, minimum, natural);
}

void AdaptiveRow::on_size_allocate(Gtk::Allocation& allocation) {
  const Gtk::Orientation wanted = sideBySideAt(allocation.get_width()) ? Gtk::ORIENTATION_HORIZONTAL
                                                                       : Gtk::ORIENTATION_VERTICAL;
  // The arrangement depends only on the width given, which does not depend on it.
  if (get_orientation() != wanted) set_orientation(wanted);
  Gtk::Box::on_size_allocate(allocation);
}

}  // namespace velmora
