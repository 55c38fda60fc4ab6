/*
 * Builds the launcher's command line from plain strings. BuildDescriptionPath quotes the
 * description's path in the launcher's folder, and BuildCommandLine puts the quoted manager path
 * in front of it and refuses a result longer than kMaxCommandLine.
 */
#include "command_line.h"

const char kDescriptionName[] = "Kova player.ini";

bool BuildDescriptionPath(const std::string& module_path, std::string& out)
{
  out.clear();
  const std::size_t cut = module_path.rfind('\\');
  if (cut == std::string::npos || module_path.find('"') != std::string::npos)
    return false;
  out.reserve(cut + sizeof kDescriptionName + 2);
  out += '"';
  out.append(module_path, 0, cut + 1);
  out += kDescriptionName;
  out += '"';
  return true;
}

bool BuildCommandLine(const std::string& manager_path, const std::string& module_path, std::string& out)
{
  out.clear();
  std::string description;
  if (manager_path.empty() || manager_path.find('"') != std::string::npos ||
      !BuildDescriptionPath(module_path, description))
    return false;
  // The 3 counts the manager path's two quotes and the blank after them; the description already
  // carries its own quotes.
  if (manager_path.size() + 3 + description.size() > kMaxCommandLine)
    return false;
  out.reserve(manager_path.size() + 3 + description.size());
  out += '"';
  out += manager_path;
  out += "\" ";
  out += description;
  return true;
}
