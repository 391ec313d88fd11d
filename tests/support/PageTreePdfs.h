// Small PDFs whose page trees are damaged, written as raw bytes. Each page shows one line of words
// of its own ("Alpha page one", "Beta page two", ...), so a reader that keeps a page shows its line.
//
//   KidMissing          three kids, the middle one an object that is not there (a free entry)
//   KidBeyondTable      the same with an object number beyond the cross-reference table
//   KidNumber           the middle kid is a number
//   KidNull             the middle kid is null
//   KidNotPage          the middle kid is a dictionary that is no page
//   CountTooLow         three pages under a /Count of 2
//   NodeCountWrong      two nodes: the first claims one page and holds two, the second holds one
//   NodesInBrokenStream four nodes of three pages each lie in an object stream whose offsets are
//                       wrong (MuPDF reads other objects in their place); the pages are plain objects
//                       naming them as their parents, and so does the root
//   RootInBrokenStream  the root node lies in such a stream; two nodes of two pages each below it
//                       are plain objects
//   NodeInCutStream     four nodes of three pages each in an object stream whose end is cut off, in
//                       the middle of the last node (MuPDF reads the first two nodes once it has
//                       repaired the file, not the others, and cannot write the file)
//
// The last page also draws a small picture (2 x 2 pixels), for the tools that extract images.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace brisktest {

enum class ETreeFault {
  KidMissing,
  KidBeyondTable,
  KidNumber,
  KidNull,
  KidNotPage,
  CountTooLow,
  NodeCountWrong,
  NodesInBrokenStream,
  RootInBrokenStream,
  NodeInCutStream,
};

struct TreeCase {
  ETreeFault kind;
  const char* name;
  // The lines of the pages that can be read, in page order.
  std::vector<std::string> pages;
  // What the tree's walk notes for the user (empty when nothing is left out or found otherwise).
  std::string note;
};

const std::vector<TreeCase>& TreeCases();

// Names a case in test messages.
inline void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// Whether the lines appear in the text in this order (`missing` gets the first that does not).
bool LinesInOrder(const std::string& text, const std::vector<std::string>& lines, std::string& missing);

// Writes the case's file; false when it cannot be written.
bool WriteTreePdf(ETreeFault kind, const std::filesystem::path& path);

// Sound page trees of shapes that cost a reader: chains of nodes deeper than a reader may go, all
// pages in the root's kids, a node of too few kids. Page k shows "Leaf k of the tree" (k from 1).
struct TreeShape {
  const char* name;
  // A chain of `depth` nodes, each holding a page (at every `pageEvery`-th level from the first, and
  // at the deepest) and then the next node.
  int depth = 0;
  int pageEvery = 1;
  // Else `pages` pages: in the root's kids when `fan` is 0, else in nodes of `fan` pages below it.
  int pages = 0;
  int fan = 0;
  // Three pages, the second typed as a node (/Type /Pages) without kids.
  bool mislabelled = false;
};

// The shapes the tests run (depths of 65 and 200 levels, a flat tree of 150 pages, the mislabelled
// page).
const std::vector<TreeShape>& TreeShapes();

// Writes the shape's file; false when it cannot be written.
bool WriteTreeShapePdf(const TreeShape& shape, const std::filesystem::path& path);

inline void PrintTo(const TreeShape& s, std::ostream* os) { *os << s.name; }

// The pages of pdftotext's output (split at its form feeds), each with its blanks and line breaks
// made single spaces and trimmed.
std::vector<std::string> PagesOfText(const std::string& text);

}  // namespace brisktest
