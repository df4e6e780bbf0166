// A window's first frame on an X11 screen, there the moment the window maps.
// X shows a freshly mapped window's background until the program's first
// paint arrives, a few to a few tens of milliseconds later; the background is
// made a picture of the window as it will first paint, so the first frame
// shown is already whole. After the program's own first paint the background
// goes back to none, as Qt keeps it (a growing window is not tiled with the
// old picture). Does nothing on other window systems.
#pragma once

class QWidget;

// Call right before the window is first shown; renders it hidden.
void PaintBeforeMapping(QWidget& window);
// Call once the window has painted itself.
void ForgetFirstFrame(QWidget& window);
