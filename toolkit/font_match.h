#pragma once
// Finding the font file for a font description, through fontconfig.
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/font.h"

namespace toolkit {

struct FaceFile {
  std::string path;
  int index = 0;  // face within a collection (.ttc)
  friend bool operator==(const FaceFile&, const FaceFile&) = default;
};

// The family to ask fontconfig for. The classic Song face names map to the Song/Ming face
// shipped for Chinese text; asking fontconfig for them directly would land on its generic
// sans fallback, whose Latin glyphs and metrics look nothing like the classic face.
std::string_view FamilyForName(std::string_view name);

// The installed face of the font's family (with its weight and slant where the family has
// them). When the family is not installed, the best face for Simplified Chinese text; empty
// only when fontconfig knows no font at all.
std::optional<FaceFile> FindFace(const Font& font);

// The best face for Simplified Chinese text in the font's weight and slant, whatever its
// family.
std::optional<FaceFile> FindFallbackFace(const Font& font);

}  // namespace toolkit
