// Building the application manager's command line. Plain C++ so that it is checked natively too.
#ifndef DESKTOP_SETUP_COMMAND_LINE_H
#define DESKTOP_SETUP_COMMAND_LINE_H

#include <cstddef>
#include <string>

// The device installation description, beside the launcher.
extern const char kDescriptionName[];

// Longest command line the process creation call takes, in characters, terminator excluded.
constexpr std::size_t kMaxCommandLine = 32766;

// `"` + the folder of module_path (up to and with its last backslash) + "Kova player.ini" + `"`.
// False when the path has no folder or holds a double quote (it could not be quoted then).
bool BuildDescriptionPath(const std::string& module_path, std::string& out);

// `"<manager path>" "<folder of module_path>Kova player.ini"`. The manager's path is quoted as well:
// it usually lies under "Program Files", and unquoted its blanks would split the manager's argv[0]
// and push the description to a later argument. False on an empty path, a double quote in a path,
// or a result longer than kMaxCommandLine.
bool BuildCommandLine(const std::string& manager_path, const std::string& module_path, std::string& out);

#endif
