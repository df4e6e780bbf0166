#include "form.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "error_sink.h"
#include "first_frame.h"
#include "graphic.h"
#include "zoomed_drawing.h"

namespace {

std::optional<TMouseButton> ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return TMouseButton::mbLeft;
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return std::nullopt;
  }
}

TShiftState ShiftOf(const QMouseEvent& event, bool doubleClick) {
  TShiftState shift = doubleClick ? ssDouble : 0u;
  const auto keys = event.modifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  const auto held = event.buttons();
  if (held & Qt::LeftButton) shift |= ssLeft;
  if (held & Qt::RightButton) shift |= ssRight;
  if (held & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

void FillRows(QImage& image, const QRect& area, std::uint32_t word) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    std::fill(row + area.left(), row + area.left() + area.width(), word);
  }
}

// Copies the pixels of `from` that start at `fromAt` into the area of `to`.
void CopyRows(const QImage& from, QPoint fromAt, QImage& to, const QRect& area) {
  for (int y = 0; y < area.height(); ++y) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(from.constScanLine(fromAt.y() + y));
    std::copy_n(source + fromAt.x(), area.width(),
                reinterpret_cast<std::uint32_t*>(to.scanLine(area.top() + y)) + area.left());
  }
}

}  // namespace

TForm::TForm() {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_StaticContents);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
  verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
  QFont font = this->font();
  font.setPixelSize(11);  // characters 11 pixels high, as the layout was made for
  setFont(font);
  status_ = new QLabel(viewport());
  status_->hide();
  field_ = new QLineEdit(viewport());
  field_->setFocusPolicy(Qt::ClickFocus);
  field_->setFixedWidth(48);
  field_->hide();
  connect(field_, &QLineEdit::editingFinished, this, [this] {
    if (OnFieldEntered && field_->isModified()) {
      field_->setModified(false);
      const std::string text = field_->text().toStdString();
      GuardHandler([&] { OnFieldEntered(text); });
      FlushDrawing();
    }
  });
  Canvas.SetImage(&client_);
  Canvas.OnChange = [this](const QRect& changed) { NoteChange(changed); };
}

TForm::~TForm() = default;

void TForm::SetBounds(int left, int top, int width, int height) {
  outerSize_ = QSize(width, height);
  move(left, top);
  // Once framed, the client area is what the frame leaves of the outer size;
  // before, MeetOuterSize sees to it when the frame appears.
  const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
  resize(outerSize_ - frame);
}

void TForm::SetBoundsOnScreen(int left, int top, int width, int height) {
  QScreen* on = QGuiApplication::screenAt(QPoint(left, top));
  if (on == nullptr) on = screen();
  if (on == nullptr) {
    SetBounds(left, top, width, height);
    return;
  }
  const QRect area = on->availableGeometry();
  const QSize size = QSize(width, height).boundedTo(area.size());
  SetBounds(std::clamp(left, area.left(), area.right() + 1 - size.width()),
            std::clamp(top, area.top(), area.bottom() + 1 - size.height()), size.width(),
            size.height());
}

QRect TForm::AvailableArea() const {
  QScreen* on = QGuiApplication::screenAt(pos());
  if (on == nullptr) on = screen();
  return on != nullptr ? on->availableGeometry() : QRect();
}

QSize TForm::FrameSize() const {
  return isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
}

QRect TForm::OuterBounds() const { return QRect(frameGeometry().topLeft(), outerSize_); }

void TForm::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

Colour TForm::Color() const {
  const QColor face = palette().color(QPalette::Button);
  return RgbColour(static_cast<std::uint8_t>(face.red()), static_cast<std::uint8_t>(face.green()),
                   static_cast<std::uint8_t>(face.blue()));
}

TImage* TForm::NewImage() {
  images_.push_back({std::make_unique<TImage>(), {}});
  TImage* image = images_.back().image.get();
  // A new picture shows at once, over whatever was drawn where it lies.
  image->OnRepaint = [this, image] {
    Refill(ImageRect(*image));
    viewport()->update();
  };
  image->OnInvalidate = image->OnRepaint;
  return image;
}

void TForm::SetOnMouseDown(const TImage* image, TMouseEvent handler) {
  if (ImageControl* control = ControlOf(image)) control->onMouseDown = std::move(handler);
}

TForm::ImageControl* TForm::ControlOf(const TImage* image) {
  for (ImageControl& control : images_) {
    if (control.image.get() == image) return &control;
  }
  return nullptr;
}

TButton* TForm::NewButton() {
  auto* button = new TButton();
  button->setParent(viewport());
  buttons_.push_back(button);
  connect(button, &QPushButton::clicked, this, [this, button] {
    GuardHandler([button] {
      if (button->OnClick) button->OnClick(button);
    });
    FlushDrawing();
  });
  return button;
}

void TForm::Loaded() {
  std::vector<TButton*> chain = buttons_;
  std::stable_sort(chain.begin(), chain.end(),
                   [](const TButton* a, const TButton* b) { return a->TabOrder < b->TabOrder; });
  for (std::size_t k = 1; k < chain.size(); ++k) setTabOrder(chain[k - 1], chain[k]);
  // Before the window is first activated, the focus is due to the first
  // control in the tab chain.
  if (!chain.empty()) chain.front()->setFocus();
  PlaceControls();
}

void TForm::Relayout() {
  UpdateScrollRanges();
  PlaceControls();
}

void TForm::RefillClient() {
  Refill(client_.rect());
  viewport()->update();
}

void TForm::AddShortcut(const std::string& keys, TNotifyEvent handler) {
  auto* shortcut = new QShortcut(QKeySequence(QString::fromStdString(keys)), this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, handler = std::move(handler)] {
    GuardHandler([&] { handler(this); });
    FlushDrawing();
  });
}

void TForm::SetGuides(const TImage* image, GuideLayer layer) {
  if (guides_.Empty() && layer.Empty()) return;
  guidedImage_ = image;
  guides_ = std::move(layer);
  // At once, so that nothing drawn next lands under guides still shown.
  viewport()->repaint();
}

void TForm::dragEnterEvent(QDragEnterEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
  }
}

void TForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  }
  if (files.empty()) return;
  event->acceptProposedAction();
  GuardHandler([&] {
    if (OnDropFiles) OnDropFiles(this, files);
  });
  FlushDrawing();
}

void TForm::AfterConstruction() {
  GuardHandler([this] {
    if (OnCreate) OnCreate(this);
  });
}

void TForm::Show() {
  PaintBeforeMapping(*this);
  show();
}

int TForm::ToDevice(int layout) const { return static_cast<int>(std::floor(layout * Ratio())); }

QPoint TForm::ScrollOffset() const {
  return {ToDevice(horizontalScrollBar()->value()), ToDevice(verticalScrollBar()->value())};
}

QRect TForm::ImageRect(const TImage& image) const {
  if (zoomed_ && zoomed_->image == &image) {
    const QSize shown(ZoomedLength(image.Width(), zoomed_->zoom),
                      ZoomedLength(image.Height(), zoomed_->zoom));
    return QRect(ZoomArea().topLeft() - pan_, shown);
  }
  const QRect bounds = image.BoundsRect();
  return QRect(ToDevice(bounds.left()), ToDevice(bounds.top()), image.Width(), image.Height())
      .translated(-scrolled_);
}

double TForm::ZoomOf(const TImage& image) const {
  return zoomed_ && zoomed_->image == &image ? zoomed_->zoom : 1.0;
}

QRect TForm::ZoomArea() const {
  if (!zoomed_) return {};
  const QRect& area = zoomed_->area;
  return QRect(
      QPoint(ToDevice(area.left()), ToDevice(area.top())),
      QPoint(ToDevice(area.left() + area.width()) - 1, ToDevice(area.top() + area.height()) - 1));
}

QSize TForm::ClientLayoutSize() const {
  // A hidden window has its size but lays out its viewport only when shown.
  return isVisible() ? viewport()->size() : maximumViewportSize();
}

void TForm::ShowZoomed(const TImage* image, double zoom, const QRect& area,
                       std::optional<QPoint> anchor) {
  const bool entering = !zoomed_;
  const QRect before = ZoomArea();
  // The picture point under the anchor, in picture pixels, before the change.
  QPointF held;
  if (anchor) held = QPointF(*anchor - ImageRect(*image).topLeft()) / ZoomOf(*image);
  zoomed_ = ZoomedImage{image, zoom, area};
  scrolled_ = QPoint();
  const QRect now = ZoomArea();
  const QRect shown = ImageRect(*image).translated(pan_);  // at no pan
  QPoint pan;
  if (anchor) pan = (held * zoom).toPoint() - (*anchor - now.topLeft());
  pan_ = QPoint(std::clamp(pan.x(), 0, std::max(0, shown.width() - now.width())),
                std::clamp(pan.y(), 0, std::max(0, shown.height() - now.height())));
  UpdateScrollRanges();
  PlaceControls();
  if (entering) {
    RefillClient();
  } else {
    Refill(before | now);
    viewport()->update();
  }
}

void TForm::ShowUnzoomed() {
  if (!zoomed_) return;
  zoomed_.reset();
  pan_ = QPoint();
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    const QSignalBlocker quiet(bar);
    bar->setValue(0);
  }
  scrolled_ = QPoint();
  UpdateScrollRanges();
  PlaceControls();
  RefillClient();
}

void TForm::SetStatusText(const std::string& text) {
  status_->setText(QString::fromStdString(text));
  status_->setVisible(!text.empty());
  status_->adjustSize();
  PlaceControls();
}

std::string TForm::StatusText() const {
  return !status_->isHidden() ? status_->text().toStdString() : std::string();
}

void TForm::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  if (OnKeyText && !event->text().isEmpty() && !(event->modifiers() & others)) {
    const std::string text = event->text().toStdString();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    bool handled = false;
    GuardHandler([&] { handled = OnKeyText(text, shift); });
    if (handled) {
      FlushDrawing();
      event->accept();
      return;
    }
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TForm::SetFieldText(const std::string& text) {
  field_->setText(QString::fromStdString(text));
  field_->setModified(false);
  if (text.empty() && field_->hasFocus()) field_->clearFocus();
  field_->setVisible(!text.empty());
  PlaceControls();
}

std::string TForm::FieldText() const {
  return !field_->isHidden() ? field_->text().toStdString() : std::string();
}

void TForm::PlaceControls() {
  // A zoomed picture pans within its area; the controls stay put.
  const QPoint offset =
      zoomed_ ? QPoint() : QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  std::vector<QRect> keptClear;
  const auto keepClear = [&](const QWidget& widget) {
    const QRectF device(QPointF(widget.geometry().topLeft()) * Ratio(),
                        QSizeF(widget.size()) * Ratio());
    keptClear.push_back(device.toAlignedRect());
  };
  QRect row;
  for (TButton* button : buttons_) {
    button->setGeometry(button->LayoutBounds().translated(-offset));
    keepClear(*button);
    row |= button->geometry();
  }
  if (!status_->isHidden()) {
    constexpr int kStatusGap = 16;
    status_->move(row.right() + 1 + kStatusGap, row.center().y() - status_->height() / 2);
    keepClear(*status_);
  }
  if (!field_->isHidden()) {
    constexpr int kFieldGap = 8;
    const int left =
        status_->isHidden() ? row.right() + 1 + 16 : status_->geometry().right() + 1 + kFieldGap;
    field_->move(left, row.center().y() - field_->height() / 2);
    keepClear(*field_);
  }
  Canvas.SetExcluded(std::move(keptClear));
}

void TForm::UpdateScrollRanges() {
  if (zoomed_) {
    // Device pixels of the picture beyond its area.
    const QSize shown = ImageRect(*zoomed_->image).size();
    const QRect area = ZoomArea();
    const QSignalBlocker quietH(horizontalScrollBar()), quietV(verticalScrollBar());
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setValue(pan_.x());
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setValue(pan_.y());
    return;
  }
  QSize extent;
  for (const ImageControl& control : images_) {
    const QRect bounds = control.image->BoundsRect();
    const QSize shown(static_cast<int>(std::ceil(control.image->Width() / Ratio())),
                      static_cast<int>(std::ceil(control.image->Height() / Ratio())));
    extent = extent.expandedTo(QSize(bounds.left() + shown.width(), bounds.top() + shown.height()));
  }
  for (const TButton* button : buttons_) {
    const QRect bounds = button->LayoutBounds();
    extent =
        extent.expandedTo(QSize(bounds.left() + bounds.width(), bounds.top() + bounds.height()));
  }
  const QSize view = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, extent.width() - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setRange(0, std::max(0, extent.height() - view.height()));
  verticalScrollBar()->setPageStep(view.height());
}

bool TForm::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) {
    UpdateScrollRanges();
    ResizeClient();
    PlaceControls();
    if (OnClientResize) OnClientResize();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// The client image takes the viewport's new size; what stays inside keeps its
// pixels, the rest is filled anew.
void TForm::ResizeClient() {
  const double ratio = Ratio();
  const QSize size(static_cast<int>(std::ceil(viewport()->width() * ratio)),
                   static_cast<int>(std::ceil(viewport()->height() * ratio)));
  if (size == client_.size() && client_.devicePixelRatio() == ratio) return;
  QImage previous = client_;
  const bool keep = !previous.isNull() && previous.devicePixelRatio() == ratio;
  client_ = QImage(size, kCanvasFormat);
  client_.setDevicePixelRatio(ratio);
  QRegion fresh(client_.rect());
  if (keep) {
    const QRect kept = client_.rect() & previous.rect();
    CopyRows(previous, kept.topLeft(), client_, kept);
    fresh -= kept;
  }
  for (const QRect& area : fresh) Refill(area);
}

void TForm::scrollContentsBy(int, int) {
  if (zoomed_) {
    pan_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    Refill(ZoomArea());
    viewport()->update();
    return;
  }
  const QPoint now = ScrollOffset();
  const QRegion exposed = ShiftClient(scrolled_ - now);
  scrolled_ = now;
  for (const QRect& area : exposed) Refill(area);
  PlaceControls();
  viewport()->update();
}

// What was shown moves with the controls; returns the part scrolled into view.
QRegion TForm::ShiftClient(QPoint delta) {
  if (delta.isNull() || client_.isNull()) return {};
  const QImage before = client_.copy();
  const QRect all = client_.rect();
  const QRect kept = all & all.translated(delta);
  CopyRows(before, kept.topLeft() - delta, client_, kept);
  return QRegion(all) - QRegion(kept);
}

// The form colour, then the pictures of the images that lie in the area.
void TForm::Refill(const QRect& wanted) {
  const QRect area = wanted & client_.rect();
  if (area.isEmpty()) return;
  FillRows(client_, area, Color() | kOpaqueBits);
  DrawImages(area);
}

void TForm::DrawImages(const QRect& area) {
  for (const ImageControl& control : images_) {
    const QRect at = ImageRect(*control.image);
    if (zoomed_ && zoomed_->image == control.image.get()) {
      DrawZoomedImage(*control.image, at, at & area & ZoomArea());
      continue;
    }
    const QRect part = at & area;
    if (part.isEmpty()) continue;
    // The graphic draws whole; a scratch image of the part clips it.
    QImage scratch(part.size(), kCanvasFormat);
    FillRows(scratch, scratch.rect(), Color() | kOpaqueBits);
    TCanvas onScratch(&scratch);
    GuardHandler([&] {
      DrawGraphic(onScratch, at.x() - part.x(), at.y() - part.y(),
                  control.image->Picture.Graphic());
    });
    CopyRows(scratch, QPoint(0, 0), client_, part);
  }
}

// The part of a zoomed picture, from the pixels its graphic has at hand.
void TForm::DrawZoomedImage(TImage& image, const QRect& at, const QRect& part) {
  if (part.isEmpty()) return;
  GuardHandler([&] {
    TGraphic* graphic = image.Picture.Graphic();
    if (graphic == nullptr || graphic->Empty()) return;
    const ShownPixels shown = graphic->Shown();
    DrawZoomed(shown.image, zoomed_->zoom * shown.reduction, client_, part, at.topLeft());
  });
}

void TForm::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setClipRegion(event->region());
  painter.drawImage(QPoint(0, 0), client_);
  if (guidedImage_ != nullptr) {
    if (zoomed_) {
      const QRectF area(ZoomArea());
      painter.setClipRect(QRectF(area.topLeft() / Ratio(), area.size() / Ratio()),
                          Qt::IntersectClip);
    }
    PaintGuides(painter, guides_, ImageRect(*guidedImage_).topLeft(), Ratio(),
                ZoomOf(*guidedImage_));
  }
  // The first paint on the screen, not the one that rendered the first frame
  // while the window was hidden; a window manager may map the window later
  // than it was asked to.
  if (!paintedOnce_ && windowHandle() != nullptr && windowHandle()->isExposed()) {
    paintedOnce_ = true;
    // After this paint has reached the screen.
    QMetaObject::invokeMethod(
        this, [this] { ForgetFirstFrame(*this); }, Qt::QueuedConnection);
  }
}

void TForm::NoteChange(const QRect& changed) {
  dirty_ |= changed;
  if (flushQueued_) return;
  // Drawing outside any handler of ours (or inside a modal box's loop) still
  // reaches the screen once the loop runs.
  flushQueued_ = true;
  QMetaObject::invokeMethod(
      this, [this] { FlushDrawing(); }, Qt::QueuedConnection);
}

void TForm::FlushDrawing() {
  flushQueued_ = false;
  if (dirty_.isEmpty()) return;
  const QRectF device(dirty_);
  dirty_ = QRect();
  const QRect shown = QRectF(device.topLeft() / Ratio(), device.size() / Ratio()).toAlignedRect();
  viewport()->repaint(shown);
}

TForm::ImageControl* TForm::ImageAt(QPoint devicePoint) {
  for (auto it = images_.rbegin(); it != images_.rend(); ++it) {
    const bool zoomed = zoomed_ && zoomed_->image == it->image.get();
    if (zoomed && !ZoomArea().contains(devicePoint)) continue;
    if (ImageRect(*it->image).contains(devicePoint)) return &*it;
  }
  return nullptr;
}

// A left press on an image captures the mouse for it until the left button
// is released: right and middle presses meanwhile go to that image wherever
// they land, with coordinates that may lie outside it.
void TForm::Press(QMouseEvent* event, bool doubleClick) {
  const auto button = ButtonOf(event->button());
  if (!button) return;
  if (captured_ != nullptr && !(event->buttons() & Qt::LeftButton)) captured_ = nullptr;
  const QPointF at = PressPosition(*event) * Ratio();
  const QPoint device(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  const ImageControl* target = captured_ != nullptr ? ControlOf(captured_) : ImageAt(device);
  if (target == nullptr) return;
  TImage* image = target->image.get();
  if (*button == TMouseButton::mbLeft) captured_ = image;
  const QPoint origin = ImageRect(*image).topLeft();
  const double zoom = ZoomOf(*image);
  const int X = PictureIndexAt(device.x() - origin.x(), zoom);
  const int Y = PictureIndexAt(device.y() - origin.y(), zoom);
  const TShiftState shift = ShiftOf(*event, doubleClick);
  // The handler may add controls, which moves `target`: it runs from a copy.
  const TMouseEvent handler = target->onMouseDown;
  GuardHandler([&] {
    if (handler) handler(image, *button, shift, X, Y);
  });
  FlushDrawing();
}

// The unrounded position of the press, when the window saw this very press.
QPointF TForm::PressPosition(const QMouseEvent& event) {
  QPointF layout = event.position();
  if (precisePress_) {
    const QPointF precise = *precisePress_ - QPointF(viewport()->mapTo(this, QPoint(0, 0)));
    const QPointF rounding = precise - layout;
    if (std::abs(rounding.x()) <= 0.5 && std::abs(rounding.y()) <= 0.5) layout = precise;
  }
  precisePress_.reset();
  return layout;
}

void TForm::mousePressEvent(QMouseEvent* event) { Press(event, false); }
void TForm::mouseDoubleClickEvent(QMouseEvent* event) { Press(event, true); }

void TForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) captured_ = nullptr;
}

// Ctrl+wheel asks for zoom steps, a notch (120 eighths of a degree) each;
// without Ctrl the wheel scrolls, or pans a zoomed picture.
void TForm::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier) || !OnZoomWheel) {
    wheelAngle_ = 0;
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  event->accept();
  wheelAngle_ += event->angleDelta().y();
  const int steps = wheelAngle_ / 120;
  if (steps == 0) return;
  wheelAngle_ -= steps * 120;
  const QPointF at = event->position() * Ratio();
  GuardHandler([&] {
    OnZoomWheel(steps,
                QPoint(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y()))));
  });
  FlushDrawing();
}

// Qt hands widgets press positions rounded to whole layout units; at a scale
// factor above 1 that loses device pixels, so the window's own, unrounded
// position of each press is kept for the press that follows it.
bool TForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
    precisePress_ = static_cast<QMouseEvent*>(event)->position();
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void TForm::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  if (windowHandle() != nullptr) {
    windowHandle()->removeEventFilter(this);
    windowHandle()->installEventFilter(this);
  }
  MeetOuterSize();
}

bool TForm::event(QEvent* event) {
  const bool handled = QAbstractScrollArea::event(event);
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) MeetOuterSize();
  return handled;
}

// The layout gives the outer size, frame included. Once a window manager has
// framed the window (at once, or a little after it is shown) the client area
// is made what the frame leaves; without a frame the client area is it all.
void TForm::MeetOuterSize() {
  if (outerSizeMet_ || !outerSize_.isValid() || !isVisible()) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() > 0 || frame.height() > 0) {
    outerSizeMet_ = true;
    resize(outerSize_ - frame);
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  event->accept();
  emit Closed();
}
