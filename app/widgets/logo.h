#pragma once
// The application logo ("assets/logo.png", bundled as a resource) and its drawing into a
// square with rounded corners, shared by the login page and the navigation rail.

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

namespace velmora {

// The logo image, read once per process; none when it cannot be loaded.
Glib::RefPtr<Gdk::Pixbuf> logoImage();

// Adds the outline of a square with rounded corners to the current path.
void roundedSquarePath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double side,
                       double radius);

// Draws `image` filling the square at (x, y) of `side` units, corners rounded with
// `radius`, at `scaleFactor` device pixels per unit. `scaled` keeps the copy scaled for
// the last size, so a redraw at the same size scales nothing.
void paintRoundedImage(const Cairo::RefPtr<Cairo::Context>& cr,
                       const Glib::RefPtr<Gdk::Pixbuf>& image, Glib::RefPtr<Gdk::Pixbuf>& scaled,
                       double x, double y, double side, double radius, int scaleFactor);

}  // namespace velmora
