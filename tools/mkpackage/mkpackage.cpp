// mkpackage: makes an installer by appending the payload package to a built
// stub: the nine-byte header ("App.", reserved 0, total unpacked size) and a
// 7z archive (BCJ2 + LZMA, one block per file; empty folders as folder
// items), with the stub's PE TimeDateStamp set to the header's file offset.
// Packing is done by the 7z program; the result is read back and checked
// before the tool reports success.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kMagic[4] = {'A', 'p', 'p', '.'};
const uint64_t kHeaderSize = 9;
const char* const kUsage =
    "usage: mkpackage --stub STUB.exe (--files DIR [--root-files DIR2] | --archive FILE.7z)\n"
    "                 --out SETUP.exe [--unpacked-size N]\n"
    "\n"
    "  --stub FILE         the built installer image the package is appended to\n"
    "  --files DIR         every file below DIR, stored under its relative path;\n"
    "                      empty folders are stored as folder items\n"
    "  --root-files DIR2   every file and empty folder below DIR2, stored as\n"
    "                      \"../\" + relative path, so that it lands in the install root\n"
    "  --archive FILE.7z   append this archive as it is instead of packing (test\n"
    "                      fixtures: other methods, damaged archives); its items\n"
    "                      are not checked\n"
    "  --unpacked-size N   header's total unpacked size (default: the items' sum)\n"
    "  --out FILE          the installer to write\n"
    "  --help              this text\n"
    "\n"
    "Packing needs the 7z program (p7zip-full or 7zip).\n";

struct Error {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Error{text}; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::string& s, uint64_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(std::string& s, uint64_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Offset of the TimeDateStamp field, after checking that it lies in the image.
uint64_t TimeStampOffset(const std::string& image, const std::string& what) {
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') Fail(what + " is not a PE image (no MZ header)");
  const uint64_t e = Le32(image, 0x3C);
  if (e + 24 > image.size() || image.compare(e, 4, std::string("PE\0\0", 4)) != 0)
    Fail(what + " has no PE signature at e_lfanew");
  return e + 8;
}

// True when the image already carries a package where its time stamp points.
bool HasPackage(const std::string& image, uint64_t stampAt) {
  const uint64_t p = Le32(image, stampAt);
  return p + kHeaderSize <= image.size() && image.compare(p, 4, kMagic, 4) == 0;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command; its standard output is returned when `capture`.
std::string Run(const std::string& cmd, bool capture) {
  std::string out;
  FILE* f = popen((cmd + (capture ? "" : " >&2")).c_str(), "r");
  if (!f) Fail("cannot run: " + cmd);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int status = pclose(f);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("command failed: " + cmd);
  return out;
}

// 7z reads and writes names in UTF-8 whatever the caller's locale says.
const std::string k7z = "LC_ALL=C.UTF-8 7z";

struct Item {
  fs::path source;
  std::string name;  // as stored: '/'-separated, "../" for root items
  uint64_t size;
  bool folder;  // an empty folder, stored as a folder item
};

// The installer refuses names Windows cannot hold as they are (and 7z would
// read "*" and "?" in its list file as wildcards): refuse them here first.
void CheckName(const std::string& rel) {
  std::string part;
  for (size_t i = 0; i <= rel.size(); ++i) {
    const char c = i < rel.size() ? rel[i] : '/';
    if (c == '/') {
      if (part.empty() || part.back() == '.' || part.back() == ' ') Fail("file name not usable on Windows: " + rel);
      part.clear();
    } else if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"|?*\\", c)) {
      Fail("file name not usable on Windows: " + rel);
    } else {
      part += c;
    }
  }
}

// Files, and folders with nothing in them: an application may expect a
// folder to exist. A folder that holds anything comes with its contents.
void Collect(const fs::path& dir, const std::string& prefix, std::vector<Item>* items) {
  if (!fs::is_directory(dir)) Fail(dir.string() + " is not a folder");
  std::vector<fs::path> files, folders;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file())
      files.push_back(it->path());
    else if (!it->is_directory())
      Fail(it->path().string() + " is neither file nor folder");
    else if (fs::is_empty(it->path()))
      folders.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : files) {
    const std::string rel = fs::relative(f, dir).generic_string();
    CheckName(rel);
    items->push_back({f, prefix + rel, fs::file_size(f), false});
  }
  for (const auto& f : folders) {
    const std::string rel = fs::relative(f, dir).generic_string();
    CheckName(rel);
    items->push_back({f, prefix + rel, 0, true});
  }
}

// The names `7z l -slt` lists for an archive.
std::multiset<std::string> ListNames(const fs::path& archive) {
  std::istringstream in(Run(k7z + " l -slt -ba " + Quote(archive.string()), true));
  std::multiset<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Path = ", 0) == 0) names.insert(line.substr(7));
  }
  return names;
}

class CTempFolder {
 public:
  CTempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "mkpackage.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) Fail("cannot create a temp folder");
    path_ = tmpl;
  }
  ~CTempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void Progress(const std::string& text) { std::cerr << "mkpackage: " << text << std::endl; }

// Packs the items into `archive`. Root items are packed under a placeholder
// folder and renamed inside the archive afterwards, since 7z will not store
// a "../" name taken from the file system.
void Pack(const std::vector<Item>& items, const fs::path& filesDir, const fs::path& rootDir, const fs::path& archive,
          const fs::path& temp) {
  const std::string switches =
      " -t7z -m0=BCJ2 -m1=LZMA:d=27 -m2=LZMA:d=20 -m3=LZMA:d=20 -mb0:1 -mb0s1:2 -mb0s2:3"
      " -ms=off -mhc=on -scsUTF-8 -bso0 -bd" +
      std::string(isatty(2) ? " -bsp2" : " -bsp0");
  const std::string placeholder = "mkpackage-root-" + std::to_string(getpid());
  std::ofstream files(temp / "files.txt"), roots(temp / "roots.txt");
  std::vector<std::pair<std::string, std::string>> renames;
  bool anyFile = false, anyRoot = false;
  for (const auto& item : items) {
    if (item.name.rfind("../", 0) == 0) {
      const std::string rel = item.name.substr(3);
      const fs::path copy = temp / placeholder / rel;
      if (item.folder) {
        fs::create_directories(copy);
      } else {
        fs::create_directories(copy.parent_path());
        fs::copy_file(item.source, copy);
      }
      roots << placeholder << '/' << rel << '\n';
      renames.emplace_back(placeholder + "/" + rel, item.name);
      anyRoot = true;
    } else {
      files << item.name << '\n';
      anyFile = true;
    }
  }
  files.close();
  roots.close();
  if (anyFile) {
    Progress("packing " + filesDir.string());
    Run("cd " + Quote(filesDir.string()) + " && " + k7z + " a" + switches + " " +
            Quote(fs::absolute(archive).string()) + " @" + Quote((temp / "files.txt").string()),
        false);
  }
  if (anyRoot) {
    Progress("packing " + rootDir.string());
    Run("cd " + Quote(temp.string()) + " && " + k7z + " a" + switches + " " + Quote(fs::absolute(archive).string()) +
            " @" + Quote((temp / "roots.txt").string()),
        false);
    std::string cmd = k7z + " rn -bso0 -bsp0 " + Quote(archive.string());
    for (const auto& r : renames) cmd += " " + Quote(r.first) + " " + Quote(r.second);
    Run(cmd, false);
  }
}

int Main(int argc, char** argv) {
  std::map<std::string, std::string> opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if ((a == "--stub" || a == "--files" || a == "--root-files" || a == "--archive" || a == "--out" ||
         a == "--unpacked-size") &&
        i + 1 < argc)
      opt[a] = argv[++i];
    else
      Fail("unknown or incomplete argument " + a + "\n" + kUsage);
  }
  if (!opt.count("--stub") || !opt.count("--out") || opt.count("--files") + opt.count("--archive") != 1 ||
      (opt.count("--root-files") && !opt.count("--files")))
    Fail(std::string("missing or conflicting arguments\n") + kUsage);

  std::string image = ReadAll(opt["--stub"]);
  const uint64_t stampAt = TimeStampOffset(image, opt["--stub"]);
  if (HasPackage(image, stampAt)) Fail(opt["--stub"] + " already carries a package; give the plain stub");
  if (image.size() > UINT32_MAX - kHeaderSize) Fail("the stub is too large");

  CTempFolder temp;
  fs::path archive;
  std::vector<Item> items;
  if (opt.count("--archive")) {
    archive = opt["--archive"];
  } else {
    Collect(opt["--files"], "", &items);
    if (opt.count("--root-files")) Collect(opt["--root-files"], "../", &items);
    if (items.empty()) Fail("nothing to pack");
    std::set<std::string> seen;
    for (const auto& item : items)
      if (!seen.insert(item.name).second) Fail("item stored twice: " + item.name);
    archive = temp.path() / "package.7z";
    Pack(items, opt["--files"], opt.count("--root-files") ? fs::path(opt["--root-files"]) : "", archive, temp.path());
  }

  uint64_t total = 0;
  for (const auto& item : items) total += item.size;
  if (opt.count("--unpacked-size")) total = std::stoull(opt["--unpacked-size"]);
  if (total > UINT32_MAX) Fail("the unpacked size does not fit the header's 32 bits");

  Progress("writing " + opt["--out"]);
  const std::string arc = ReadAll(archive);
  const uint32_t p = static_cast<uint32_t>(image.size());
  PutLe32(image, stampAt, p);
  std::string header(kMagic, 4);
  header += '\0';
  header.append(4, '\0');
  PutLe32(header, 5, static_cast<uint32_t>(total));
  {
    std::ofstream out(opt["--out"], std::ios::binary | std::ios::trunc);
    out << image << header << arc;
    if (!out.flush()) Fail("cannot write " + opt["--out"]);
  }

  // Read the result back: the header where the time stamp says, the archive
  // after it, and (when we packed it) exactly the expected items.
  Progress("checking " + opt["--out"]);
  const std::string written = ReadAll(opt["--out"]);
  const uint64_t back = Le32(written, stampAt);
  if (back != p || !HasPackage(written, stampAt) || Le32(written, back + 5) != total ||
      written.compare(back + kHeaderSize, std::string::npos, arc) != 0)
    Fail("read-back check of " + opt["--out"] + " failed");
  if (!items.empty()) {
    const fs::path tail = temp.path() / "check.7z";
    {
      std::ofstream t(tail, std::ios::binary);
      t << written.substr(back + kHeaderSize);
    }
    std::multiset<std::string> expected;
    for (const auto& item : items) expected.insert(item.name);
    if (ListNames(tail) != expected) Fail("the packed archive does not list the expected items");
  }
  size_t folders = 0;
  for (const auto& item : items) folders += item.folder ? 1 : 0;
  Progress("done: " + std::to_string(items.size()) + " items (" + std::to_string(folders) + " empty folders), " +
           std::to_string(total) + " bytes unpacked, package at offset " + std::to_string(p));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const Error& e) {
    std::cerr << "mkpackage: " << e.text << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "mkpackage: " << e.what() << std::endl;
  }
  return 1;
}
