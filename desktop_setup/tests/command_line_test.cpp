/*
 * Checks both builders with gtest: a table of manager and launcher paths with their expected
 * lines, the description path on its own, long paths, and the length limit.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct S_case {
  const char* name;
  const char* manager;
  const char* module;
  bool ok;
  const char* expected;
};

const S_case kCases[] = {
  { "blanks in both paths", "C:\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE",
    "C:\\Kova Setup\\desktop_setup.exe", true,
    "\"C:\\Program Files\\Microsoft ActiveSync\\CEAPPMGR.EXE\" \"C:\\Kova Setup\\Kova player.ini\"" },
  { "no blanks", "C:\\Sync\\CEAPPMGR.EXE", "D:\\setup\\desktop_setup.exe", true,
    "\"C:\\Sync\\CEAPPMGR.EXE\" \"D:\\setup\\Kova player.ini\"" },
  { "launcher at a drive's root", "C:\\Sync\\CEAPPMGR.EXE", "E:\\desktop_setup.exe", true,
    "\"C:\\Sync\\CEAPPMGR.EXE\" \"E:\\Kova player.ini\"" },
  { "launcher on a network share", "C:\\Sync\\CEAPPMGR.EXE", "\\\\server\\share\\kova\\desktop_setup.exe", true,
    "\"C:\\Sync\\CEAPPMGR.EXE\" \"\\\\server\\share\\kova\\Kova player.ini\"" },
  { "dots and blanks in the launcher's folder", "C:\\Sync\\CEAPPMGR.EXE", "C:\\My Files\\v1.2 setup\\x.y.exe", true,
    "\"C:\\Sync\\CEAPPMGR.EXE\" \"C:\\My Files\\v1.2 setup\\Kova player.ini\"" },
  { "empty manager path", "", "C:\\Kova Setup\\desktop_setup.exe", false, "" },
  { "quote in the manager path", "\"C:\\Sync\\CEAPPMGR.EXE\"", "C:\\Kova Setup\\desktop_setup.exe", false, "" },
  { "launcher path without a folder", "C:\\Sync\\CEAPPMGR.EXE", "desktop_setup.exe", false, "" },
  { "quote in the launcher path", "C:\\Sync\\CEAPPMGR.EXE", "C:\\Kova\" Setup\\desktop_setup.exe", false, "" },
};

TEST(CommandLine, BuildsQuotedManagerAndDescription)
{
  for (const S_case& c : kCases) {
    SCOPED_TRACE(c.name);
    // out starts non-empty, so each case also shows that the builder clears it, on failure as well
    // as on success.
    std::string out = "stale";
    EXPECT_EQ(c.ok, BuildCommandLine(c.manager, c.module, out));
    EXPECT_EQ(c.expected, out);
  }
}

TEST(CommandLine, DescriptionPathIsQuotedBesideTheLauncher)
{
  std::string out;
  ASSERT_TRUE(BuildDescriptionPath("C:\\Kova Setup\\desktop_setup.exe", out));
  EXPECT_EQ("\"C:\\Kova Setup\\Kova player.ini\"", out);
  // A path without a backslash fails and, as the next check shows, leaves out empty even after a
  // successful call.
  EXPECT_FALSE(BuildDescriptionPath("desktop_setup.exe", out));
  EXPECT_EQ("", out);
  EXPECT_FALSE(BuildDescriptionPath("", out));
}

// Paths that the old fixed buffers (260 for the module path, 520 for the command line) could not hold.
TEST(CommandLine, LongPathsAreKeptWhole)
{
  // The folder is 3 + 200 + 1 + 200 + 3 = 407 characters with a blank in its last level, and the
  // manager path is 260, so the line comes to 687.
  const std::string folder = "C:\\" + std::string(200, 'f') + "\\" + std::string(200, 'g') + " h\\";
  const std::string manager = "C:\\Program Files\\" + std::string(230, 'm') + "\\CEAPPMGR.EXE";
  std::string out;
  ASSERT_TRUE(BuildCommandLine(manager, folder + "desktop_setup.exe", out));
  EXPECT_EQ("\"" + manager + "\" \"" + folder + "Kova player.ini\"", out);
  EXPECT_GT(out.size(), 520u);
}

// The whole line must fit what the process creation call takes; one more character is refused.
TEST(CommandLine, RefusesALineLongerThanTheSystemTakes)
{
  const std::string manager = "C:\\Sync\\CEAPPMGR.EXE";
  // fixed is everything but the folder: the manager's quotes and blank (3), the description's
  // quotes (2) and the file name.
  const std::size_t fixed = manager.size() + 3 + 2 + std::string(kDescriptionName).size();
  // The folder adds "C:\" (3) and a closing backslash (1) to the run of x, so its length is
  // kMaxCommandLine - fixed and the whole line is exactly the limit.
  const std::string fits_folder = "C:\\" + std::string(kMaxCommandLine - fixed - 4, 'x') + "\\";
  std::string out;
  ASSERT_TRUE(BuildCommandLine(manager, fits_folder + "s.exe", out));
  EXPECT_EQ(kMaxCommandLine, out.size());
  // Putting a new level "\x" after "C:" makes the line two characters longer than kMaxCommandLine.
  EXPECT_FALSE(BuildCommandLine(manager, "C:\\x" + fits_folder.substr(2) + "s.exe", out));
  EXPECT_EQ("", out);
}

}  // namespace
