#include "resources/resources.h"
#include "toolkit/text/font_table.h"

namespace toolkit {

const GlyphTable& BuiltInGlyphs() {
  // Read once; it only points into the embedded bytes, which live as long as the program.
  static const GlyphTable table(resources::Find(resources::kGlyphTable));
  return table;
}

}  // namespace toolkit
