// Guides: marks and an outline drawn over a form's client image on screen
// only, never into it, so the canvas, the commands and the presses never see
// them. Positions are in an image's own pixels (x right, y down, origin at the
// image's top-left corner; a pixel's centre at +0.5), so they move with the
// image when the form scrolls.
#pragma once
#include <vector>

class QPainter;
class QPointF;

struct GuidePoint {
  double x = 0;
  double y = 0;
};

struct GuideMark {
  GuidePoint at;
  int number = 0;  // shown beside the mark
};

struct GuideLayer {
  std::vector<GuideMark> marks;
  // A closed outline; its first side is drawn emphasised. Empty: none.
  std::vector<GuidePoint> outline;

  bool Empty() const { return marks.empty() && outline.empty(); }
};

// Paints the layer with the image's top-left corner at `origin` (device
// pixels), the image shown `zoom` device pixels per image pixel; the painter
// draws in layout units of a device pixel ratio `ratio`. Strokes keep their
// width at any zoom.
// Dark halos under light strokes keep the guides visible on any picture.
void PaintGuides(QPainter& painter, const GuideLayer& layer, const QPointF& origin, double ratio,
                 double zoom = 1.0);
