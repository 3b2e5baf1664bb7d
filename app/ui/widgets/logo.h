#pragma once
// The application logo ("assets/logo.png", bundled as a resource) and its drawing into a
// square with rounded corners, shared by the login page and the navigation rail.

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

namespace velmora {

// Whether the logo image can be read (it is bundled, so false only in a broken build).
bool logoAvailable();

// The logo at the sizes it is drawn: each new size is read from the resource and scaled
// (the full-size image is not kept in memory), the last two sizes are kept for redraws,
// so a badge that pulses between two sizes reads nothing after its first pulse.
class LogoImage {
 public:
  // The logo `pixels` square; none when it cannot be read.
  Glib::RefPtr<Gdk::Pixbuf> at(int pixels);

 private:
  Glib::RefPtr<Gdk::Pixbuf> recent_[2];
};

// Adds the outline of a square with rounded corners to the current path.
void roundedSquarePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double side,
                       double radius);

// Draws the logo filling the square at (x, y) of `side` units, corners rounded with
// `radius`, at `scaleFactor` device pixels per unit.
void paintRoundedLogo(const Cairo::RefPtr<Cairo::Context>& cr, LogoImage& logo, double x,
                      double y, double side, double radius, int scaleFactor);

}  // namespace velmora
