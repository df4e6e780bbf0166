// A picture shown at a zoom: how long a zoomed side is, which picture pixel a
// device pixel shows (and a press on it picks), and drawing a part of the
// zoomed picture. Zoom is device pixels per picture pixel; a device pixel at
// offset d from the picture's edge shows picture pixel floor(d / zoom), so
// what is seen under the pointer is what a press there picks. Above 1 that
// pixel is drawn as a square (nearest, no smoothing); below 1 a device pixel
// is the mean of the picture pixels from floor(d / zoom) up to, not
// including, floor((d + 1) / zoom). Knows QImage only.
#pragma once
#include <QImage>
#include <QPoint>
#include <QRect>

// A side of `length` picture pixels at `zoom`, in whole device pixels; at
// least 1. Every device offset below it picks a pixel of the picture.
int ZoomedLength(int length, double zoom);

// The picture pixel at a device offset from the picture's edge (negative
// offsets give negative pixels).
int PictureIndexAt(int offset, double zoom);

// Draws into `part` of `target` (target pixels, kCanvasFormat) the source
// zoomed `zoom` times with its pixel (0, 0) at `origin`; target pixels that
// show no source pixel are left as they are. `source` is in kCanvasFormat.
void DrawZoomed(const QImage& source, double zoom, QImage& target, const QRect& part,
                QPoint origin);
