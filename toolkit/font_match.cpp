/*
 * Turns a font description into a font file and face index by asking fontconfig for its best match
 * and then judging the answer. FindFace translates the name through the alias table and keeps the
 * match only if the family is right or the request was generic; otherwise it goes on to
 * FindFallbackFace, which matches by language instead of family. Both routes build a pattern, run
 * it through Match and read the result with FileOf. Results are not cached here, so each lookup
 * matches anew.
 */
#include "toolkit/font_match.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <memory>

namespace toolkit {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

constexpr std::string_view kSongFamily = "AR PL UMing CN";

struct Alias {
  std::string_view name;
  std::string_view family;
};
constexpr std::array kAliases{
    Alias{"宋体", kSongFamily},
    Alias{"SimSun", kSongFamily},
    Alias{"新宋体", kSongFamily},
    Alias{"NSimSun", kSongFamily},
};

// Family names compare as fontconfig compares them: ASCII case and blanks do not count.
bool SameFamily(std::string_view a, std::string_view b) {
  // Bytes outside A to Z pass unchanged, so UTF-8 names such as 宋体 compare byte for byte.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  std::size_t i = 0, j = 0;
  for (;;) {
    while (i < a.size() && a[i] == ' ') ++i;
    while (j < b.size() && b[j] == ' ') ++j;
    // Blanks are skipped before this test, so "Sim Sun " equals "SimSun", while "SimSun" against
    // "SimSunB" fails because only one side has run out.
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (lower(a[i]) != lower(b[j])) return false;
    ++i;
    ++j;
  }
}

// Generic names stand for whatever the desktop configures, so any face they give is right.
bool IsGenericFamily(std::string_view family) {
  for (std::string_view generic : {"serif", "sans-serif", "sans", "monospace", "mono", "system-ui"}) {
    if (SameFamily(family, generic)) return true;
  }
  return false;
}

PatternPtr StylePattern(const Font& font) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return nullptr;
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

// Changes the caller's pattern: the configuration's rules go in first, then defaults for what is
// still unset, and FcFontMatch needs both done beforehand.
PatternPtr Match(FcPattern* pattern) {
  if (!FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) return nullptr;
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern, &result));
  if (result != FcResultMatch) return nullptr;
  return match;
}

bool HasFamily(FcPattern* match, std::string_view family) {
  FcChar8* value = nullptr;
  // A face can carry several family names, for instance localised ones, so each is tried until the
  // index runs out.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (SameFamily(reinterpret_cast<const char*>(value), family)) return true;
  }
  return false;
}

std::optional<FaceFile> FileOf(FcPattern* match) {
  FcChar8* path = nullptr;
  // The path belongs to the pattern; FaceFile copies it into its own string before the caller's
  // PatternPtr frees the match.
  if (FcPatternGetString(match, FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return FaceFile{reinterpret_cast<const char*>(path), index};
}

std::optional<FaceFile> FindByFamily(const Font& font, std::string_view family) {
  if (family.empty()) return std::nullopt;
  PatternPtr pattern = StylePattern(font);
  if (!pattern) return std::nullopt;
  // A string_view need not end in a null byte, which fontconfig requires, hence the copy.
  const std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  PatternPtr match = Match(pattern.get());
  // fontconfig always answers with something; a face of another family means the one asked
  // for is not installed, and its generic fallback is not chosen for Chinese text.
  if (!match || !(IsGenericFamily(family) || HasFamily(match.get(), family))) return std::nullopt;
  return FileOf(match.get());
}

}  // namespace

// An unmapped name comes back as a view of the argument, so the result must not outlive the
// caller's string.
std::string_view FamilyForName(std::string_view name) {
  for (const Alias& alias : kAliases) {
    if (SameFamily(name, alias.name)) return alias.family;
  }
  return name;
}

std::optional<FaceFile> FindFace(const Font& font) {
  if (!FcInit()) return std::nullopt;
  if (auto face = FindByFamily(font, FamilyForName(font.Name))) return face;
  return FindFallbackFace(font);
}

std::optional<FaceFile> FindFallbackFace(const Font& font) {
  if (!FcInit()) return std::nullopt;
  PatternPtr pattern = StylePattern(font);
  if (!pattern) return std::nullopt;
  // No family is added, so language and style steer the match.
  FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
  PatternPtr match = Match(pattern.get());
  if (!match) return std::nullopt;
  return FileOf(match.get());
}

}  // namespace toolkit
