#include "support/HostilePdfs.h"

#include <cstdio>
#include <fstream>

namespace brisktest {

namespace {

const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Catalog 1, pages 2, page 3, font 4, content 5; `extra` objects follow from 6.
std::vector<std::string> OnePage(const std::string& pagesDict, const std::string& pageExtra,
                                 const std::string& resourcesExtra, const std::string& content,
                                 const std::vector<std::string>& extra) {
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      pagesDict,
      "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Resources << /Font << /F1 4 0 R >> " + resourcesExtra +
          " >> /Contents 5 0 R >>",
      kFont,
      Stream("", content),
  };
  objs.insert(objs.end(), extra.begin(), extra.end());
  return objs;
}

const char kText[] = "BT /F1 24 Tf 72 700 Td (Survivor) Tj ET\n";

}  // namespace

const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {EHostile::HugeCount, "HugeCount"}, {EHostile::CountLoop, "CountLoop"},   {EHostile::TallPage, "TallPage"},
      {EHostile::UserUnit, "UserUnit"},   {EHostile::FormFanOut, "FormFanOut"}, {EHostile::HugeImage, "HugeImage"},
      {EHostile::DeepForms, "DeepForms"},
  };
  return cases;
}

std::string AssemblePdf(const std::vector<std::string>& bodies) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t off : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

bool WriteHostilePdf(EHostile kind, const std::filesystem::path& path) {
  const std::string media = "/MediaBox [0 0 612 792]";
  std::vector<std::string> objs;
  switch (kind) {
    case EHostile::HugeCount:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", media, "", kText, {});
      break;
    case EHostile::CountLoop:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2147483647 >>", media, "", kText, {});
      break;
    case EHostile::TallPage:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 99999999]", "",
                     "BT /F1 24 Tf 72 99999900 Td (Survivor) Tj ET\nBT /F1 24 Tf 72 72 Td (Bottom) Tj ET\n", {});
      break;
    case EHostile::UserUnit:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 14400] /UserUnit 10000", "",
                     "BT /F1 24 Tf 72 14300 Td (Survivor) Tj ET\nBT /F1 24 Tf 72 72 Td (Bottom) Tj ET\n", {});
      break;
    case EHostile::FormFanOut: {
      // Forms 6 .. 14: form k draws form k + 1 ten times; the last one fills a small square.
      std::vector<std::string> forms;
      const int levels = 9;
      for (int k = 0; k < levels; ++k) {
        const int num = 6 + k;
        std::string body, res;
        if (k + 1 < levels) {
          for (int i = 0; i < 10; ++i) body += "q 1 0 0 1 0.1 0.1 cm /X Do Q\n";
          res = "/Resources << /XObject << /X " + std::to_string(num + 1) + " 0 R >> >>";
        } else {
          body = "0 0 1 rg 0 0 5 5 re f\n";
        }
        forms.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + res, body));
      }
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /X 6 0 R >>",
                     std::string(kText) + "q /X Do Q\n", forms);
      break;
    }
    case EHostile::HugeImage: {
      const std::string image = Stream(
          "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8",
          std::string(64, '\x7f'));
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /Im 6 0 R >>",
                     std::string(kText) + "q 300 0 0 300 72 72 cm /Im Do Q\n", {image});
      break;
    }
    case EHostile::DeepForms: {
      std::vector<std::string> forms;
      const int depth = 2000;
      for (int k = 0; k < depth; ++k) {
        const int num = 6 + k;
        const bool last = k + 1 == depth;
        forms.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]" +
                                   (last ? std::string() : " /Resources << /XObject << /X " + std::to_string(num + 1) + " 0 R >> >>"),
                               last ? "0 0 1 rg 100 100 50 50 re f" : "/X Do"));
      }
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /X 6 0 R >>",
                     std::string(kText) + "q /X Do Q\n", forms);
      break;
    }
  }
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = AssemblePdf(objs);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace brisktest
