#pragma once
// Icons: glyphs of the Material icon font (Debian's fonts-material-design-icons-iconfont),
// drawn as text so they take the colour of their style class like any label.
//
// Icon-only buttons are made with iconButton() and nothing else: it always gives the
// button an accessible name and the same text as tooltip.

#include <glibmm/ustring.h>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace velmora {

// Code points of the glyphs used in the application (Material names in lowerCamel;
// "delete" is trash and "public" is globe).
enum class Icon : char32_t {
  add = 0xe145,
  adminPanelSettings = 0xef3d,
  altRoute = 0xf184,
  arrowDownward = 0xe5db,
  arrowUpward = 0xe5d8,
  backup = 0xe864,
  block = 0xe14b,
  buildCircle = 0xef48,
  cancel = 0xe5c9,
  category = 0xe574,
  check = 0xe5ca,
  checkCircle = 0xe86c,
  circle = 0xef4a,
  clear = 0xe14c,
  close = 0xe5cd,
  cloud = 0xe2bd,
  computer = 0xe30a,
  contentCopy = 0xe14d,
  contrast = 0xeb37,
  darkMode = 0xe51c,
  dashboard = 0xe871,
  trash = 0xe872,
  devices = 0xe1b1,
  devicesOther = 0xe337,
  difference = 0xeb7d,
  dns = 0xe875,
  download = 0xf090,
  edit = 0xe3c9,
  editNote = 0xe745,
  error = 0xe000,
  errorOutline = 0xe001,
  expandLess = 0xe5ce,
  expandMore = 0xe5cf,
  filterList = 0xe152,
  folderOpen = 0xe2c8,
  group = 0xe7ef,
  helpOutline = 0xe8fd,
  history = 0xe889,
  hourglassEmpty = 0xe88b,
  infoOutline = 0xe88f,
  input = 0xe890,
  key = 0xe73c,
  lan = 0xeb2f,
  language = 0xe894,
  lightMode = 0xe518,
  link = 0xe157,
  list = 0xe896,
  lock = 0xe897,
  lockOpen = 0xe898,
  lockOutline = 0xe899,
  login = 0xea77,
  logout = 0xe9ba,
  menu = 0xe5d2,
  miscellaneousServices = 0xf10c,
  monitorHeart = 0xeaa2,
  notifications = 0xe7f4,
  nightlightRound = 0xef5e,
  nightsStay = 0xea46,
  palette = 0xe40a,
  password = 0xf042,
  pause = 0xe034,
  person = 0xe7fd,
  personAdd = 0xe7fe,
  personOff = 0xe510,
  playArrow = 0xe037,
  policy = 0xea17,
  globe = 0xe80b,
  gppMaybe = 0xf014,
  pushPin = 0xf10d,
  radar = 0xf04e,
  refresh = 0xe5d5,
  removeCircleOutline = 0xe15d,
  restore = 0xe8b3,
  route = 0xeacd,
  router = 0xe328,
  rule = 0xf1c2,
  save = 0xe161,
  schedule = 0xe8b5,
  search = 0xe8b6,
  security = 0xe32a,
  send = 0xe163,
  settings = 0xe8b8,
  shield = 0xe9e0,
  swapHoriz = 0xe8d4,
  sync = 0xe627,
  terminal = 0xeb8e,
  timer = 0xe425,
  tune = 0xe429,
  undo = 0xe166,
  upgrade = 0xf0fb,
  upload = 0xf09b,
  verified = 0xef76,
  verifiedUser = 0xe8e8,
  visibility = 0xe8f4,
  visibilityOff = 0xe8f5,
  vpnLock = 0xe62f,
  warning = 0xe002,
  warningAmber = 0xf083,
  wbSunny = 0xe430,
  wifi = 0xe63e,
};

// The font family that holds the glyphs.
inline constexpr const char* kIconFontFamily = "Material Icons";

// A managed label showing `icon` at `sizePx` pixels (style class "icon").
Gtk::Label* iconLabel(Icon icon, int sizePx = 20);

// A managed, borderless round button showing only `icon` (style classes "icon-button"
// and "flat"). `name` becomes its accessible name and its tooltip; it must not be empty.
Gtk::Button* iconButton(Icon icon, const Glib::ustring& name, int sizePx = 20);

// A managed button with `icon` before `text`.
Gtk::Button* iconTextButton(Icon icon, const Glib::ustring& text, int sizePx = 18);

}  // namespace velmora
