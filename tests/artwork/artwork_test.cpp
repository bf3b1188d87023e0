// Both programs' resource documents and images, read from the built program
// files next to the tests: every skin finds its image at every DPI factor,
// cut into whole cells of the size the skins code scales them to, and every
// image, recompressed for size, shows the pixels of its plain rendering.
#include <windows.h>
#include "skinui/gdiplusinc.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "skinui/dpiscale.h"
#include "skinui/resdoc.h"
#include "support/testutil.h"

namespace pt = boost::property_tree;

namespace {

// The DPI factors, in percent, that every skin image and plain rendering is checked at; 100 is the
// base the others are scaled from.
const int kPercents[] = {100, 125, 150, 200};

// Keeps GDI+ started for as long as the object lives; the suite holds one so every Bitmap decoded
// in the tests has GDI+ running under it.
class CGdiplus {
 public:
  CGdiplus() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token_, &input, nullptr);
  }
  ~CGdiplus() { Gdiplus::GdiplusShutdown(token_); }

 private:
  ULONG_PTR token_ = 0;
};

struct ImageInfo {
  UINT width = 0, height = 0, frames = 0;
};

// Decodes image bytes; false when GDI+ cannot read them.
bool Decode(const std::string& bytes, ImageInfo* info) {
  // GDI+ reads from an IStream, so the bytes are copied into movable global memory and wrapped in
  // a stream over it.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!mem) return false;
  memcpy(GlobalLock(mem), bytes.data(), bytes.size());
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  // With TRUE the stream frees the memory on its last Release; only when no stream is made does
  // the memory have to be freed here.
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
    GlobalFree(mem);
    return false;
  }
  bool ok = false;
  {
    // The Bitmap sits in its own block so it is destroyed, letting go of the stream, before the
    // stream is released below.
    Gdiplus::Bitmap image(stream);
    if (image.GetLastStatus() == Gdiplus::Ok) {
      info->width = image.GetWidth();
      info->height = image.GetHeight();
      // Frames are counted along the time dimension, the one animated GIFs use.
      GUID time = Gdiplus::FrameDimensionTime;
      info->frames = image.GetFrameCount(&time);
      ok = true;
    }
  }
  stream->Release();
  return ok;
}

// Every frame of an image as GDI+ hands it to the skins: frames selected in
// the order an animation plays them (on through the last, then round to the
// first and second again), each read as 32-bit ARGB. Empty when it does not
// decode.
std::vector<std::vector<uint32_t>> Frames(const std::string& bytes) {
  std::vector<std::vector<uint32_t>> frames;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!mem) return frames;
  memcpy(GlobalLock(mem), bytes.data(), bytes.size());
  GlobalUnlock(mem);
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) {
    GlobalFree(mem);
    return frames;
  }
  {
    Gdiplus::Bitmap image(stream);
    if (image.GetLastStatus() == Gdiplus::Ok) {
      GUID time = Gdiplus::FrameDimensionTime;
      // A still image reports no time frames, so it is treated as a single frame.
      const UINT count = std::max(image.GetFrameCount(&time), 1u);
      const UINT w = image.GetWidth(), h = image.GetHeight();
      // The loop runs count plus at most two extra steps: 1 frame gives 1 step, 2 frames give 3
      // (0, 1, 0), 4 frames give 6 (0, 1, 2, 3, 0, 1).
      for (UINT step = 0; step < count + std::min(count - 1, 2u); ++step) {
        // Only animated images select a frame; a failure ends the list early, which the caller
        // sees as a differing frame count.
        if (count > 1 && image.SelectActiveFrame(&time, step % count) != Gdiplus::Ok) break;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        Gdiplus::BitmapData data = {};
        data.Width = w;
        data.Height = h;
        // With ImageLockModeUserInputBuf GDI+ writes the converted pixels straight into this
        // buffer, so Stride must match its packed rows of w 32-bit pixels.
        data.Stride = static_cast<INT>(w * 4);
        data.PixelFormat = PixelFormat32bppARGB;
        data.Scan0 = pixels.data();
        Gdiplus::Rect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
        if (image.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppARGB,
                           &data) != Gdiplus::Ok)
          break;
        // Unlocking completes the read into pixels; the buffer is then moved into the result.
        image.UnlockBits(&data);
        frames.push_back(std::move(pixels));
      }
    }
  }
  stream->Release();
  return frames;
}

// Scales v as ScaleByDpi does at the given percent, then sets the override back to 100 so no later
// call or test keeps the temporary factor.
int Scaled(int v, int percent) {
  OverrideDpiPercent(percent);
  int s = ScaleByDpi(v);
  OverrideDpiPercent(100);
  return s;
}

// Gathers the id attribute of each child; a child without one makes get throw, which fails the
// test.
std::set<std::string> Ids(const pt::ptree& root) {
  std::set<std::string> ids;
  for (const auto& child : root) ids.insert(child.second.get<std::string>("<xmlattr>.id"));
  return ids;
}

class ArtworkTest : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  // GDI+ is started once for the whole suite and shut down after its last test, not around each
  // test.
  static void SetUpTestSuite() { gdiplus_ = new CGdiplus; }
  static void TearDownTestSuite() {
    delete gdiplus_;
    gdiplus_ = nullptr;
  }

  void SetUp() override {
    std::wstring path = testutil::ModuleDir() + L"..\\" + GetParam();
    // The program is mapped only as a data and image file, so its resources can be read without
    // running any of its code.
    module_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot open " << path;
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // Loads the XML resource with this id and returns the subtree under root, or an empty tree when
  // it is absent; the EXPECTs record a failure but let callers go on to their own emptiness
  // checks.
  pt::ptree Document(uint32_t id, const char* root) {
    std::string bytes;
    pt::ptree tree;
    EXPECT_TRUE(LoadResourceData(id, L"XML", &bytes, module_)) << id;
    EXPECT_TRUE(ParseXmlDocument(bytes, &tree)) << id;
    return tree.get_child(root, pt::ptree());
  }

  static CGdiplus* gdiplus_;
  HMODULE module_ = nullptr;
};

CGdiplus* ArtworkTest::gdiplus_ = nullptr;

TEST_P(ArtworkTest, DocumentsLoad) {
  EXPECT_TRUE(LoadStringTable(module_));
  EXPECT_TRUE(LoadSkins(module_));
  EXPECT_TRUE(LoadStyles(module_));
}

TEST_P(ArtworkTest, EverySkinHasWholeCellsAtEveryDpi) {
  pt::ptree skins = Document(202, "skins");
  ASSERT_FALSE(skins.empty());
  for (const auto& entry : skins) {
    const pt::ptree& a = entry.second.get_child("<xmlattr>");
    std::string id = a.get<std::string>("id");
    SCOPED_TRACE(id);
    int src = a.get<int>("imgsrc");
    std::string type = a.get<std::string>("type", "PNG");
    int cells = a.get<int>("statecount", 1);
    std::string rule = a.get<std::string>("rendertype", "single");
    ImageInfo base;
    for (int percent : kPercents) {
      SCOPED_TRACE(percent);
      // Resources for other factors sit at the base id plus percent times 100000: base 1234 at
      // 150% is 15001234.
      uint32_t rid = percent == 100 ? src : src + percent * 100000;
      std::string bytes;
      ASSERT_TRUE(LoadResourceData(rid, testutil::Widen(type), &bytes, module_));
      ImageInfo info;
      ASSERT_TRUE(Decode(bytes, &info));
      if (percent == 100) {
        base = info;
        // The 100% width must split into whole cells, since the per-cell width below is derived
        // from it.
        EXPECT_EQ(base.width % cells, 0u);
      }
      int cw = static_cast<int>(info.width) / cells;
      // The per-cell width is scaled before multiplying, so three 30-pixel cells must measure
      // three times scaled 30, which rounding can make differ from scaled 90.
      EXPECT_EQ(info.width, static_cast<UINT>(cells * Scaled(base.width / cells, percent)));
      EXPECT_EQ(info.height, static_cast<UINT>(Scaled(base.height, percent)));
      EXPECT_EQ(info.frames, base.frames);
      if (rule == "3cell") {
        int fixed = Scaled(a.get<int>("3CellHeadWidth"), percent) + Scaled(a.get<int>("3CellTailWidth"), percent);
        // Head and tail run along the cell's width, or its height when vertical.
        const bool across = a.get<std::string>("horizonal", "true") != "false";
        // The scaled head and tail together must leave at least one pixel for the stretched
        // middle.
        EXPECT_GT(across ? cw : static_cast<int>(info.height), fixed);
      } else if (rule == "9cell") {
        // Entries stay 0 if the attribute holds fewer than eight numbers; the second and third
        // values are checked against the cell width, the first and fourth against the height, each
        // scaled on its own.
        int p[8] = {};
        sscanf(a.get<std::string>("9CellParams").c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3], &p[4],
               &p[5], &p[6], &p[7]);
        EXPECT_GT(cw, Scaled(p[1], percent) + Scaled(p[2], percent));
        EXPECT_GT(static_cast<int>(info.height), Scaled(p[0], percent) + Scaled(p[3], percent));
      }
    }
    // A skin typed GIF must be animated, not a single still frame.
    if (type == "GIF") EXPECT_GT(base.frames, 1u);
  }
}

// Every skin, style and string the message box names is in the documents.
TEST_P(ArtworkTest, MessageBoxNamesKnownSkinsStylesAndStrings) {
  std::set<std::string> skins = Ids(Document(202, "skins"));
  std::set<std::string> styles = Ids(Document(203, "styles"));
  std::set<std::string> strings = Ids(Document(201, "strings"));
  pt::ptree window = Document(501, "window");
  ASSERT_FALSE(window.empty());
  int controls = 0;
  // Recursive walk over the window tree; std::function lets the lambda call itself.
  std::function<void(const pt::ptree&)> walk = [&](const pt::ptree& node) {
    for (const auto& child : node) {
      // Property trees keep a node's attributes in a child named <xmlattr>, so each node that has
      // attributes is counted once here.
      if (child.first == "<xmlattr>") {
        ++controls;
        for (const auto& attr : child.second) {
          const std::string& name = attr.first;
          std::string value = attr.second.data();
          if (name == "skin" || name == "skinbg") EXPECT_TRUE(skins.count(value)) << value;
          if (name == "style") EXPECT_TRUE(styles.count(value)) << value;
          // A caption must be "~" followed by the id of an entry in the string table.
          if (name == "caption") EXPECT_TRUE(value[0] == '~' && strings.count(value.substr(1))) << value;
        }
      } else if (child.first != "<xmlcomment>") {
        walk(child.second);
      }
    }
  };
  walk(window.get_child("view"));
  EXPECT_EQ(controls, 9);  // view, div, title, close, icon, message and three buttons
}

// The build keeps each image's plain rendering (every frame whole, no
// recompression) beside the one built into the program; art/images.txt in
// the program's build folder lists them.
TEST_P(ArtworkTest, EveryImageShowsThePixelsOfItsPlainRendering) {
  std::wstring program = GetParam();
  // Each program's build folder comes from its own environment variable; without it the test is
  // skipped rather than failed.
  std::string var = program == L"installer.exe" ? "TARROW_ART_INSTALLER" : "TARROW_ART_UNINSTALL";
  const char* dir = std::getenv(var.c_str());
  if (!dir) GTEST_SKIP() << "no " << var;
  // The variable holds a slash-separated path, turned here into a backslash path under drive Z:.
  std::wstring base = L"Z:" + testutil::Widen(dir);
  std::replace(base.begin(), base.end(), L'/', L'\\');
  std::string index;
  ASSERT_TRUE(testutil::ReadFile(base + L"\\images.txt", &index));
  std::istringstream lines(index);
  uint32_t id = 0;
  std::string file;
  int percent = 0, images = 0;
  // Each index entry is a resource id, file name and percent; reading stops at the end or at the
  // first entry that does not parse.
  while (lines >> id >> file >> percent) {
    SCOPED_TRACE(file + " at " + std::to_string(percent) + "%");
    const std::string ext = file.substr(file.rfind('.'));
    // The plain file takes ".plain" before the extension: logo.png becomes logo.plain.png.
    const std::string plainName = file.substr(0, file.size() - ext.size()) + ".plain" + ext;
    std::string built, plain;
    ASSERT_TRUE(LoadResourceData(percent == 100 ? id : id + percent * 100000, ext == ".gif" ? L"GIF" : L"PNG", &built,
                                 module_));
    ASSERT_TRUE(
        testutil::ReadFile(base + L"\\" + std::to_wstring(percent) + L"\\" + testutil::Widen(plainName), &plain));
    const auto got = Frames(built), want = Frames(plain);
    // An empty plain rendering means it did not decode, which would otherwise let an empty built
    // result compare equal.
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t f = 0; f < got.size(); ++f) {
      ASSERT_EQ(got[f].size(), want[f].size()) << "frame step " << f;
      size_t differ = 0;
      // Differing pixels are counted so the failure reports how many, instead of stopping at the
      // first.
      for (size_t i = 0; i < got[f].size(); ++i) differ += got[f][i] != want[f][i];
      EXPECT_EQ(differ, 0u) << "pixels differ at frame step " << f;
    }
    ++images;
  }
  // An index that yields no entries would otherwise pass without checking anything.
  EXPECT_GT(images, 0);
}

// Every test runs once for each program file.
INSTANTIATE_TEST_SUITE_P(Programs, ArtworkTest, ::testing::Values(L"installer.exe", L"Uninstall.exe"));

}  // namespace
