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
