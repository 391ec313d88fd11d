// The RTF writer: the ".doc" output of the Word target, one RTF document per PDF.
//
// The conversion job drives one CRTFWriter per file: StartDocument, WritePage for every selected
// page in order, Finish. Each page becomes RTF text: a section per flow of the page model (a flow
// of several blocks as a section with one column per block), the blocks' paragraphs, tables and
// runs, and the page's vector paths, pictures and floating text blocks as shapes placed against
// the page at the start of its first section. The document (font, colour and paper tables, the
// settings and the body) is assembled by RTFConvert and written by Finish under a temporary name
// that is renamed to the destination only when the whole file was written.
#pragma once

#include <memory>
#include <string>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"
#include "RtfLib/RTFConvert/RTFConvert.h"
#include "RtfLib/RTFConvert/RTFCreate.h"
#include "RtfLib/RTFConvert/RTFGraphics.h"

class CRTFWriter {
 public:
  CRTFWriter() = default;
  ~CRTFWriter() = default;
  CRTFWriter(const CRTFWriter&) = delete;
  CRTFWriter& operator=(const CRTFWriter&) = delete;

  // Starts a document for the destination path; only the destination and the callback are used.
  // A document that was started and not finished is dropped. False for an empty destination.
  bool StartDocument(int pageCount, int layoutOption, const std::wstring& destinationPath,
                     const std::wstring& resourcesFolder, const std::wstring& tempFolder, GetWidthFunc measure);
  // Appends page `pageNumber` (from 1, counting the pages handed in). A null page is written as an
  // empty page of the previous page's size. False before StartDocument or when the document's body
  // can no longer be kept.
  bool WritePage(nsPDFData::CTextPage* page, int pageNumber);
  // Writes the document to the destination and releases it. True only when the file was written
  // whole; otherwise nothing is left under the destination name.
  bool Finish();
  bool Finish(const std::wstring& /*folder*/) { return Finish(); }
  // Drops a started document without writing it (a cancelled or failed conversion).
  void Discard();
  bool IsStarted() const { return m_rtfConvert != nullptr; }

  // ---- the page walk ------------------------------------------------------------------------------
  // The page's RTF text (registers the page's size, fonts and colours with the document).
  std::string BuildPageText(const nsPDFData::CTextPage& page, int pageNumber);
  void RegisterPaper(const nsPDFData::CTextPage& page, int pageNumber);
  std::string WritePageFlows(const nsPDFData::CTextPage& page, int pageNumber);
  std::string WriteFlow(const nsPDFData::CTextLine& flow);
  std::string WriteBlock(const nsPDFData::CTextLine& block, bool inTable, bool inBox);
  std::string WriteParagraph(const nsPDFData::CTextLine& paragraph, bool inTable, bool last, bool inBox);
  std::string WriteTable(const nsPDFData::CLogicTable& table, bool inBox, float x, float y);
  std::string WriteLine(const nsPDFData::CTextLine& line);
  std::string WriteWord(const nsPDFData::CTextWord& word, int lineWordCount);
  int GetFontIndex(const nsPDFData::CTextWord& word);
  int GetColorIndex(bool scale, double red, double green, double blue);

  // ---- state --------------------------------------------------------------------------------------
  float m_fPageHei = 0;
  float m_fPageWid = 0;
  bool m_bAddColumn = false;  // the flow written last had columns
  int m_iPageNum = 0;
  GetWidthFunc pcal = nullptr;
  std::unique_ptr<RTFConvert> m_rtfConvert;    // the document, from start to finish
  std::unique_ptr<RTFCreate> m_rtfCreate;      // control words and runs of the page being written
  std::unique_ptr<RTFGraphics> m_rtfGraphics;  // shapes, made on first use, kept until the finish

 private:
  std::string WriteTextBox(const nsPDFData::CTextBoxItem& item, int z);
  std::string WriteNestedTable(const nsPDFData::CLogicTable& table, bool inBox);
  // The paragraph's format words with the tab stops of its jumps; without `before` / `after` the
  // space before / after it is left out (for the lines after the first / before the last, when a
  // cell's paragraph is written one paragraph per line).
  std::string ParagraphFormat(const nsPDFData::CTextLine& p, bool inTable, bool before = true, bool after = true);
  RTFGraphics& Graphics();
};
