#pragma once

#include <QByteArray>

class QQuickWindow;

namespace quillarene::test {
class FakeCloud;
}

namespace quillarene::bench {

// A 920x430 JPEG of one flat colour, the i-th of a colour wheel.
QByteArray artJpeg(int i);

// Makes `cloud` answer "/art/<n>.jpg" with one of 24 such pictures.
void serveArt(test::FakeCloud& cloud);

// CPU time in ms used so far by this process's threads: the software rasteriser's workers
// (llvmpipe) and the main thread, which builds the scene and runs QML. Frame intervals on a
// shared machine follow the load; these do not.
struct CpuUse {
    double raster = 0;
    double main = 0;
};
CpuUse cpuUse();

// A still screen redrawn back to back for `ms`: the median frame interval, and the CPU a frame
// of the rasteriser and of the main thread, in ms.
struct StillFrames {
    double interval = 0, raster = 0, main = 0;
};
StillFrames stillFrames(QQuickWindow* window, int ms);

}  // namespace quillarene::bench
