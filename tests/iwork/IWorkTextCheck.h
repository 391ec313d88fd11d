// Comparing the text that a reader prints from a converted package with the words of the source:
// shares of the source's words found in the output, in order and in any order.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace iworktest {

// The words of a text: runs of letters and digits, lower-cased (ASCII), at least two long.
inline std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (word.size() >= 2) words.push_back(word);
    word.clear();
  };
  for (unsigned char c : text) {
    if (std::isalnum(c) || c >= 0x80)
      word += static_cast<char>(std::tolower(c));
    else
      flush();
  }
  flush();
  return words;
}

// The share of `source` words found in `output` in the same order (longest common subsequence).
inline double InOrderShare(const std::vector<std::string>& source, const std::vector<std::string>& output) {
  if (source.empty()) return 1;
  std::vector<int> row(output.size() + 1, 0), next(output.size() + 1, 0);
  for (const std::string& s : source) {
    for (size_t j = 0; j < output.size(); ++j)
      next[j + 1] = s == output[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return static_cast<double>(row.back()) / static_cast<double>(source.size());
}

// The share of `source` words found in `output`, in any order.
inline double FoundShare(const std::vector<std::string>& source, const std::vector<std::string>& output) {
  if (source.empty()) return 1;
  std::map<std::string, int> bag;
  for (const std::string& w : output) ++bag[w];
  size_t found = 0;
  for (const std::string& w : source)
    if (bag[w]-- > 0) ++found;
  return static_cast<double>(found) / static_cast<double>(source.size());
}

}  // namespace iworktest
