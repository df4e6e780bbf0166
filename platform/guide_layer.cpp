/*
 * Strokes a guide layer onto a painter in device pixels, first the outline, then the numbered
 * marks over it. The painter's state is saved and restored around the work, so the caller's
 * transform, font and hints survive.
 */
#include "guide_layer.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

namespace {

const QColor kHalo(0, 0, 0, 200);
const QColor kLine(255, 255, 255);
const QColor kEdge(255, 200, 0);

void Stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width) {
  painter.strokePath(path, QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

}  // namespace

void PaintGuides(QPainter& painter, const GuideLayer& layer, const QPointF& origin, double ratio,
                 double zoom) {
  if (layer.Empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Device pixels from here on.
  painter.scale(1.0 / ratio, 1.0 / ratio);
  // Applied after the scale, so the origin counts device pixels.
  painter.translate(origin);
  // Zoom multiplies positions only, never the painter: at zoom 4 a point at 2.5 lands 10 pixels
  // from the origin, while pens and rings keep their size.
  const auto at = [zoom](GuidePoint p) { return QPointF(p.x * zoom, p.y * zoom); };

  if (layer.outline.size() >= 2) {
    QPainterPath square(at(layer.outline.front()));
    for (std::size_t k = 1; k < layer.outline.size(); ++k) square.lineTo(at(layer.outline[k]));
    square.closeSubpath();
    QPainterPath edge(at(layer.outline[0]));
    edge.lineTo(at(layer.outline[1]));
    // Both halos go down before either light line, or the edge's wider halo would darken the white
    // sides meeting it.
    Stroke(painter, square, kHalo, 3.0);
    Stroke(painter, edge, kHalo, 5.0);
    Stroke(painter, square, kLine, 1.0);
    Stroke(painter, edge, kEdge, 3.0);
  }

  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  for (const GuideMark& mark : layer.marks) {
    const QPointF centre = at(mark.at);
    QPainterPath ring;
    ring.addEllipse(centre, 4.0, 4.0);
    QPainterPath label;
    label.addText(centre + QPointF(6.0, -6.0), font, QString::number(mark.number));
    Stroke(painter, ring, kHalo, 4.0);
    Stroke(painter, label, kHalo, 3.0);
    Stroke(painter, ring, kEdge, 2.0);
    painter.fillPath(label, kLine);
  }
  painter.restore();
}
