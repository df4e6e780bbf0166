#include "first_frame.h"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <memory>

#include <xcb/xcb.h>

namespace {

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// The depth of the window, and whether it takes 32-bit pixels in the
// server's byte order: the usual 24- and 32-bit visuals on a little-endian
// server, the only case handled.
bool TakesRgb32(xcb_connection_t* c, xcb_window_t window, std::uint8_t& depth) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
  if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) return false;
  depth = geometry->depth;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
       xcb_format_next(&formats)) {
    if (formats.data->depth == depth) {
      return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
  }
  return false;
}

void SetBackground(xcb_connection_t* c, xcb_window_t window, xcb_pixmap_t pixmap) {
  const std::uint32_t value = pixmap;
  xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXMAP, &value);
}

}  // namespace

void PaintBeforeMapping(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || window.isVisible()) return;
  const auto id = static_cast<xcb_window_t>(window.winId());  // created, not mapped
  std::uint8_t depth = 0;
  if (!TakesRgb32(c, id, depth)) return;
  // Rendering a hidden widget lays it out first, as showing it would.
  QImage frame = window.grab().toImage().convertToFormat(
      depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (frame.isNull()) return;
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, pixmap, id, static_cast<std::uint16_t>(frame.width()),
                    static_cast<std::uint16_t>(frame.height()));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // In strips that fit in one request.
  const auto rowBytes = static_cast<std::uint32_t>(frame.bytesPerLine());
  const std::uint32_t maxBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  const int rows = static_cast<int>(std::max<std::uint32_t>(1, maxBytes / rowBytes));
  for (int top = 0; top < frame.height(); top += rows) {
    const int strip = std::min(rows, frame.height() - top);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc,
                  static_cast<std::uint16_t>(frame.width()), static_cast<std::uint16_t>(strip), 0,
                  static_cast<std::int16_t>(top), 0, depth,
                  rowBytes * static_cast<std::uint32_t>(strip), frame.constScanLine(top));
  }
  xcb_free_gc(c, gc);
  SetBackground(c, id, pixmap);
  // The window keeps the pixmap as long as it is its background.
  xcb_free_pixmap(c, pixmap);
  xcb_flush(c);
}

void ForgetFirstFrame(QWidget& window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !window.testAttribute(Qt::WA_WState_Created)) return;
  SetBackground(c, static_cast<xcb_window_t>(window.winId()), XCB_BACK_PIXMAP_NONE);
  xcb_flush(c);
}
