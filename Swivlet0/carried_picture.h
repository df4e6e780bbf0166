// The picture the program carries: a 199 x 278 JPEG photograph in its stored
// payload (class-name length, "TJPEGImage", the stream's length, the stream),
// built into the program from assets/carried_picture.jpg.
#pragma once
#include "imaging/read/carried_payload.h"

class TPicture;

// Reads the payload into the picture: a JPEG with its header read, not decoded.
void LoadCarriedPicture(TPicture& picture);
