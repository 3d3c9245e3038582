#include "toolkit/units.h"

namespace toolkit {

// The program's constants assume 96 dpi; every backend draws at that density.
const ScreenMetrics Screen{15, 15};

}  // namespace toolkit
