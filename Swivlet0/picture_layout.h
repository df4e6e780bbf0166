// Where the window and the buttons go for a picture of a given size: the
// stored layout for the carried picture's 199 x 278, and for another picture
// the same margins around it. The buttons move down only as far as a taller
// picture needs; the window grows by what the picture adds.
#pragma once

struct PictureLayout {
  int buttonTop = 0;  // both buttons, in the form's layout units
  int outerWidth = 0;
  int outerHeight = 0;
};

PictureLayout LayoutForPicture(int pictureWidth, int pictureHeight);

// The client area that shows such a picture one for one and the buttons
// below it whole: the controls' extent in that layout.
struct ClientExtent {
  int width = 0;
  int height = 0;
};
ClientExtent OneForOneExtent(int pictureWidth, int pictureHeight);

// A zoomed picture's layout within a client area of viewWidth x viewHeight
// (layout units): the picture's area from the stored image position to the
// client's right margin, as tall as the zoomed picture (shownHeight) where
// it fits, the buttons below it as in the stored layout, and never below the
// client area.
struct ZoomedLayout {
  int areaLeft = 0;
  int areaTop = 0;
  int areaWidth = 0;
  int areaHeight = 0;
  int buttonTop = 0;
};

ZoomedLayout LayoutForZoom(int viewWidth, int viewHeight, int shownHeight);
// The largest area LayoutForZoom gives in such a client area: where a
// picture is fitted.
ZoomedLayout LargestZoomArea(int viewWidth, int viewHeight);
