// TForm: a top-level window whose client area is an image of its own, as in
// Qt's Scribble example: the commands draw into that image through Canvas and
// painting copies it to the screen. The form paints its images (picture
// controls without a window) into it itself, so drawing covers them; buttons
// are child windows that the canvas never draws over. Where the window grows
// or scrolls, the part newly shown is filled again with the form colour and
// the pictures; what stayed visible keeps its drawing. Scroll bars appear when
// the client area is smaller than the controls' extent.
//
// Device pixels: the client image, Canvas coordinates, the images' positions
// and the positions of presses all count device pixels, so a picture is shown
// at one device pixel per picture pixel at any scale factor and a press names
// the picture pixel under it. Layout values (controls' Left and Top, the
// window's bounds, the scroll offsets) are 96-dpi units that Qt scales; a
// control's device position is its layout position times the device pixel
// ratio, rounded down. At ratio 1 the two coincide.
//
// One image may be shown zoomed instead (ShowZoomed): then it shows at a zoom
// within an area of the client that stays put with the buttons, while the
// scroll bars and the wheel pan the picture in it; presses pick the picture
// pixel under them (zoomed_drawing.h) and Ctrl+wheel asks for a zoom step.
//
// Beside that, the form takes files dropped on it and keys of its own
// (shortcuts, wherever the focus is in the window), and draws guides over the
// client image on screen only (guide_layer.h).
#pragma once
#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "button.h"
#include "canvas.h"
#include "events.h"
#include "guide_layer.h"
#include "image.h"

class TForm : public QAbstractScrollArea, public TObject {
  Q_OBJECT

 public:
  TForm();
  ~TForm() override;

  // The client area in device pixels, origin at its visible top-left corner.
  TCanvas Canvas;
  TNotifyEvent OnCreate;

  // Outer bounds, frame and caption included, in screen coordinates.
  void SetBounds(int left, int top, int width, int height);
  // The same, moved and shrunk as far as needed to lie within the available
  // area of the screen the window is on (or will be on).
  void SetBoundsOnScreen(int left, int top, int width, int height);
  QRect OuterBounds() const;
  // The available area of the screen the window is on; empty without one.
  QRect AvailableArea() const;
  // What the window system's frame adds to the client area's size; nothing
  // until the window is framed.
  QSize FrameSize() const;
  void SetCaption(const std::string& caption);
  // The form colour, 0x00BBGGRR: the style's button face.
  Colour Color() const;

  // Components owned by the form, created in the order the layout lists them.
  TImage* NewImage();
  TButton* NewButton();
  // An image has no event fields of its own; the form keeps its press event.
  void SetOnMouseDown(const TImage* image, TMouseEvent handler);
  // Places the components and orders the tab chain once the layout is set.
  void Loaded();
  // Places the components again after their bounds changed.
  void Relayout();
  // Fills the whole client area anew with the form colour and the pictures,
  // over whatever was drawn.
  void RefillClient();

  // A key (Qt's portable text, "Ctrl+Shift+C") that runs the handler while
  // the window is active, guarded like a click.
  void AddShortcut(const std::string& keys, TNotifyEvent handler);
  // Local files dropped on the form, in the order given.
  std::function<void(TObject* Sender, const std::vector<std::string>& files)> OnDropFiles;

  // Shown over the client image until replaced; an empty layer shows nothing.
  void SetGuides(const TImage* image, GuideLayer layer);

  // The creation event, run once construction is over.
  void AfterConstruction();
  void Show();

  // Repaints now whatever the canvas changed since the last repaint.
  void FlushDrawing();

  // Where an image is shown in the client area now, in device pixels (a
  // zoomed image whole, also where its area cuts it off).
  QRect ImageRect(const TImage& image) const;

  // Shows the image at `zoom` device pixels per picture pixel in `area`
  // (layout units of the client area, kept clear of the buttons by the
  // caller), keeping the picture point under `anchor` (device pixels of the
  // client area) in place, or the area's top-left corner when there is none.
  // The client area is refilled.
  void ShowZoomed(const TImage* image, double zoom, const QRect& area,
                  std::optional<QPoint> anchor);
  // Back to showing every image one for one, the form scrolling whole.
  void ShowUnzoomed();
  bool Zoomed() const { return zoomed_.has_value(); }
  // 1 unless the image is the zoomed one.
  double ZoomOf(const TImage& image) const;
  // The zoomed image's area in device pixels; empty when none is zoomed.
  QRect ZoomArea() const;
  // Ctrl+wheel: steps up (positive) or down, at a point in device pixels.
  std::function<void(int steps, QPoint at)> OnZoomWheel;
  // After the client area changed size.
  std::function<void()> OnClientResize;
  // The client area's size in layout units, also before the window shows.
  QSize ClientLayoutSize() const;
  // A line of text right of the buttons; empty hides it.
  void SetStatusText(const std::string& text);
  std::string StatusText() const;
  // A field on the status line, right of its text, that shows `text` and
  // takes a typed one (Enter or leaving it hands the text to OnFieldEntered);
  // an empty text hides it. A press gives it the focus; Tab never does.
  void SetFieldText(const std::string& text);
  std::string FieldText() const;
  std::function<void(const std::string& text)> OnFieldEntered;
  // A key that no control took (a button lets go of keys it has no use for),
  // as the text it types and whether Shift is held, without Ctrl, Alt or
  // Meta; true when handled, which then runs guarded like a click.
  std::function<bool(const std::string& text, bool shift)> OnKeyText;
  double Ratio() const { return devicePixelRatioF(); }

 signals:
  void Closed();

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct ZoomedImage {
    const TImage* image = nullptr;
    double zoom = 1.0;
    QRect area;  // layout units
  };
  struct ImageControl {
    std::unique_ptr<TImage> image;
    TMouseEvent onMouseDown;
  };

  int ToDevice(int layout) const;
  QPoint ScrollOffset() const;  // device pixels
  void ResizeClient();
  QRegion ShiftClient(QPoint delta);
  void Refill(const QRect& area);
  void DrawImages(const QRect& area);
  void DrawZoomedImage(TImage& image, const QRect& at, const QRect& part);
  void PlaceControls();
  void UpdateScrollRanges();
  void Press(QMouseEvent* event, bool doubleClick);
  QPointF PressPosition(const QMouseEvent& event);
  ImageControl* ImageAt(QPoint devicePoint);
  ImageControl* ControlOf(const TImage* image);
  void NoteChange(const QRect& changed);
  void MeetOuterSize();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QImage client_;
  std::vector<ImageControl> images_;
  std::vector<TButton*> buttons_;  // children of the viewport, deleted with it
  // The image a left press holds, by the image itself: a control's place in
  // images_ moves when another is added.
  const TImage* captured_ = nullptr;
  // The last press as the window system gave it, in layout units of the
  // window, before Qt rounds it for the widgets.
  std::optional<QPointF> precisePress_;
  QPoint scrolled_;  // the device scroll offset the client image shows
  QRect dirty_;
  bool flushQueued_ = false;
  QSize outerSize_;
  bool outerSizeMet_ = false;
  const TImage* guidedImage_ = nullptr;
  GuideLayer guides_;
  bool paintedOnce_ = false;
  std::optional<ZoomedImage> zoomed_;
  QPoint pan_;                  // device pixels: the zoomed picture's point at the area's corner
  int wheelAngle_ = 0;          // Ctrl+wheel turns not yet a whole step
  QLabel* status_ = nullptr;    // a child of the viewport, deleted with it
  QLineEdit* field_ = nullptr;  // likewise
};
