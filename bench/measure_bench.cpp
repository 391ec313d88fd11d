// Words per second of GetWidthOfString on the words of ordinary running text, as the reader and the
// layout passes measure them: each word in the fonts a converted page typically uses, sometimes bold
// or italic, at body and heading sizes. Usage: measure_bench [seconds] (default 3).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/TextMeasure.h"

namespace {

const wchar_t kText[] =
    L"Annual Report 2023. Revenue grew by 12.4% to $1,284 million, driven by strong demand in the "
    L"consumer segment and the successful launch of three new product lines. Operating margin improved "
    L"to 18.9% (2022: 16.1%), reflecting disciplined cost management, lower logistics costs and a "
    L"favourable product mix. The Board proposes a dividend of 0.85 per share, an increase of 6% on the "
    L"previous year. Section 4.2 describes the risks: currency fluctuations, supply-chain disruption, "
    L"regulatory changes in key markets and cyber-security threats. Table 3 lists the results by region; "
    L"Europe contributed 41%, North America 33%, Asia-Pacific 19% and the rest of the world 7%. "
    L"\u5e74\u5ea6\u62a5\u544a \u8425\u4e1a\u6536\u5165 \u540c\u6bd4\u589e\u957f "
    L"Employees: 12,450 at year end; customer satisfaction reached an all-time high of 87 points.";

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  // atof gives 0 for text that is not a number; the negated test sends that, negative values and
  // NaN to the default.
  if (!(seconds > 0)) seconds = 3.0;

  std::vector<std::wstring> words;
  std::wistringstream in(kText);
  for (std::wstring w; in >> w;) words.push_back(w);
  const std::vector<std::wstring> fonts = {L"Times New Roman", L"Arial", L"Calibri", L"Courier New", L"STSong"};

  using Clock = std::chrono::steady_clock;
  float w = 0, h = 0;
  auto t0 = Clock::now();
  // Measures once in each font before the timed loop, so first-use cost is reported apart and
  // stays out of the words/s figure.
  for (const auto& f : fonts) GetWidthOfString(L"x", f, false, false, w, h, 10);
  double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();

  long long calls = 0;
  double sum = 0;
  auto start = Clock::now();
  auto deadline = start + std::chrono::duration<double>(seconds);
  // The clock is read only between rounds, so a started pass over the words is finished and may
  // overrun the deadline; elapsed includes that overrun.
  for (size_t round = 0; Clock::now() < deadline; ++round) {
    for (size_t i = 0; i < words.size(); ++i) {
      // The font shifts by one each round: word 0 gets Times New Roman, then Arial, and has been
      // through all five after five rounds.
      const std::wstring& font = fonts[(i + round) % fonts.size()];
      // Style and size depend on i alone, so they repeat every round: word 0 is bold italic at 16,
      // word 7 only bold, word 13 only large.
      bool bold = (i % 7) == 0, italic = (i % 11) == 0;
      float size = (i % 13) == 0 ? 16.0f : 10.5f;
      GetWidthOfString(words[i], font, bold, italic, w, h, size);
      // Using each width keeps the calls from being optimised away; the sum grows with the number
      // of rounds, so compare it only between runs with equal word counts.
      sum += w;
      ++calls;
    }
  }
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("first use of %zu fonts: %.1f ms\n", fonts.size(), firstMs);
  std::printf("%lld words in %.2f s: %.0f words/s (%.0f ns per word; width checksum %.1f)\n", calls, elapsed,
              calls / elapsed, elapsed * 1e9 / calls, sum);
  return 0;
}
