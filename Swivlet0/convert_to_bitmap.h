// ConvertToBitmap: turns the image's picture, a JPEG as loaded, into a bitmap
// whose pixels can be read one by one. Runs once while the form is created.
#pragma once

class TImage;

// Decodes the picture onto a new bitmap of its size, then makes the picture
// hold that bitmap's pixels. An error while the bitmap is made or drawn leaves
// the picture as it was and passes on.
void ConvertToBitmap(TImage& image);
