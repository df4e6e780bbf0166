// The yardstick for bench/first_frame.py: a plain Qt 6 Widgets window that
// shows the picture file given and two buttons where swivlet shows them, and
// nothing else.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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
