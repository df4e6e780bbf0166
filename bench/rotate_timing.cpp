// Measures, in the running window, the time from a click on "rotate" to the
// block painted on the screen for the largest block the picture allows
// (N = 340, its diagonal), and the same with one canvas write per pixel, at
// the layout's size and in a window large enough for the whole block.
// Not a test: it prints figures. Run it offscreen or on a display.
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Swivlet0/form.h"
#include "Swivlet0/selection.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "platform/application.h"

namespace {

template <class Paint>
void Measure(const char* what, Paint paint) {
  std::vector<double> ms;
  for (int run = 0; run < 30; ++run) {
    QElapsedTimer timer;
    timer.start();
    paint();
    QCoreApplication::processEvents();  // hands the painted window to the display
    ms.push_back(timer.nsecsElapsed() / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-46s min %6.2f ms  median %6.2f ms  max %6.2f ms  (%zu runs)\n", what, ms.front(),
              ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  Initialize();
  {
    TApplication application(argc, argv);
    application.CreateForm(Form1);
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    FirstPoint = {0, 278};  // presses on the top-left and bottom-right pixels
    SecondPoint = {198, 1};
    for (const QSize size : {Form1->size(), QSize(720, 720)}) {
      Form1->resize(size);  // the second size shows the whole 681 x 681 block
      QCoreApplication::processEvents();
      std::printf("platform %s, client %dx%d device pixels\n",
                  qPrintable(QGuiApplication::platformName()), Form1->Canvas.Width(),
                  Form1->Canvas.Height());
      Measure("click on \"rotate\" to painted block, N = 340",
              [] { QTest::mouseClick(Form1->btnRotate, Qt::LeftButton); });
      Measure("the same, one canvas write per pixel", [] {
        const Rotation r = RotationFromEdge(FirstPoint, SecondPoint, RadToDegFactor);
        DrawRotatedBlockReference(Form1->Canvas, *Form1->Image1, r.centre.x, r.centre.y, r.N,
                                  r.angle, DegToRadFactor);
        Form1->FlushDrawing();
      });
    }
  }
  Finalize();
  return 0;
}
