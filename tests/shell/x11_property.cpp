#include "tests/shell/x11_property.h"

#include <gdk/gdkx.h>

namespace velmora::testing {

std::optional<std::string> x11Utf8Property(GdkWindow* window, const char* name) {
  GdkDisplay* display = gdk_window_get_display(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window),
                         gdk_x11_get_xatom_by_name_for_display(display, name), 0, 64, False,
                         AnyPropertyType, &type, &format, &count, &remaining, &data);
  std::optional<std::string> value;
  if (status == Success && data != nullptr) {
    if (type == gdk_x11_get_xatom_by_name_for_display(display, "UTF8_STRING") && format == 8) {
      value = std::string(reinterpret_cast<char*>(data), count);
    }
    XFree(data);
  }
  return value;
}

}  // namespace velmora::testing
