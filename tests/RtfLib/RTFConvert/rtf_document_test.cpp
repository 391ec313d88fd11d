// Document assembly: font, colour and paper registries, the assembled document, and writing it
// to its destination only when complete.
#include <gtest/gtest.h>

#include <cmath>

#include <filesystem>
#include <fstream>

#include "Common/WorkDir.h"
#include "RtfLib/RTFConvert/RTFConvert.h"
#include "RtfLib/RTFConvert/RTFCreate.h"
#include "support/TestDirs.h"
#include "tests/RtfLib/RTFConvert/RtfTestSupport.h"

namespace fs = std::filesystem;

TEST(RtfDocument, RegistriesNumberTheirEntriesInOrder) {
  RTFConvert doc;
  bool found = true;
  EXPECT_EQ(doc.GetFontNamesIndex(L"Arial", found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(doc.GetFontNamesIndex(L"Arial", found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(doc.GetFontNamesIndex(L"Arial ", found), 1);
  EXPECT_EQ(doc.GetFontNamesIndex(L"Courier", found), 2);
  EXPECT_FALSE(found);

  // Scaled and unscaled colours share one list; the scaled ones are stored times 255.
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, true, 1, 0, 0), 0);
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, false, 255, 0, 0), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, true, 0.5, 0.5, 0.5), 1);
  EXPECT_EQ(doc.m_vecColorInfos[1].red, 127.5);
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, false, 127, 127, 127), 2);
  EXPECT_FALSE(found);
  // A component that is not a number is black, and found again.
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, true, std::nan(""), 0, 0), 3);
  EXPECT_EQ(doc.GetColorInfoInTblIndex(found, true, std::nan(""), 0, 0), 3);
  EXPECT_TRUE(found);

  EXPECT_EQ(doc.GetPaperInfoInTblIndex(found, 612, 792), 0);
  EXPECT_EQ(doc.GetPaperInfoInTblIndex(found, 595, 842), 1);
  EXPECT_EQ(doc.GetPaperInfoInTblIndex(found, 612, 792), 0);
  EXPECT_TRUE(found);
}

TEST(RtfDocument, AssemblesHeaderTablesSettingsAndBody) {
  RTFConvert doc;
  RTFCreate c;
  const std::string head = doc.BuildDocumentHead();
  EXPECT_EQ(head, std::string("{\\rtf1\\ansi\\ansicpg936 {\\fonttbl }") + kRtfStyleSheet + "\\jexpand\\dntblnsbdb\\viewkind1");
  EXPECT_EQ(head.find("colortbl"), std::string::npos) << "no colour used, no colour table";

  doc.AddFontEntry(c.CreateFontEntry(0, L"Times New Roman"));
  doc.AddFontEntry(c.CreateFontEntry(1, L"\u5B8B\u4F53"));
  doc.AddColorEntry(c.CreateColorEntry(true, 1, 0, 0));
  doc.AppendSettings(c.CreatePaperSize(612, 792));
  ASSERT_TRUE(doc.AppendBody("\\sectd\\sbknone\\pard\\par"));
  EXPECT_EQ(doc.BuildDocumentHead(),
            std::string("{\\rtf1\\ansi\\ansicpg936 {\\fonttbl {\\f0\\fnil\\fcharset0 Times New Roman;}"
                        "{\\f1\\fnil\\fcharset0 \\u23435\\?\\u20307\\?;}}") +
                kRtfStyleSheet + "{\\colortbl ;\\red255\\green0\\blue0;}" +
                "\\jexpand\\dntblnsbdb\\viewkind1\\margl0\\margr0\\margt0\\margb0\\paperw12240\\paperh15840");

  brisktest::TempDir temp;
  const fs::path out = temp / "doc.doc";
  doc.SetFilePath(out.wstring());
  ASSERT_TRUE(doc.Save());
  const std::string rtf = brisktest::ReadFileBytes(out.string());
  // The empty paragraph that ends the document is one twip high, and ended: a reader gives a
  // last paragraph without its end the default format.
  EXPECT_EQ(rtf, doc.BuildDocumentHead() + " \\sectd\\sbknone\\pard\\par\\pard\\sl-1\\slmult0\\par}");
  EXPECT_EQ(rtftest::CheckRtfSyntax(rtf), "");
  EXPECT_EQ(fs::directory_iterator(temp.path())->path(), out) << "nothing else is left beside it";
}

// A long body goes to a work file in pieces; the document written is the same, and the work file
// is gone afterwards, also when the document is dropped without being saved.
TEST(RtfDocument, LongBodiesAreKeptInAWorkFile) {
  brisktest::TempDir temp;
  std::string expected;
  std::string bodyFile;
  {
    RTFConvert doc;
    doc.m_nSpillBytes = 1000;
    for (int i = 0; i < 50; ++i) {
      const std::string piece = "\\pard piece " + std::to_string(i) + std::string(90, 'x') + "\\par";
      expected += piece;
      ASSERT_TRUE(doc.AppendBody(piece));
    }
    ASSERT_FALSE(doc.m_strBodyFile.empty());
    EXPECT_EQ(fs::path(doc.m_strBodyFile).parent_path(), fs::path(GetWorkDir()));
    EXPECT_LT(doc.m_strBody.size(), 1000u);
    doc.SetFilePath((temp / "long.doc").wstring());
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(brisktest::ReadFileBytes((temp / "long.doc").string()), doc.BuildDocumentHead() + " " + expected + "}");
  }
  {
    RTFConvert dropped;
    dropped.m_nSpillBytes = 10;
    ASSERT_TRUE(dropped.AppendBody(std::string(100, 'y')));
    bodyFile = dropped.m_strBodyFile;
    ASSERT_TRUE(fs::exists(bodyFile));
  }
  EXPECT_FALSE(fs::exists(bodyFile));
}

// The destination's folder is a file: nothing is written, and a file already under the name in
// a writable folder is only replaced by a complete document.
TEST(RtfDocument, FailedSaveLeavesNothingUnderTheName) {
  brisktest::TempDir temp;
  { std::ofstream(temp / "plain") << "x"; }
  RTFConvert doc;
  doc.AppendBody("\\pard text\\par");
  doc.SetFilePath((temp / "plain" / "out.doc").wstring());
  EXPECT_FALSE(doc.Save());
  EXPECT_EQ(brisktest::ReadFileBytes(temp / "plain"), "x");

  RTFConvert missing;
  missing.SetFilePath((temp / "no" / "such" / "x.doc").wstring());
  EXPECT_FALSE(missing.Save());
  RTFConvert unnamed;
  EXPECT_FALSE(unnamed.Save());

  // A body that could not be kept fails the document.
  RTFConvert broken;
  broken.m_bFailed = true;
  broken.SetFilePath((temp / "broken.doc").wstring());
  EXPECT_FALSE(broken.Save());
  EXPECT_FALSE(fs::exists(temp / "broken.doc"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(temp.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"plain"});
}
