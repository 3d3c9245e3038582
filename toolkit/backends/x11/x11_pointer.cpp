/*
 * Records plain leaves until Entered clears them.
 */
#include "toolkit/backends/x11/x11_pointer.h"

#include <X11/X.h>

namespace toolkit {

void X11PointerPresence::Left(int mode, int detail) {
  // Other leaves keep away_ unchanged, even when true.
  if (mode == NotifyNormal && detail != NotifyInferior) away_ = true;
}

}  // namespace toolkit
