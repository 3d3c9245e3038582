#include "platform/linux/working_set_trim.h"

#include <malloc.h>

namespace platform::procfs {

void TrimWorkingSet() { ::malloc_trim(0); }

}  // namespace platform::procfs
