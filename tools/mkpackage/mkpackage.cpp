// mkpackage: makes an installer by appending the payload package to a built
// stub: the nine-byte header ("App.", reserved 0, total unpacked size) and a
// 7z archive (BCJ2 + LZMA, one block per file; empty folders as folder
// items), with the stub's PE TimeDateStamp set to the header's file offset.
// With --base it makes a patch instead ("Pch."): the list of the items the
// installed base version already holds, byte for byte, and an archive of the
// rest. Packing is done by the 7z program; the result is read back and
// checked before the tool reports success.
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
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kMagic[4] = {'A', 'p', 'p', '.'};
const char kPatchMagic[4] = {'P', 'c', 'h', '.'};
// Behind an archive we pack: "Sum." and the archive's SHA-256.
const char kDigestMagic[4] = {'S', 'u', 'm', '.'};
const uint64_t kHeaderSize = 9;
const uint64_t kMaxListSize = 64 << 20;
const char* const kUsage =
    "usage: mkpackage --stub STUB.exe (--files DIR [--root-files DIR2] [--base OLD_SETUP.exe]\n"
    "                 | --archive FILE.7z) --out SETUP.exe [--unpacked-size N]\n"
    "\n"
    "  --stub FILE         the built installer image the package is appended to\n"
    "  --files DIR         every file below DIR, stored under its relative path;\n"
    "                      empty folders are stored as folder items\n"
    "  --root-files DIR2   every file and empty folder below DIR2, stored as\n"
    "                      \"../\" + relative path, so that it lands in the install root\n"
    "  --archive FILE.7z   append this archive as it is instead of packing (test\n"
    "                      fixtures: other methods, damaged archives); its items\n"
    "                      are not checked\n"
    "  --base OLD_SETUP.exe  make a patch that updates the version this full\n"
    "                      installer carries: files of --files and --root-files\n"
    "                      with the same name and the same bytes in it are listed\n"
    "                      (size, SHA-256) and taken from the installed base at\n"
    "                      install time; the archive holds the rest (new and\n"
    "                      changed files, empty folders). The installer applies it only\n"
    "                      over that exact version with those files intact, and\n"
    "                      otherwise touches nothing and exits with 1642\n"
    "  --unpacked-size N   header's total unpacked size (default: the items' sum,\n"
    "                      with --base including the listed items)\n"
    "  --out FILE          the installer to write; an archive it packs is\n"
    "                      followed by \"Sum.\" and the archive's SHA-256\n"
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

enum class Package { kNone, kFull, kPatch };

// What the image carries where its time stamp points.
Package PackageKind(const std::string& image, uint64_t stampAt) {
  const uint64_t p = Le32(image, stampAt);
  if (p + kHeaderSize > image.size()) return Package::kNone;
  if (image.compare(p, 4, kMagic, 4) == 0) return Package::kFull;
  if (image.compare(p, 4, kPatchMagic, 4) == 0) return Package::kPatch;
  return Package::kNone;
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

struct Entry {
  std::string name;
  bool folder;
};

// The items `7z l -slt` lists for an archive, with their folder attribute.
std::vector<Entry> ListArchive(const fs::path& archive) {
  std::istringstream in(Run(k7z + " l -slt -ba " + Quote(archive.string()), true));
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Path = ", 0) == 0) {
      entries.push_back({line.substr(7), false});
    } else if (line.rfind("Attributes = ", 0) == 0 && !entries.empty()) {
      const std::string attr = line.substr(13);
      entries.back().folder = attr.substr(0, attr.find(' ')).find('D') != std::string::npos;
    }
  }
  return entries;
}

std::multiset<std::string> ListNames(const fs::path& archive) {
  std::multiset<std::string> names;
  for (const auto& e : ListArchive(archive)) names.insert(e.name);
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

uint64_t Le64(const std::string& s, uint64_t at) { return Le32(s, at) | static_cast<uint64_t>(Le32(s, at + 4)) << 32; }

// The length of the 7z archive at `at`, from its start header: a signed
// installer has its signature block behind the archive.
uint64_t ArchiveLength(const std::string& bytes, uint64_t at, const std::string& what) {
  if (at + 32 > bytes.size() || bytes.compare(at, 6, std::string("7z\xBC\xAF\x27\x1C", 6)) != 0)
    Fail(what + ": no 7z archive behind the package header");
  const uint64_t left = bytes.size() - at - 32, offset = Le64(bytes, at + 12), size = Le64(bytes, at + 20);
  if (offset > left || size > left - offset) Fail(what + ": the package's archive is cut short");
  return 32 + offset + size;
}

// "Sum." and the SHA-256 of the archive file, written right behind the
// archive: the installer may then leave unchanged items undecoded, since
// damage anywhere in the archive still shows.
std::string DigestTrailer(const fs::path& archive) {
  const std::string out = Run("sha256sum -- " + Quote(archive.string()), true);
  if (out.size() < 64) Fail("unexpected sha256sum output");
  std::string trailer(kDigestMagic, 4);
  for (size_t i = 0; i < 64; i += 2) trailer += static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16));
  return trailer;
}

// The version a staticconfig.xml names (its item "ZKVersionString"), or "".
std::string VersionIn(const fs::path& staticConfig) {
  if (!fs::is_regular_file(staticConfig)) return "";
  static const std::regex item(R"re(<item\s[^>]*\bid\s*=\s*["']ZKVersionString["'][^>]*>([^<]*)</item>)re");
  const std::string xml = ReadAll(staticConfig);
  std::smatch m;
  return std::regex_search(xml, m, item) ? m[1].str() : "";
}

bool SameBytes(const fs::path& a, const fs::path& b) {
  if (fs::file_size(a) != fs::file_size(b)) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) Fail("cannot read " + a.string() + " or " + b.string());
  std::vector<char> ba(1 << 20), bb(1 << 20);
  while (fa && fb) {
    fa.read(ba.data(), ba.size());
    fb.read(bb.data(), bb.size());
    if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), fa.gcount()) != 0) return false;
  }
  return true;
}

// The full installer a patch updates: its archive unpacked into a temp
// folder, the root items into a folder of their own (7z unpacks "../x" as
// "x"), and its version.
class CBasePackage {
 public:
  CBasePackage(const fs::path& setup, const fs::path& dir) : dir_(dir / "files"), rootDir_(dir / "root") {
    const fs::path archive = dir.string() + ".7z";
    {
      const std::string image = ReadAll(setup);
      const uint64_t stampAt = TimeStampOffset(image, setup.string());
      const Package kind = PackageKind(image, stampAt);
      if (kind == Package::kPatch)
        Fail(setup.string() + " is a patch; give the full installer of the version to update");
      if (kind == Package::kNone) Fail(setup.string() + " carries no package");
      const uint64_t at = Le32(image, stampAt) + kHeaderSize;
      std::ofstream out(archive, std::ios::binary);
      out.write(image.data() + at, static_cast<std::streamsize>(ArchiveLength(image, at, setup.string())));
      if (!out.flush()) Fail("cannot write " + archive.string());
    }
    for (const auto& e : ListArchive(archive))
      if (!e.folder) files_.insert(e.name);
    Progress("unpacking the base " + setup.string());
    Run(k7z + " x -y -bso0 -bsp0 -o" + Quote(dir_.string()) + " " + Quote("-x!../*") + " " + Quote(archive.string()),
        false);
    Run(k7z + " x -y -bso0 -bsp0 -o" + Quote(rootDir_.string()) + " " + Quote("-i!../*") + " " +
            Quote(archive.string()),
        false);
    fs::remove(archive);
    version_ = VersionIn(dir_ / "configurations" / "staticconfig.xml");
    if (version_.empty() || version_.find('/') != std::string::npos)
      Fail(setup.string() + " names no version in configurations/staticconfig.xml");
    CheckName(version_);
  }
  const std::string& version() const { return version_; }

  // True when the base holds a file of exactly this name with exactly these bytes.
  bool HoldsSame(const Item& item) const {
    if (item.folder || !files_.count(item.name)) return false;
    const fs::path mine = item.name.rfind("../", 0) == 0 ? rootDir_ / item.name.substr(3) : dir_ / item.name;
    return fs::is_regular_file(mine) && SameBytes(item.source, mine);
  }

 private:
  fs::path dir_, rootDir_;
  std::set<std::string> files_;
  std::string version_;
};

// An item a patch takes from the installed base.
struct Listed {
  uint64_t size;
  std::string sha256;
  std::string path;
  bool operator==(const Listed& o) const { return size == o.size && sha256 == o.sha256 && path == o.path; }
};

// SHA-256 of files below `dir`, by one run of sha256sum (coreutils); names
// hold no line breaks (CheckName), and -z writes them unescaped.
std::map<std::string, std::string> Sha256Of(const std::vector<std::string>& names, const fs::path& dir,
                                            const fs::path& temp) {
  std::map<std::string, std::string> sums;
  if (names.empty()) return sums;
  {
    std::ofstream list(temp / "hash.txt");
    for (const auto& n : names) list << n << '\n';
  }
  const std::string out = Run(
      "cd " + Quote(dir.string()) + " && xargs -d '\\n' -a " + Quote((temp / "hash.txt").string()) + " sha256sum -z --",
      true);
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\0', at);
    const std::string rec = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (rec.size() < 67) Fail("unexpected sha256sum output");
    sums[rec.substr(66)] = rec.substr(0, 64);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  for (const auto& n : names)
    if (!sums.count(n)) Fail("sha256sum gave no sum for " + n);
  return sums;
}

std::string FormatList(const std::string& base, const std::vector<Listed>& listed) {
  std::string text = "base " + base + "\n";
  for (const auto& l : listed) text += std::to_string(l.size) + " " + l.sha256 + " " + l.path + "\n";
  return text;
}

// Reads a base list back as the installer will, strictly; false when any
// line breaks the format.
bool ParseList(const std::string& text, std::string* base, std::vector<Listed>* listed) {
  if (text.find('\r') != std::string::npos || text.empty() || text.back() != '\n') return false;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line.rfind("base ", 0) != 0 || line.size() == 5) return false;
  *base = line.substr(5);
  while (std::getline(in, line)) {
    const size_t s1 = line.find(' '), s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
    if (s1 == 0 || s2 != s1 + 65 || s2 + 1 >= line.size()) return false;
    const std::string size = line.substr(0, s1), sum = line.substr(s1 + 1, 64), path = line.substr(s2 + 1);
    if (size.find_first_not_of("0123456789") != std::string::npos || size.size() > 19 ||
        sum.find_first_not_of("0123456789abcdef") != std::string::npos || path.rfind("../../", 0) == 0 ||
        (!listed->empty() && !(listed->back().path < path)))
      return false;
    listed->push_back({std::stoull(size), sum, path});
  }
  return true;
}

// The patch parts of a new version against its base: which items the list
// names and which go into the archive.
struct PatchPlan {
  std::string base;
  std::vector<Listed> listed;
  std::vector<Item> packed;
};

PatchPlan PlanPatch(const std::vector<Item>& items, const fs::path& baseSetup, const fs::path& filesDir,
                    const fs::path& rootDir, const fs::path& temp) {
  CBasePackage base(baseSetup, temp / "base");
  PatchPlan plan;
  plan.base = base.version();
  if (VersionIn(filesDir / "configurations" / "staticconfig.xml") == plan.base)
    Fail("the new version is the base's own (" + plan.base + ")");
  std::vector<std::string> same, sameRoot;
  std::map<std::string, uint64_t> sizes;
  for (const auto& item : items) {
    if (base.HoldsSame(item)) {
      const bool root = item.name.rfind("../", 0) == 0;
      (root ? sameRoot : same).push_back(root ? item.name.substr(3) : item.name);
      sizes[item.name] = item.size;
    } else {
      plan.packed.push_back(item);
    }
  }
  if (plan.packed.empty()) Fail("nothing differs from the base");
  for (const auto& [name, sum] : Sha256Of(same, filesDir, temp)) plan.listed.push_back({sizes[name], sum, name});
  for (const auto& [name, sum] : Sha256Of(sameRoot, rootDir, temp))
    plan.listed.push_back({sizes["../" + name], sum, "../" + name});
  std::sort(plan.listed.begin(), plan.listed.end(), [](const Listed& a, const Listed& b) { return a.path < b.path; });
  return plan;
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
         a == "--unpacked-size" || a == "--base") &&
        i + 1 < argc)
      opt[a] = argv[++i];
    else
      Fail("unknown or incomplete argument " + a + "\n" + kUsage);
  }
  const bool patch = opt.count("--base") != 0;
  if (patch && opt.count("--archive")) Fail("--base makes a patch from --files; it cannot be used with --archive");
  if (!opt.count("--stub") || !opt.count("--out") || opt.count("--files") + opt.count("--archive") != 1 ||
      (opt.count("--root-files") && !opt.count("--files")))
    Fail(std::string("missing or conflicting arguments\n") + kUsage);

  std::string image = ReadAll(opt["--stub"]);
  const uint64_t stampAt = TimeStampOffset(image, opt["--stub"]);
  if (PackageKind(image, stampAt) != Package::kNone)
    Fail(opt["--stub"] + " already carries a package; give the plain stub");
  if (image.size() > UINT32_MAX - kHeaderSize) Fail("the stub is too large");

  CTempFolder temp;
  fs::path archive;
  std::vector<Item> items;  // every item of the new version
  PatchPlan plan;           // with --base: the list and what is packed
  if (opt.count("--archive")) {
    archive = opt["--archive"];
  } else {
    Collect(opt["--files"], "", &items);
    if (opt.count("--root-files")) Collect(opt["--root-files"], "../", &items);
    if (items.empty()) Fail("nothing to pack");
    std::set<std::string> seen;
    for (const auto& item : items)
      if (!seen.insert(item.name).second) Fail("item stored twice: " + item.name);
    if (patch)
      plan = PlanPatch(items, opt["--base"], opt["--files"], opt.count("--root-files") ? opt["--root-files"] : "",
                       temp.path());
    else
      plan.packed = items;
    archive = temp.path() / "package.7z";
    Pack(plan.packed, opt["--files"], opt.count("--root-files") ? fs::path(opt["--root-files"]) : "", archive,
         temp.path());
  }

  uint64_t total = 0;
  for (const auto& item : items) total += item.size;
  if (opt.count("--unpacked-size")) total = std::stoull(opt["--unpacked-size"]);
  if (total > UINT32_MAX) Fail("the unpacked size does not fit the header's 32 bits");

  Progress("writing " + opt["--out"]);
  // A given archive goes in as it is: fixtures may be cut short or damaged.
  const std::string digest = opt.count("--archive") ? "" : DigestTrailer(archive);
  const std::string arc = ReadAll(archive) + digest;
  const uint32_t p = static_cast<uint32_t>(image.size());
  PutLe32(image, stampAt, p);
  std::string header(patch ? kPatchMagic : kMagic, 4);
  header += '\0';
  header.append(4, '\0');
  PutLe32(header, 5, static_cast<uint32_t>(total));
  if (patch) {
    const std::string list = FormatList(plan.base, plan.listed);
    if (list.size() > kMaxListSize) Fail("the base list is larger than 64 MiB");
    header.append(4, '\0');
    PutLe32(header, kHeaderSize, static_cast<uint32_t>(list.size()));
    header += list;
  }
  {
    std::ofstream out(opt["--out"], std::ios::binary | std::ios::trunc);
    out << image << header << arc;
    if (!out.flush()) Fail("cannot write " + opt["--out"]);
  }

  // Read the result back: the header where the time stamp says, a patch's
  // list parsed as the installer reads it, the archive after it, and (when
  // we packed it) exactly the expected items.
  Progress("checking " + opt["--out"]);
  const std::string written = ReadAll(opt["--out"]);
  const uint64_t back = Le32(written, stampAt);
  uint64_t at = back + kHeaderSize;
  bool good = back == p && PackageKind(written, stampAt) == (patch ? Package::kPatch : Package::kFull) &&
              Le32(written, back + 5) == total;
  if (good && patch) {
    const uint64_t length = at + 4 <= written.size() ? Le32(written, at) : UINT64_MAX;
    std::string base;
    std::vector<Listed> listed;
    good = length <= kMaxListSize && at + 4 + length <= written.size() &&
           ParseList(written.substr(at + 4, length), &base, &listed) && base == plan.base && listed == plan.listed;
    at += 4 + length;
  }
  if (!good || written.compare(at, std::string::npos, arc) != 0) Fail("read-back check of " + opt["--out"] + " failed");
  if (!items.empty()) {
    // The digest lies where the installer looks for it: at the archive's end.
    const uint64_t length = ArchiveLength(written, at, opt["--out"]);
    if (written.compare(at + length, std::string::npos, digest) != 0)
      Fail("the archive's digest is not right behind it in " + opt["--out"]);
    const fs::path tail = temp.path() / "check.7z";
    {
      std::ofstream t(tail, std::ios::binary);
      t << written.substr(at, length);
    }
    std::multiset<std::string> expected;
    for (const auto& item : plan.packed) expected.insert(item.name);
    if (ListNames(tail) != expected) Fail("the packed archive does not list the expected items");
  }
  size_t folders = 0;
  for (const auto& item : items) folders += item.folder ? 1 : 0;
  if (patch)
    Progress("done: patch from " + plan.base + ": " + std::to_string(items.size()) + " items (" +
             std::to_string(folders) + " empty folders), " + std::to_string(plan.listed.size()) +
             " taken from the base, " + std::to_string(plan.packed.size()) + " in the archive; " +
             std::to_string(total) + " bytes unpacked; patch of " + std::to_string(written.size()) +
             " bytes, package at offset " + std::to_string(p));
  else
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
