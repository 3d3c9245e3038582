// The resources linked into orvane.exe, read back from the built program as Explorer and the
// system read them: the icon first, the skin bitmaps, the version and the manifest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

class ExeResources : public testing::Test {
 protected:
  void SetUp() override {
    exe_ = LoadLibraryExA(ORVANE_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe_, nullptr) << "cannot open " << ORVANE_EXE;
  }
  void TearDown() override {
    if (exe_) FreeLibrary(exe_);
  }
  std::string Resource(LPCSTR type, LPCSTR name) const {
    HRSRC r = FindResourceA(exe_, name, type);
    if (r == nullptr) return {};
    HGLOBAL g = LoadResource(exe_, r);
    const char* bytes = g ? static_cast<const char*>(LockResource(g)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(exe_, r)) : std::string();
  }
  HMODULE exe_ = nullptr;
};

// The system calls it with its own calling convention (stdcall on 32-bit), which a lambda
// cannot be given.
BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
  reinterpret_cast<std::vector<ULONG_PTR>*>(out)->push_back(reinterpret_cast<ULONG_PTR>(name));
  return TRUE;
}

TEST_F(ExeResources, TheIconComesFirstWithTheSkinBitmapsBesideIt) {
  std::vector<ULONG_PTR> icons;
  EnumResourceNamesA(exe_, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, CollectName,
                     reinterpret_cast<LONG_PTR>(&icons));
  ASSERT_FALSE(icons.empty());
  EXPECT_EQ(icons.front(), 1u);  // the first icon group is the one Explorer shows
  const std::string group = Resource(MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(1));
  ASSERT_GE(group.size(), 6u);
  EXPECT_GE(static_cast<unsigned char>(group[4]), 1);  // at least one image

  for (int id : {101, 102, 103, 104}) {
    const std::string bitmap = Resource(MAKEINTRESOURCEA(2) /* RT_BITMAP */, MAKEINTRESOURCEA(id));
    ASSERT_GE(bitmap.size(), sizeof(BITMAPINFOHEADER)) << id;
    EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data())->biSize, sizeof(BITMAPINFOHEADER)) << id;
  }
}

TEST_F(ExeResources, TheManifestListsTheSupportedSystems) {
  const std::string manifest = Resource(MAKEINTRESOURCEA(24) /* RT_MANIFEST */, MAKEINTRESOURCEA(1));
  EXPECT_NE(manifest.find("asInvoker"), std::string::npos);
  // Windows 10 and 11, and 7.
  EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos);
}

TEST_F(ExeResources, TheVersionIsTheProjectsInChinese) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(ORVANE_EXE, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(ORVANE_EXE, 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, DWORD(ORVANE_VERSION_MAJOR) << 16 | ORVANE_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\080403a8\\FileVersion", reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, ORVANE_VERSION_STRING);
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\080403a8\\ProductName", reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, "Orvane\xc4\xda\xb4\xe6\xd5\xfb\xc0\xed\xc6\xf7");  // "Orvane内存整理器" in GBK
}

}  // namespace
