#pragma once
// Reads a window's X11 property from the X server (kept apart from the tests: Xlib's
// macros clash with the C++ toolkit's and GoogleTest's names).

#include <optional>
#include <string>

typedef struct _GdkWindow GdkWindow;

namespace velmora::testing {

// The UTF8_STRING property `name` of the native window; none when it is not set or has
// another type.
std::optional<std::string> x11Utf8Property(GdkWindow* window, const char* name);

}  // namespace velmora::testing
