#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/error_numbers.h"

namespace kudo {
namespace {

// A host tree held in memory: each folder with its entry names.
const std::map<std::string, std::vector<std::string>> kTree = {
    {"/", {"home", "srv"}},
    {"/home", {"bbs"}},
    {"/home/bbs", {"MAIN.CFG", "kudo.cfg", "data", "Msgs", "Dup"}},
    {"/home/bbs/data", {"UserFile.dat", "net.1", "caf\x82.txt"}},
    {"/home/bbs/Msgs", {"general.msg"}},
    {"/home/bbs/Dup", {"abc", "Abc", "ABC"}},
    {"/srv", {"dosc"}},
    {"/srv/dosc", {"VBBS"}},
    {"/srv/dosc/VBBS", {"Data"}},
    {"/srv/dosc/VBBS/Data", {"users.dat"}},
};

int ListTree(const std::string& folder, std::vector<std::string>* names) {
  const auto it = kTree.find(folder);
  if (it == kTree.end()) return ENOENT;
  *names = it->second;
  return 0;
}

// True when `path` is an entry of kTree, exactly as written.
bool InTree(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const auto it = kTree.find(slash == 0 ? "/" : path.substr(0, slash));
  if (it == kTree.end()) return false;
  const std::string entry = path.substr(slash + 1);
  return std::find(it->second.begin(), it->second.end(), entry) != it->second.end();
}

// Drive layouts: C is always /srv/dosc; E and F may hold the current
// directory /home/bbs.
DosPathBase Base(int layout) {
  DosPathBase base{"/home/bbs", {}};
  base.drives['C' - 'A'] = "/srv/dosc/";
  if (layout >= 1) base.drives['E' - 'A'] = "/home";
  if (layout >= 2) base.drives['F' - 'A'] = "/home//bbs";
  return base;
}

struct Case {
  std::string name;
  int layout;
  std::string expected;  // the host path, when error is 0
  int error;
};

TEST(DosPath, ResolvesNamesAgainstTheHostTree) {
  const Case cases[] = {
      // Relative names, matched case-insensitively where not exact.
      {"MAIN.CFG", 0, "/home/bbs/MAIN.CFG", 0},
      {"main.cfg", 0, "/home/bbs/MAIN.CFG", 0},
      {"KUDO.CFG", 0, "/home/bbs/kudo.cfg", 0},
      {"DATA\\USERFILE.DAT", 0, "/home/bbs/data/UserFile.dat", 0},
      {"DATA/NET.1", 0, "/home/bbs/data/net.1", 0},
      {"DATA  \\NET.1   ", 0, "/home/bbs/data/net.1", 0},
      {"KUDOFAIL.TXT  ", 0, "/home/bbs/KUDOFAIL.TXT", 0},
      {"MSGS\\\\GENERAL.MSG", 0, "/home/bbs/Msgs/general.msg", 0},
      {".\\DATA\\..\\MAIN.CFG", 0, "/home/bbs/MAIN.CFG", 0},
      {"..\\BBS\\DATA\\NET.1", 0, "/home/bbs/data/net.1", 0},
      // An exact entry wins; otherwise the first match in byte order.
      {"DUP\\abc", 0, "/home/bbs/Dup/abc", 0},
      {"DUP\\aBC", 0, "/home/bbs/Dup/ABC", 0},
      // A missing last component keeps the name as written.
      {"DATA\\KUDO.DAT", 0, "/home/bbs/data/KUDO.DAT", 0},
      {"Data\\New.Txt", 0, "/home/bbs/data/New.Txt", 0},
      // Only ASCII letters fold; code page 437 bytes above 127 match as
      // they stand.
      {"DATA\\CAF\x82.TXT", 0, "/home/bbs/data/caf\x82.txt", 0},
      {"DATA\\CAF\x90.TXT", 0, "/home/bbs/data/CAF\x90.TXT", 0},
      // A missing folder on the way.
      {"NOPE\\KUDO.DAT", 0, "", kPathNotFound},
      {"DATA\\NOPE\\..\\NET.1", 0, "", kPathNotFound},
      // Drive letters.
      {"C:\\VBBS\\DATA\\USERS.DAT", 0, "/srv/dosc/VBBS/Data/users.dat", 0},
      {"c:\\vbbs\\data\\", 0, "/srv/dosc/VBBS/Data", 0},
      {"C:VBBS", 0, "/srv/dosc/VBBS", 0},
      {"C:\\..\\..\\VBBS", 0, "/srv/dosc/VBBS", 0},
      {"D:\\KUDO.DAT", 0, "", kPathNotFound},
      {"d:KUDO.DAT", 0, "", kPathNotFound},
      // The root of the current drive: "/" when no mapping holds the
      // current directory, else the deepest mapped folder that does.
      {"\\HOME\\BBS\\MAIN.CFG", 0, "/home/bbs/MAIN.CFG", 0},
      {"\\BBS\\MAIN.CFG", 1, "/home/bbs/MAIN.CFG", 0},
      {"E:MAIN.CFG", 1, "/home/bbs/MAIN.CFG", 0},
      {"E:\\BBS\\DATA\\NET.1", 1, "/home/bbs/data/net.1", 0},
      {"..\\..\\BBS", 1, "/home/bbs", 0},
      {"\\MAIN.CFG", 2, "/home/bbs/MAIN.CFG", 0},
      {"..\\MAIN.CFG", 2, "/home/bbs/MAIN.CFG", 0},
      {"\\", 0, "/", 0},
      // Bad names.
      {"", 0, "", kBadFileName},
      {std::string("MAIN\0.CFG", 9), 0, "", kBadFileName},
  };
  // Looking a component up as written first must not change any result.
  for (const bool lookUpFirst : {false, true}) {
    for (const Case& c : cases) {
      std::string path = "unset";
      const int rc = lookUpFirst ? ResolveDosPath(c.name, Base(c.layout), ListTree, InTree, &path)
                                 : ResolveDosPath(c.name, Base(c.layout), ListTree, &path);
      const std::string trace =
          "name " + c.name + ", layout " + std::to_string(c.layout) + (lookUpFirst ? ", look-up" : "");
      EXPECT_EQ(rc, c.error) << trace;
      if (c.error == 0) {
        EXPECT_EQ(path, c.expected) << trace;
      }
    }
  }
}

TEST(DosPath, ListsOnlyTheFoldersOfComponentsNotFoundAsWritten) {
  std::vector<std::string> listed;
  const FolderLister recordingList = [&](const std::string& folder, std::vector<std::string>* names) {
    listed.push_back(folder);
    return ListTree(folder, names);
  };
  std::string path;
  for (const char* exact : {"MAIN.CFG", "data\\net.1", "Msgs\\general.msg",
                            "C:\\VBBS\\Data\\users.dat", "data\\KUDO.DAT"}) {
    ASSERT_EQ(ResolveDosPath(exact, Base(0), recordingList, InTree, &path), 0) << exact;
  }
  // The last one is a new file: its folder is listed for a match in
  // another case, and only that folder.
  EXPECT_EQ(listed, std::vector<std::string>{"/home/bbs/data"});
  listed.clear();
  ASSERT_EQ(ResolveDosPath("DATA\\net.1", Base(0), recordingList, InTree, &path), 0);
  EXPECT_EQ(path, "/home/bbs/data/net.1");
  EXPECT_EQ(listed, std::vector<std::string>{"/home/bbs"});
}

TEST(DosPath, TakesAFolderThatCannotBeListedAsWritten) {
  const FolderLister denied = [](const std::string&, std::vector<std::string>*) { return EACCES; };
  std::string path;
  ASSERT_EQ(ResolveDosPath("Data\\NET.1", Base(0), denied, &path), 0);
  EXPECT_EQ(path, "/home/bbs/Data/NET.1");
}

// The split every user of the name rules starts from, the overlay's
// lookup of a last component among them.
TEST(DosPath, SplitsANameIntoDriveAndComponents) {
  struct Case {
    const char* name;
    int drive;
    bool rooted;
    std::vector<std::string> components;
    bool endsInSeparator;
  };
  const Case cases[] = {
      {"KUDO.DAT", -1, false, {"KUDO.DAT"}, false},
      {"c:\\Data\\\\KUDO.DAT  ", 2, true, {"Data", "KUDO.DAT"}, false},
      {"D:data/ MSGS /", 3, false, {"data", " MSGS"}, true},
      {"DATA\\  ", -1, false, {"DATA"}, true},
      {"1:KUDO.DAT", -1, false, {"1:KUDO.DAT"}, false},
      {"C:", 2, false, {}, false},
      {"..\\.", -1, false, {"..", "."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DosName split = SplitDosName(c.name);
    EXPECT_EQ(split.drive, c.drive);
    EXPECT_EQ(split.rooted, c.rooted);
    EXPECT_EQ(split.components, c.components);
    EXPECT_EQ(split.endsInSeparator, c.endsInSeparator);
  }
}

}  // namespace
}  // namespace kudo
