#pragma once
// The program's bitmap resources as pictures, the way the controls load them.
#include "toolkit/picture.h"

namespace resources {

// A new picture of bitmap resource `id` (101..104 and the ids of resources.h), decoded
// afresh at each call (when a paint first draws from it) and freed with its last reference:
// nothing is cached. Throws toolkit::Error for an unknown id.
toolkit::Picture LoadResPicture(int id);

}  // namespace resources
