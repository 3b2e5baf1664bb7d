#include "app/ui/views/vpn/qr_code.h"

#include <cmath>
#include <memory>

#include <qrencode.h>

namespace velmora {

std::optional<QrSymbol> encodeQrSymbol(std::string_view text) {
  // Version 0: the smallest that holds the data. The data is taken as bytes, whatever
  // characters it holds.
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_L),
      QRcode_free);
  if (!code) return std::nullopt;
  QrSymbol symbol;
  symbol.width = code->width;
  symbol.dark.resize(static_cast<std::size_t>(code->width * code->width));
  for (std::size_t i = 0; i < symbol.dark.size(); ++i)
    symbol.dark[i] = (code->data[i] & 1) != 0;
  return symbol;
}

void paintQrSymbol(const Cairo::RefPtr<Cairo::Context>& cr, const QrSymbol& symbol, double side,
                   double margin) {
  cr->save();
  cr->set_source_rgb(1, 1, 1);
  cr->rectangle(0, 0, side, side);
  cr->fill();
  if (symbol.width > 0) {
    const double room = side - 2 * margin;
    double module = room / symbol.width;
    if (module >= 1) module = std::floor(module);
    const double origin = (side - module * symbol.width) / 2;
    cr->set_antialias(Cairo::ANTIALIAS_NONE);
    cr->set_source_rgb(0, 0, 0);
    for (int y = 0; y < symbol.width; ++y) {
      for (int x = 0; x < symbol.width; ++x) {
        if (symbol.at(x, y))
          cr->rectangle(origin + x * module, origin + y * module, module, module);
      }
    }
    cr->fill();
  }
  cr->restore();
}

QrCodeView::QrCodeView(std::string_view text) : symbol_(encodeQrSymbol(text)) {
  set_size_request(kSide, kSide);
  set_halign(Gtk::ALIGN_CENTER);
}

bool QrCodeView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (symbol_) paintQrSymbol(cr, *symbol_, kSide, kMargin);
  return true;
}

}  // namespace velmora
