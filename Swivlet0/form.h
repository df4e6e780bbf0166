// TForm1: the main form. It shows the carried picture and the buttons "test"
// and "rotate", turns presses on the picture into picked points and runs the
// two commands, which draw on its canvas. Its layout and event wiring are set
// in its constructor; what the window does lies in the four handlers.
//
// Beside them: opening a picture file (at start, by dropping it on the window
// or with Ctrl+O), the last "rotate" block kept for Ctrl+S (save), Ctrl+C
// (copy the image) and Ctrl+Shift+C (copy the swivlet-rotate command line),
// and guides toggled with G. ] and [ step the depth of a rectangle on the
// picked edge by one picture pixel (with Shift, by 10), shown and typed in a
// field on the status line; with a depth above 0, the guides show that
// rectangle, "rotate" paints its box and Ctrl+Shift+C copies --depth. A picture too big for the
// screen at one pixel for one opens fitted; Ctrl+0 fits any picture, Ctrl+1 shows it one for one,
// Ctrl+Plus, Ctrl+Minus and Ctrl+wheel step through the zoom levels.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Swivlet0/kept_block.h"
#include "Swivlet0/picture_layout.h"
#include "platform/form.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TButton* Button1;
  TImage* Image1;
  TButton* btnRotate;

  void Button1Click(TObject* Sender);
  void btnRotateClick(TObject* Sender);
  void FormCreate(TObject* Sender);
  void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // Makes the file's picture the shown one: the client image refilled, the
  // points and ClickPhase back to their load values, the kept block
  // forgotten, the window and the buttons laid out for its size. A file that
  // cannot be read throws and changes nothing.
  void OpenPicture(const std::string& path);

  void SetGuidesOn(bool on);

  void FormDropFiles(TObject* Sender, const std::vector<std::string>& files);
  void OpenKey(TObject* Sender);
  void SaveKey(TObject* Sender);
  void CopyImageKey(TObject* Sender);
  void CopyCommandKey(TObject* Sender);
  void GuidesKey(TObject* Sender);
  void DepthKey(TObject* Sender, double step);
  void DepthFieldEntered(const std::string& text);
  double Depth() const { return depth_; }
  void SetDepth(double depth);
  void FitKey(TObject* Sender);
  void ActualSizeKey(TObject* Sender);
  void ZoomInKey(TObject* Sender);
  void ZoomOutKey(TObject* Sender);
  void FormZoomWheel(int steps, QPoint at);

 private:
  void LayOutForPicture();
  // Whether the stored layout, grown for the picture one for one, fits the
  // available area of the window's screen.
  bool OneForOneFits() const {
    return OneForOneFits(Image1->Picture.Width(), Image1->Picture.Height());
  }
  bool OneForOneFits(int width, int height) const;
  PictureLayout OneForOneLayout() const;
  // Zoomed: the picture at `zoom` in the largest area the client gives,
  // the buttons below it, the zoom on the status line.
  void ShowAtZoom(double zoom, std::optional<QPoint> anchor);
  double FittingZoom() const;
  // "rotate", save and copy read the full-resolution pixels: a picture shown
  // from its reduced decode waits for them here, under a busy cursor.
  void WaitForFullPicture();
  void FullPictureArrived();
  double CurrentZoom() const { return Zoomed() ? zoom_ : 1.0; }
  // Where key zooms keep the picture still: the middle of what shows of it.
  QPoint ZoomAnchor() const;
  void ClientResized();
  void ShowGuides();
  void HideGuides();
  // The message for save and copy when there is no block to give, shown;
  // false then.
  bool BlockAvailable();

  std::optional<std::string> pictureFile_;
  std::vector<std::uint8_t> pictureProfile_;  // the opened file's, for saved blocks
  std::string openedPath_;                    // as given, for messages
  std::optional<KeptBlock> kept_;
  bool guidesOn_ = false;
  double zoom_ = 1.0;     // while Zoomed()
  bool fitting_ = false;  // the zoom follows the client area's size
  bool pointSet_[2] = {false, false};
  double depth_ = 0;  // 0: the edge block
};

// How many times smaller a picture file of width x height pixels is first
// decoded when it opens in a client area of `client` layout units at a device
// pixel ratio: 1 when it opens one for one (or no reduced decode loses
// nothing), else 2, 4 or 8 for the zoom it is fitted at.
int OpeningReduction(int width, int height, QSize client, double ratio);
// Opens the picture file the window will open and starts decoding it, while
// the window is still being made; OpenPicture of that file takes the opened
// file and the work over.
void StartOpeningPicture(const std::string& path);

// The one main form, set before it is constructed.
extern TForm1* Form1;
