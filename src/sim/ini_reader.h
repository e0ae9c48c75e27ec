#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxsim {

struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // in file order
};

// Sections in file order. Blanks around names and values and one pair of enclosing quotes are
// dropped; lines starting with ';' or '#' and lines before the first section are ignored.
std::vector<IniSection> ParseIni(std::string_view text);

}  // namespace kxsim
