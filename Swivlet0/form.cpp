/*
 * Runs the main window: presses set the two picked points, "test" and "rotate" draw on the form's
 * canvas from them, and keys open, save, copy, zoom and set the depth. "rotate" records in kept_
 * what it painted, and save and copy paint that block anew from the picture instead of reading the
 * window. A file's picture may first be shown from a reduced decode, so "rotate", save and copying
 * the image call WaitForFullPicture before they read pixels. Opening a file replaces the picture
 * and drops the points and kept_ that belonged to the old one. Zoomed views are laid out by
 * ShowAtZoom, while fitting_ tells whether a resize works out the zoom again.
 */
#include "form.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

#include "Swivlet0/block_export.h"
#include "Swivlet0/box_depth.h"
#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "Swivlet0/guides.h"
#include "Swivlet0/picture_file_loader.h"
#include "Swivlet0/picture_layout.h"
#include "Swivlet0/rotate_command.h"
#include "Swivlet0/selection.h"
#include "Swivlet0/zoom_steps.h"
#include "geometry/box_painter.h"
#include "geometry/direction.h"
#include "geometry/draw_triangle.h"
#include "geometry/perpendicular_point.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/exception.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/busy_cursor.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/error_sink.h"
#include "platform/staged_picture.h"
#include "platform/zoomed_drawing.h"

TForm1* Form1 = nullptr;

namespace {
constexpr char kPictureFilter[] =
    "Pictures (*.jpg *.jpeg *.JPG *.JPEG *.png *.PNG *.tif *.tiff *.TIF *.TIFF *.webp *.WEBP "
    "*.heic *.HEIC *.heif *.HEIF *.avif *.AVIF *.jxl *.JXL)";
// The output name put into the copied command line; saving asks for a name of its own.
constexpr char kCommandOutput[] = "block.png";
}  // namespace

// Loaded() stays last, when the image, its picture, the buttons and the handlers are in place:
// FormCreate converts Image1's picture and needs it loaded.
TForm1::TForm1() {
  SetBounds(295, 184, 304, 369);
  SetCaption("Rotate the selected  part");
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

  Image1 = NewImage();
  Image1->AutoSize = true;
  // The size is that of the carried picture, 199 x 278, at one unit per pixel.
  Image1->SetBounds(89, 1, 199, 278);
  LoadCarriedPicture(Image1->Picture);
  SetOnMouseDown(Image1, [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                int Y) { Image1MouseDown(Sender, Button, Shift, X, Y); });

  Button1 = NewButton();
  Button1->SetBounds(72, 296, 65, 25);
  Button1->SetCaption("test");
  Button1->TabOrder = 0;
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

  btnRotate = NewButton();
  btnRotate->SetBounds(160, 296, 65, 25);
  btnRotate->SetCaption("rotate");
  btnRotate->TabOrder = 1;
  btnRotate->OnClick = [this](TObject* Sender) { btnRotateClick(Sender); };

  OnDropFiles = [this](TObject* Sender, const std::vector<std::string>& files) {
    FormDropFiles(Sender, files);
  };
  AddShortcut("Ctrl+O", [this](TObject* Sender) { OpenKey(Sender); });
  AddShortcut("Ctrl+S", [this](TObject* Sender) { SaveKey(Sender); });
  AddShortcut("Ctrl+C", [this](TObject* Sender) { CopyImageKey(Sender); });
  AddShortcut("Ctrl+Shift+C", [this](TObject* Sender) { CopyCommandKey(Sender); });
  AddShortcut("G", [this](TObject* Sender) { GuidesKey(Sender); });
  // A step of 0 stands for text that is no depth key: the depth is left alone and the result is
  // false.
  OnKeyText = [this](const std::string& text, bool shift) {
    // Shift with ] and [ types } and { on most layouts, ] and [ on some.
    const double step = text == "]"   ? (shift ? 10 : 1)
                        : text == "}" ? 10
                        : text == "[" ? (shift ? -10 : -1)
                        : text == "{" ? -10
                                      : 0;
    if (step != 0) DepthKey(this, step);
    return step != 0;
  };
  OnFieldEntered = [this](const std::string& text) { DepthFieldEntered(text); };
  AddShortcut("Ctrl+0", [this](TObject* Sender) { FitKey(Sender); });
  AddShortcut("Ctrl+1", [this](TObject* Sender) { ActualSizeKey(Sender); });
  // Where + is typed as Shift with =, the second entry takes the same key without Shift.
  for (const char* keys : {"Ctrl++", "Ctrl+="}) {
    AddShortcut(keys, [this](TObject* Sender) { ZoomInKey(Sender); });
  }
  AddShortcut("Ctrl+-", [this](TObject* Sender) { ZoomOutKey(Sender); });
  OnZoomWheel = [this](int steps, QPoint at) { FormZoomWheel(steps, at); };
  OnClientResize = [this] { ClientResized(); };

  Loaded();
}

void TForm1::FormCreate(TObject*) { ConvertToBitmap(*Image1); }

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // ClickPhase tells which of the two points this press sets, so it is read before PickPoint,
  // which may move it on.
  pointSet_[ClickPhase] = true;
  PickPoint(X, Y, Image1->Picture.Height());
  ShowGuides();
}

// Assigns kept_ only after the drawing is done, so an error on the way leaves the block kept
// before.
void TForm1::btnRotateClick(TObject*) {
  HideGuides();
  WaitForFullPicture();
  if (depth_ > 0) {
    // The rectangle on the edge, as swivlet-rotate --depth cuts it.
    const int H = Image1->Picture.Height();
    const BoxCorners corners = DepthBoxCorners(FirstPoint, SecondPoint, depth_, H);
    // Asked before the map is made, so corners that cannot be cut end here with the reason, and
    // nothing is drawn.
    if (const std::optional<std::string> fault = BoxFault(corners, BoxWarp::Affine, 0)) {
      throw Exception("The rectangle cannot be cut: " + *fault + ".");
    }
    const BoxMap map = BoxMapOf(corners, BoxWarp::Affine, 0);
    DrawBoxBlock(Form1->Canvas, *Form1->Image1, map);
    // The rotation stays empty because a kept block with a box is painted from the box alone, and
    // TooLarge() does not look at the rotation then.
    kept_ = KeptBlock{FirstPoint, SecondPoint, Rotation{}, H, depth_, map};
    return;
  }
  const Rotation r = RotationFromEdge(FirstPoint, SecondPoint, RadToDegFactor);
  DrawRotatedBlock(Form1->Canvas, *Form1->Image1, r.centre.x, r.centre.y, r.N, r.angle,
                   DegToRadFactor);
  kept_ = KeptBlock{FirstPoint, SecondPoint, r, Image1->Picture.Height(), 0, std::nullopt};
}

// Works from the two points alone, so unlike "rotate" it need not wait for the full picture, and
// it leaves kept_ as it was.
void TForm1::Button1Click(TObject*) {
  HideGuides();
  Apex = PerpendicularPoint(FirstPoint, SecondPoint, 2.0f);
  DrawTriangle(Form1->Canvas, 200, 200, FirstPoint, SecondPoint, Apex);
  // The triangle is on the window while the dialog is up.
  Form1->FlushDrawing();
  const std::string text = DirectionText(EdgeDirection(FirstPoint, SecondPoint, RadToDegFactor));
  CurrentDialogs().MessageDialog(Application->Title(), text);
}

// Opening and loading, the steps that fail on an unreadable file, come before the other members
// change, so an error from them leaves the old path, points and kept block together with the old
// picture.
void TForm1::OpenPicture(const std::string& path) {
  // A picture that opens fitted is first shown from a reduced decode.
  const std::shared_ptr<OpenedPictureFile> file = OpenPictureFile(path);
  const PictureFileHeader& header = file->Header();
  const int reduction =
      OpeningReduction(header.width, header.height, AvailableArea().size() - FrameSize(), Ratio());
  pictureProfile_ = LoadPictureFileStaged(file, Image1->Picture, reduction, this,
                                          [this] { FullPictureArrived(); });
  openedPath_ = path;
  // The absolute path goes into the copied command line, which then names the same file from any
  // working directory.
  pictureFile_ = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
  // A kept block is painted again from the picture now shown, so one that outlived its picture
  // would come out with the wrong pixels.
  kept_.reset();
  ResetPicking();
  pointSet_[0] = pointSet_[1] = false;
  HideGuides();
  LayOutForPicture();
  RefillClient();
}

namespace {

// The picture is shown one device pixel per picture pixel; the layout
// counts in units that the scale factor enlarges.
int InLayoutUnits(int pixels, double ratio) { return static_cast<int>(std::ceil(pixels / ratio)); }

void MoveButtonsTo(int top, std::initializer_list<TButton*> buttons) {
  for (TButton* button : buttons) {
    const QRect at = button->LayoutBounds();
    button->SetBounds(at.left(), top, at.width(), at.height());
  }
}

}  // namespace

// Sizes round up so that the last pixels keep their room: 1001 pixels at a ratio of 2 take 501
// units.
PictureLayout TForm1::OneForOneLayout() const {
  return LayoutForPicture(InLayoutUnits(Image1->Picture.Width(), Ratio()),
                          InLayoutUnits(Image1->Picture.Height(), Ratio()));
}

namespace {

// Whether the stored layout, grown for the picture one for one, fits a
// client area of the given size.
bool FitsOneForOne(int width, int height, QSize client, double ratio) {
  const ClientExtent needed =
      OneForOneExtent(InLayoutUnits(width, ratio), InLayoutUnits(height, ratio));
  return needed.width <= client.width() && needed.height <= client.height();
}

// Zoom is counted in device pixels per picture pixel, so the area is converted from layout units
// first. Rounding down keeps the picture inside it: 301 units at a ratio of 1.5 are 451.5 pixels,
// taken as 451.
double FittingZoomIn(int width, int height, QSize client, double ratio) {
  const ZoomedLayout largest = LargestZoomArea(client.width(), client.height());
  const auto device = [ratio](int layout) { return static_cast<int>(std::floor(layout * ratio)); };
  return FitZoom(width, height, device(largest.areaWidth), device(largest.areaHeight));
}

}  // namespace

int OpeningReduction(int width, int height, QSize client, double ratio) {
  // Without a client size there is nothing to fit to, so the picture is decoded whole.
  if (client.isEmpty() || FitsOneForOne(width, height, client, ratio)) return 1;
  // At a fitted zoom of 0.2, a reduction of 8 gives 1.6, which is over 1 and would have to be
  // enlarged; 4 gives 0.8, so 4 is chosen.
  return FirstLookReduction(FittingZoomIn(width, height, client, ratio));
}

// There is no window to ask yet, so the primary screen's area is used, without taking off a frame.
// The reduction can therefore differ from the one OpenPicture works out; LoadPictureFileStaged
// drops the early decode only if it is reduced further than asked.
void StartOpeningPicture(const std::string& path) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  try {
    std::shared_ptr<OpenedPictureFile> file = OpenPictureFile(path);
    const int reduction =
        OpeningReduction(file->Header().width, file->Header().height,
                         screen->availableGeometry().size(), screen->devicePixelRatio());
    StartStagedPictureFile(std::move(file), reduction);
  } catch (const Exception&) {
    // Opening the file tells.
  }
}

bool TForm1::OneForOneFits(int width, int height) const {
  const QRect area = AvailableArea();
  // An empty area gives no limit to test against, so the picture counts as fitting.
  return area.isEmpty() || FitsOneForOne(width, height, area.size() - FrameSize(), Ratio());
}

void TForm1::LayOutForPicture() {
  const QRect outer = OuterBounds();
  if (!OneForOneFits()) {
    // The window takes what the screen has, the whole picture fitted in it.
    const QRect area = AvailableArea();
    SetBoundsOnScreen(outer.left(), outer.top(), area.width(), area.height());
    // Stays set until another zoom is chosen, so a later change of the client's size fits the
    // picture again through ClientResized.
    fitting_ = true;
    ShowAtZoom(FittingZoom(), std::nullopt);
    return;
  }
  fitting_ = false;
  SetStatusText("");
  // Comes before the new bounds, so the resize they cause finds the window unzoomed and
  // ClientResized leaves the layout alone.
  ShowUnzoomed();
  const PictureLayout layout = OneForOneLayout();
  MoveButtonsTo(layout.buttonTop, {Button1, btnRotate});
  SetBoundsOnScreen(outer.left(), outer.top(), layout.outerWidth, layout.outerHeight);
  Relayout();
}

// Leaves fitting_ to the caller, which must set it to say whether later resizes fit the picture
// again or keep this zoom. Without an anchor no point is asked to stay still, as when fitting.
void TForm1::ShowAtZoom(double zoom, std::optional<QPoint> anchor) {
  zoom_ = zoom;
  const QSize view = ClientLayoutSize();
  // The zoomed height is in device pixels and the layout is not: 1000 rows at zoom 0.5 are 500
  // pixels, or 250 units at a ratio of 2.
  const int shownHeight = InLayoutUnits(ZoomedLength(Image1->Picture.Height(), zoom), Ratio());
  const ZoomedLayout layout = LayoutForZoom(view.width(), view.height(), shownHeight);
  MoveButtonsTo(layout.buttonTop, {Button1, btnRotate});
  SetStatusText(zoom == 1.0 ? "" : ZoomStatusText(zoom));
  ShowZoomed(Image1, zoom,
             QRect(layout.areaLeft, layout.areaTop, layout.areaWidth, layout.areaHeight), anchor);
}

double TForm1::FittingZoom() const {
  return FittingZoomIn(Image1->Picture.Width(), Image1->Picture.Height(), ClientLayoutSize(),
                       Ratio());
}

// Swaps a staged picture for a bitmap of its full decode, so the next call finds nothing to wait
// for. The cursor object is held to the end of the function, also when the decode's error passes
// through.
void TForm1::WaitForFullPicture() {
  const BusyCursor busy(Staged(Image1->Picture));
  TakeFullPicture(Image1->Picture, openedPath_);
}

void TForm1::FullPictureArrived() {
  GuardHandler([this] {
    auto* staged = dynamic_cast<TStagedPicture*>(Image1->Picture.Graphic());
    // A picture opened since has its own worker, which calls again.
    if (staged != nullptr && staged->FullReady()) TakeFullPicture(Image1->Picture, openedPath_);
  });
  FlushDrawing();
}

QPoint TForm1::ZoomAnchor() const {
  if (Zoomed()) return ZoomArea().center();
  const QRect client(QPoint(0, 0), ClientLayoutSize() * Ratio());
  // Unzoomed, the image can reach past the client area, so the anchor is the middle of the part
  // inside it.
  return (ImageRect(*Image1) & client).center();
}

void TForm1::ClientResized() {
  if (!Zoomed()) return;
  if (fitting_) {
    ShowAtZoom(FittingZoom(), std::nullopt);
  } else {
    // The picture point at the area's corner stays there.
    ShowAtZoom(zoom_, ZoomArea().topLeft());
  }
}

void TForm1::FitKey(TObject*) {
  fitting_ = true;
  ShowAtZoom(FittingZoom(), std::nullopt);
}

void TForm1::ActualSizeKey(TObject*) {
  fitting_ = false;
  // A picture that fits returns to the unzoomed layout, with the window sized for it; a larger one
  // stays in the zoomed view at 1.0.
  if (OneForOneFits()) {
    LayOutForPicture();
    RefillClient();
  } else {
    ShowAtZoom(1.0, ZoomAnchor());
  }
}

void TForm1::ZoomInKey(TObject*) {
  // Cleared so that the next resize keeps the chosen step instead of fitting the picture again.
  fitting_ = false;
  ShowAtZoom(ZoomStepIn(CurrentZoom()), ZoomAnchor());
}

void TForm1::ZoomOutKey(TObject*) {
  fitting_ = false;
  ShowAtZoom(ZoomStepOut(CurrentZoom()), ZoomAnchor());
}

void TForm1::FormZoomWheel(int steps, QPoint at) {
  double zoom = CurrentZoom();
  // The steps are added up on a local value, so a turn of three steps lays the picture out once.
  for (int k = 0; k < std::abs(steps); ++k) zoom = steps > 0 ? ZoomStepIn(zoom) : ZoomStepOut(zoom);
  fitting_ = false;
  ShowAtZoom(zoom, at);
}

void TForm1::SetGuidesOn(bool on) {
  guidesOn_ = on;
  if (on) {
    ShowGuides();
  } else {
    HideGuides();
  }
}

void TForm1::ShowGuides() {
  if (!guidesOn_) return;
  SetGuides(Image1, GuidesFor(pointSet_[0], pointSet_[1], FirstPoint, SecondPoint,
                              Image1->Picture.Height(), depth_));
}

// Clears what is shown but not guidesOn_, so the next press or change of depth brings the guides
// back.
void TForm1::HideGuides() { SetGuides(Image1, {}); }

void TForm1::FormDropFiles(TObject*, const std::vector<std::string>& files) {
  // The list must hold at least one file; those after the first are ignored.
  OpenPicture(files.front());
}

void TForm1::OpenKey(TObject*) {
  const std::string path = CurrentDialogs().OpenFileName("Open a picture", kPictureFilter);
  if (!path.empty()) OpenPicture(path);
}

bool TForm1::BlockAvailable() {
  const std::optional<std::string> why = WhyNoBlock(kept_);
  if (why) CurrentDialogs().MessageDialog(Application->Title(), *why);
  return !why;
}

void TForm1::SaveKey(TObject*) {
  if (!BlockAvailable()) return;
  const std::string path = CurrentDialogs().SaveFileName("Save the block", BlockFileFilter());
  // An empty path means the dialog was cancelled; testing it here spares a cancelled save the
  // wait.
  if (path.empty()) return;
  WaitForFullPicture();
  SaveBlockFile(path, PaintKeptBlock(*kept_, *Image1), pictureProfile_);
}

void TForm1::CopyImageKey(TObject*) {
  if (!BlockAvailable()) return;
  WaitForFullPicture();
  CurrentClipboard().SetImage(CanvasImageOf(PaintKeptBlock(*kept_, *Image1)));
}

void TForm1::CopyCommandKey(TObject*) {
  // Only the points and the depth are needed, not the samples, so a block too large to keep still
  // gets its command line. BlockAvailable is called just for its message.
  if (!kept_) {
    BlockAvailable();
    return;
  }
  // The points and depth come from kept_, so presses or depth steps made since "rotate" do not
  // alter the command.
  CurrentClipboard().SetText(RotateCommandLine(pictureFile_, kCommandOutput, kept_->first,
                                               kept_->second, kept_->pictureHeight, kept_->depth));
}

void TForm1::DepthKey(TObject*, double step) { SetDepth(SteppedDepth(depth_, step)); }

void TForm1::DepthFieldEntered(const std::string& text) {
  // A text that is no depth puts the depth back in the field.
  SetDepth(DepthFromText(text).value_or(depth_));
}

// Takes the value unchecked; SteppedDepth and DepthFromText both give numbers from 0 up. The kept
// block holds its own depth, so it changes only at the next "rotate".
void TForm1::SetDepth(double depth) {
  depth_ = depth;
  // The field shows while a depth is set; at 0 the window is as it always was.
  SetFieldText(depth_ > 0 ? DepthText(depth_) : std::string());
  ShowGuides();
}

void TForm1::GuidesKey(TObject*) { SetGuidesOn(!guidesOn_); }
