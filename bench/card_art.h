#pragma once

#include <QByteArray>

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

}  // namespace quillarene::bench
