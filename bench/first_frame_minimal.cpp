// The yardsticks for bench/first_frame.py, plain Qt 6 Widgets windows:
//   first_frame_minimal PICTURE        the picture and two buttons where
//                                      swivlet shows them, nothing else;
//   first_frame_minimal --fit PICTURE  the picture read whole with
//                                      QImageReader (no scaled read), shown
//                                      scaled to fit where swivlet fits a
//                                      picture too big for the screen: a
//                                      window on the whole available area,
//                                      the picture from (89, 1) in the area
//                                      8 pixels off its right edge and 51
//                                      off its bottom.
#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <cstring>

namespace {

int Fitted(const char* path) {
  QWidget window;
  window.setWindowTitle("Rotate the selected  part");
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  window.setGeometry(screen);
  QImageReader reader(QString::fromLocal8Bit(path));
  const QImage whole = reader.read();
  const QSize area(screen.width() - 89 - 8, screen.height() - 51);
  const QImage fitted = whole.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  auto* picture = new QLabel(&window);
  picture->setPixmap(QPixmap::fromImage(fitted));
  picture->move(89, 1);
  picture->adjustSize();
  const int top = 1 + fitted.height() + 17;
  auto* test = new QPushButton("test", &window);
  test->setGeometry(72, top, 65, 25);
  auto* rotate = new QPushButton("rotate", &window);
  rotate->setGeometry(160, top, 65, 25);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "--fit") == 0) return Fitted(argv[2]);
  if (argc < 2) return 2;
  QWidget window;
  window.setWindowTitle("Rotate the selected  part");
  window.setGeometry(295, 184, 304, 369);
  auto* picture = new QLabel(&window);
  picture->setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
  picture->move(89, 1);
  picture->adjustSize();
  auto* test = new QPushButton("test", &window);
  test->setGeometry(72, 296, 65, 25);
  auto* rotate = new QPushButton("rotate", &window);
  rotate->setGeometry(160, 296, 65, 25);
  window.show();
  return app.exec();
}
