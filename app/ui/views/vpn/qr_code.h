#pragma once
// A QR code of a text, drawn as black modules on white: the symbol is made by libqrencode
// (lowest error-correction level, the smallest version that holds the text, the text as
// bytes), the drawing by Cairo, so the same painter serves the screen and an image file.

#include <optional>
#include <string_view>
#include <vector>

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

namespace velmora {

// The modules of one symbol, row by row; true is a dark module.
struct QrSymbol {
  int width = 0;
  std::vector<bool> dark;
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y * width + x)]; }
};

// The symbol of `text`; none when it is too long for any version.
std::optional<QrSymbol> encodeQrSymbol(std::string_view text);

// Paints `symbol` into the square (0, 0, side, side): white, with the modules inside a
// white margin of `margin`, each module a whole number of pixels where the room allows
// (sharp edges read best), the symbol centred.
void paintQrSymbol(const Cairo::RefPtr<Cairo::Context>& cr, const QrSymbol& symbol, double side,
                   double margin);

// A square of `side` logical pixels showing the QR code of a text with a margin of 10.
class QrCodeView : public Gtk::DrawingArea {
 public:
  static constexpr int kSide = 220;
  static constexpr int kMargin = 10;

  explicit QrCodeView(std::string_view text);
  // Whether the text fitted into a symbol.
  bool hasSymbol() const { return symbol_.has_value(); }
  const std::optional<QrSymbol>& symbol() const { return symbol_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<QrSymbol> symbol_;
};

}  // namespace velmora
