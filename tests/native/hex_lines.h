// Tables of code points kept as text: one row a line, numbers in hex separated by
// spaces, lines starting with '#' left out.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace penrook::testing {

inline std::vector<std::vector<std::uint32_t>> read_hex_lines(const std::string& path) {
  std::vector<std::vector<std::uint32_t>> rows;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::uint32_t> row;
    for (std::uint32_t n; fields >> std::hex >> n;) row.push_back(n);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace penrook::testing
