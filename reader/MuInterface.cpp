/*
 * Opens a PDF with MuPDF, or with a page image renderer when the destination is images, and
 * carries the links of its pages over to the text model. Open reads the destination to choose
 * between the two, so SetDestType has to come before it. Links are copied out of MuPDF, turned
 * into CycleLink objects, matched by rectangle to words and images, and then either kept in the
 * list of their target page or deleted. Close releases what an open document has gathered.
 */
#include "reader/MuInterface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "layout/RectHelper.h"
#include "fonts/FontMatcher.h"
#include "fonts/TextMeasure.h"
#include "reader/MuLimits.h"
#include "reader/PageImageRenderer.h"

using namespace nsPDFData;

namespace {

constexpr size_t kStoreLimit = 268435456;  // 256 MiB resource store per context

// Opens path as a PDF in ctx and authenticates it. On success *doc holds the document and the
// result is its page count; -4 for a wrong password, -5 for any MuPDF error. *doc is set whenever
// the document was opened, also on -4. `tree` (when given) gets what the page-tree walk noted.
int OpenInContext(fz_context* ctx, const char* path, const char* password, fz_document** doc,
                  nsMuLimits::CPageTreeNote* tree = nullptr) {
  // fz_try is built on setjmp, so locals changed inside it must be volatile to hold their values
  // in fz_catch and after it.
  volatile int result = -5;
  fz_document* volatile opened = nullptr;
  fz_try(ctx) {
    opened = fz_open_document(ctx, path);
    if (fz_needs_password(ctx, opened) && !fz_authenticate_password(ctx, opened, password))
      result = -4;
    else
      result = 0;
  }
  fz_catch(ctx) { result = -5; }
  *doc = opened;
  // A wrong password skips the count and keeps -4, with the opened document still handed to the
  // caller to drop.
  if (result == 0) {
    // The pages the page tree really holds, never the count the file claims; MuPDF numbers them so.
    result = nsMuLimits::CountDocumentPages(ctx, opened, tree);
    if (result < 0) result = -5;
    else nsMuLimits::CapPageResources(ctx, opened);
  }
  return result;
}

fz_context* NewContext() { return nsMuLimits::NewBoundedContext(kStoreLimit); }

// The password in use: the user password when it is not empty, else the owner password.
const std::string& PasswordInUse(const std::string& user, const std::string& owner) {
  return user.empty() ? owner : user;
}

bool HasRawSpaceOrControl(const std::string& s) {
  // Read as unsigned, so bytes of 0x80 and above are not taken for negative values below 0x20. A
  // raw space is refused, while "%20" passes.
  for (unsigned char c : s)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

// Only the text is lowered, so the prefix has to be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Holds its own copy of the address, because MuPDF's link list is dropped before the caller reads
// it.
struct RawLink {
  fz_rect rect;
  std::string uri;
};

// Reads the raw links of a page (rectangle and address); false when MuPDF fails.
bool LoadRawLinks(fz_context* ctx, fz_page* page, std::vector<RawLink>& out) {
  fz_link* volatile links = nullptr;
  volatile bool ok = true;
  fz_try(ctx) {
    links = fz_load_links(ctx, page);
    for (fz_link* l = links; l; l = l->next)
      if (l->uri) out.push_back({l->rect, l->uri});
  }
  // Runs after success and after an error alike, so the list is released on both paths.
  fz_always(ctx) fz_drop_link(ctx, links);
  fz_catch(ctx) ok = false;
  return ok;
}

// Resolves an in-document link; false when it leads nowhere.
bool ResolvePageLink(fz_context* ctx, fz_document* doc, const char* uri, int* pageIndex, float* targetY) {
  volatile bool ok = false;
  fz_try(ctx) {
    fz_link_dest dest = fz_resolve_link_dest(ctx, doc, uri);
    int index = fz_page_number_from_location(ctx, doc, dest.loc);
    if (index >= 0) {
      // A destination without a vertical position has a y that is not finite, and 0 is used for
      // it.
      float y0 = std::isfinite(dest.y) ? dest.y : 0.0f;
      // The smaller edge is the target whatever the sign of the height: y 700 with height -50
      // gives 650, y 100 with height 50 gives 100.
      float y1 = std::isfinite(dest.h) ? dest.y + dest.h : y0;
      *pageIndex = index;
      *targetY = std::min(y0, y1);
      ok = true;
    }
  }
  fz_catch(ctx) ok = false;
  return ok;
}

void DeleteTextPage(CTextPage*& page) {
  delete page;
  page = nullptr;
}

}  // namespace

CMuInterface::CMuInterface() : CMuInterface(true) {}

CMuInterface::CMuInterface(bool makeFontMatcher) {
  if (makeFontMatcher) m_pFontMatcher = new CFontMatcher;
}

CMuInterface::~CMuInterface() {
  delete m_pFontMatcher;
  m_pFontMatcher = nullptr;
  Close();
}

void CMuInterface::SetGetGlyphCount(GetGlyphCountFunc f) {
  // An object made without a font matcher ignores the function.
  if (m_pFontMatcher) m_pFontMatcher->SetGetGlyphCount(f);
}

GetWidthFunc TextMeasureFor(int destType) {
  return destType == kDestDocx || destType == kDestDoc ? GetWidthOfStringAsDrawn : GetWidthOfString;
}

void CMuInterface::SetDestType(int destType, int wordOption) {
  m_nDestType = destType;
  m_nWordOption = wordOption;
}

void CMuInterface::SetTempDir(const std::wstring& dir) {
  m_strTempDir = dir;
  m_imageExport.m_strTempDirUtf8 = WStringToUtf8Lossy(dir);
  // A renderer that exists already gets the new folder at once; one made later receives it in
  // Open.
  if (m_pImageOutputDev) m_pImageOutputDev->SetTempDir(m_imageExport.m_strTempDirUtf8);
}

void CMuInterface::SetResourcePath(const std::wstring& dir) {
  std::string path;
  WStringToLocaleMbs(dir, path);
  m_strResourcePath = path;
}

// Returns the page count, or a negative code: -1 without a context, -4 for a wrong password, -5
// for other failures.
int CMuInterface::Open(const std::wstring& path, const std::string& userPassword, const std::string& ownerPassword) {
  m_strPassword.clear();
  m_strPageTreeNote.clear();
  m_strFilePath = path;
  m_strPassword = PasswordInUse(userPassword, ownerPassword);
  // A second Open without Close (a password retry) releases the document opened before.
  if (m_pContext) {
    // The document goes first, since dropping it needs a live context.
    fz_drop_document(m_pContext, m_pDocument);
    fz_drop_context(m_pContext);
    m_pDocument = nullptr;
    m_pContext = nullptr;
  }

  if (m_nDestType == kDestImages) {
    // Page images are rendered by the renderer alone; it reports -4 / -5 like MuPDF opening does.
    std::string narrow;
    WStringToLocaleMbs(path, narrow);
    delete m_pImageOutputDev;
    m_pImageOutputDev = new CPageImageRenderer(narrow, m_strPassword);
    m_pImageOutputDev->SetCancelFlag(m_pCancel);
    if (!m_strTempDir.empty()) m_pImageOutputDev->SetTempDir(m_imageExport.m_strTempDirUtf8);
    // In this mode no MuPDF context is created here, so ReadPageLinks returns at once.
    return m_pImageOutputDev->GetPageCount();
  }

  m_pContext = NewContext();
  if (!m_pContext) {
    std::fputs("cannot initialise context\n", stderr);
    return -1;
  }
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  fz_document* doc = nullptr;
  m_captureContext.ResetForDocument();
  nsMuLimits::CPageTreeNote tree;
  m_storeTrim = nsMuLimits::CStoreTrim();
  int result = OpenInContext(m_pContext, narrow.c_str(), m_strPassword.c_str(), &doc, &tree);
  m_pDocument = doc;
  m_strPageTreeNote = tree.text;
  // The context, and the document if it was opened, stay in the members after a failure until the
  // next Open or Close.
  if (result < 0) return result;

  m_imageExport.m_nNextImageId = 1;
  m_vecPageLinks.clear();
  // One list for each page: links that lead to page n are kept at index n - 1.
  m_vecPageLinks.resize(static_cast<size_t>(result));
  m_nNextLinkId = 1;
  return result;
}

const std::string& CMuInterface::PageTreeNote() const {
  return m_nDestType == kDestImages && m_pImageOutputDev ? m_pImageOutputDev->PageTreeNote() : m_strPageTreeNote;
}

// Works in a context of its own, so a document already open in this object is not touched. The
// result codes are those of Open.
int CMuInterface::CheckPassword(const std::wstring& path, const std::string& userPassword,
                                const std::string& ownerPassword) {
  const std::string& password = PasswordInUse(userPassword, ownerPassword);
  fz_context* ctx = NewContext();
  if (!ctx) return -1;
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  fz_document* doc = nullptr;
  int result = OpenInContext(ctx, narrow.c_str(), password.c_str(), &doc);
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return result;
}

// Pointers are nulled and lists emptied as they are released, so a second call, such as the
// destructor's after an explicit Close, finds nothing to free twice.
void CMuInterface::Close() {
  DeleteTextPage(m_pTextPage);
  for (CGrid* g : m_vecPageGrids) delete g;
  m_vecPageGrids.clear();
  delete m_pImageOutputDev;
  m_pImageOutputDev = nullptr;
  for (CTextPage* p : m_lstKeptPages) delete p;
  m_lstKeptPages.clear();
  for (const std::wstring& f : m_vecTempFiles) ShellRemoveFile(f);
  m_vecTempFiles.clear();
  // The links kept for their target pages are owned here, so this is where they are deleted.
  for (auto& lst : m_vecPageLinks)
    for (CycleLink* l : lst) delete l;
  m_vecPageLinks.clear();
  if (m_pContext) {
    fz_drop_document(m_pContext, m_pDocument);
    fz_drop_context(m_pContext);
  }
  m_pDocument = nullptr;
  m_pContext = nullptr;
  m_imageExport.RemoveTempImageFiles();
}

// Type 2 marks an image area and type 1 a table area; a grid of another type is ignored.
void CMuInterface::AddUserGrid(CGrid* grid) {
  if (!grid) return;
  if (grid->m_gridType == 2)
    m_vecImageAreas.push_back(grid);
  else if (grid->m_gridType == 1)
    m_vecTableAreas.push_back(grid);
}

void CMuInterface::ClearUserGrids() {
  // Only the pointers are forgotten; the grids themselves are not deleted.
  m_vecImageAreas.clear();
  m_vecTableAreas.clear();
}

bool CMuInterface::MakeAddressLink(const std::string& uri, CycleLink& link) {
  // Percent-encoded addresses are kept (the writers escape them); raw spaces and control
  // characters make the address unusable. Local files and scripts are never links.
  if (uri.empty() || HasRawSpaceOrControl(uri)) return false;
  if (StartsWithNoCase(uri, "file:") || StartsWithNoCase(uri, "javascript:")) return false;
  std::wstring address;
  MbsToWString(uri.c_str(), address);
  if (address.empty()) return false;
  const std::wstring mailto = L"mailto:";
  // The kind becomes 2 and the address is what follows the scheme, wherever in the text the scheme
  // stands.
  if (size_t at = address.find(mailto); at != std::wstring::npos) {
    link.m_nLinkKind = 2;
    link.m_strAddress = address.substr(at + mailto.size());
    return true;
  }
  link.m_nLinkKind = 1;
  if (address.size() < 8) {
    link.m_strAddress = L"http://" + address;
  } else if (size_t h = address.find(L"http://"); h != std::wstring::npos) {
    // Text in front of the scheme is cut off.
    link.m_strAddress = address.substr(h);
  } else if (size_t hs = address.find(L"https://"); hs != std::wstring::npos) {
    link.m_strAddress = address.substr(hs);
  } else {
    link.m_strAddress = L"http://" + address;
  }
  return true;
}

void CMuInterface::ReadPageLinks(fz_page* page, std::list<CycleLink*>& out) {
  if (!m_pContext || !page) return;
  std::vector<RawLink> raw;
  if (!LoadRawLinks(m_pContext, page, raw)) return;
  for (const RawLink& r : raw) {
    CycleLink link;
    link.m_layout = {{r.rect.x0, r.rect.y0}, {r.rect.x1 - r.rect.x0, r.rect.y1 - r.rect.y0}};
    // An empty address has a null character here, so it goes on to MakeAddressLink, which refuses
    // it.
    if (r.uri[0] == '#') {
      int index = -1;
      float targetY = 0;
      if (!m_pDocument || !ResolvePageLink(m_pContext, m_pDocument, r.uri.c_str(), &index, &targetY)) continue;
      link.m_nLinkKind = 3;
      // MuPDF counts pages from 0 and the link from 1: index 4 becomes target page 5 and address
      // "5".
      link.m_nTargetPage = index + 1;
      link.m_strAddress = std::to_wstring(index + 1);
      link.m_fTargetY = targetY;
    } else if (!MakeAddressLink(r.uri, link)) {
      continue;
    }
    // The copies belong to the list's receiver; AttachLinks takes them over.
    out.push_back(new CycleLink(link));
  }
}

namespace {

void GiveWordLink(CTextWord* w, CycleLink* k, uint32_t& nextLinkId) {
  k->m_bUsed = true;
  w->m_iLinkType = k->m_nLinkKind;
  w->m_strLink = k->m_strAddress;
  if (k->m_nLinkKind == 3) {
    // The number is drawn when the first word takes the link, so all its words share one number
    // and a link without words uses none up.
    if (k->m_nLinkNumber == 0) k->m_nLinkNumber = static_cast<int32_t>(nextLinkId++);
    w->m_iLinkIndex = k->m_nLinkNumber;
  }
}

void GiveLineWordsLink(CTextBase* node, CycleLink* k, uint32_t& nextLinkId) {
  auto* line = dynamic_cast<CTextLine*>(node);
  if (!line) return;
  for (CTextBase* b : line->m_lstWords)
    if (IsRectMostlyInside(k->m_layout, b->m_layout)) GiveWordLink(static_cast<CTextWord*>(b), k, nextLinkId);
}

}  // namespace

// Takes ownership of the links. Words of the text flows and text boxes are tried before images,
// because the image pass looks only at links that no word has taken. Where two links match the
// same word, the later one within a pass overwrites the earlier.
void CMuInterface::AttachLinks(std::list<CycleLink*>& links, CTextPage* page,
                               std::vector<std::list<CycleLink*>>& pageLinks, uint32_t& nextLinkId) {
  for (CycleLink* k : links) {
    for (CTextBase* flow : page->m_lstObjects) {
      auto* f = dynamic_cast<CTextLine*>(flow);
      if (!f) continue;
      // The text is nested as flow, block, line and word; nodes of another type are passed over.
      for (CTextBase* block : f->m_lstChildren) {
        auto* b = dynamic_cast<CTextLine*>(block);
        if (!b) continue;
        for (CTextBase* line : b->m_lstChildren)
          if (RectsOverlap(line->m_layout, k->m_layout)) GiveLineWordsLink(line, k, nextLinkId);
      }
    }
  }
  for (CycleLink* k : links)
    for (CTextBoxItem* box : page->m_vecTextBoxes)
      if (box->m_pText && RectsOverlap(box->m_pText->m_layout, k->m_layout))
        GiveLineWordsLink(box->m_pText, k, nextLinkId);
  for (CycleLink* k : links) {
    if (k->m_bUsed) continue;
    for (CImageObject* img : page->m_lstImages)
      if (IsRectInside(k->m_layout, img->m_layout)) {
        // The link is not marked as used here, so it can be given to several images.
        img->m_iLinkType = k->m_nLinkKind;
        img->m_strLink = k->m_strAddress;
      }
  }
  // Has to be the last pass, as it deletes links. An in-document link with a target page in range
  // moves to that page's list even if nothing took it; the others are freed, their address already
  // copied into the words and images.
  for (CycleLink* k : links) {
    if (k->m_nLinkKind == 3 && k->m_nTargetPage >= 1 && static_cast<size_t>(k->m_nTargetPage) <= pageLinks.size())
      pageLinks[static_cast<size_t>(k->m_nTargetPage - 1)].push_back(k);
    else
      delete k;
  }
  links.clear();
}

// nextLinkId is passed by reference, so the numbering runs on from one call to the next. When the
// links cannot be read the list stays empty and nothing is attached.
void CMuInterface::ImportLinks(fz_page* page, CTextPage* textPage, std::vector<std::list<CycleLink*>>& pageLinks,
                               uint32_t& nextLinkId) {
  std::list<CycleLink*> links;
  ReadPageLinks(page, links);
  AttachLinks(links, textPage, pageLinks, nextLinkId);
}
