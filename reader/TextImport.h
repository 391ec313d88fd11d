// Steps of the text import (CMuInterface::ImportText): which spans are hidden, the direction of a
// span, when two words share a line and two lines continue each other, text drawn twice at the same
// place, measuring the characters of a word without a usable box, and font substitution records.
//
// A box is a word's or line's m_layout ({x, y, width, height}, points, y downward).
#pragma once

#include <list>
#include <map>
#include <set>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"

// Whether the span box lies within one of the user's image areas (up to one point on each axis).
bool IsSpanInImageArea(const std::vector<nsPDFData::CGrid*>& imageAreas, const nsPDFData::CLayout& spanBox);

// Whether something drawn after the span hides it: an image of the page (not drawn under a clip) or
// a filled rectangle (not a bare box outline) with a larger node ordinal within which the span box
// lies. Images are tried first; both lists must be sorted by node ordinal.
bool IsSpanCovered(const nsPDFData::CTextPage* page, const std::vector<nsPDFData::CPathObject*>& fillRects,
                   const nsPDFData::CLayout& spanBox, int spanOrdinal);

// The direction, in whole degrees 0..359, of a matrix's first column relative to the page; upright
// text (b = c = 0, a > 0) gives 0. A degenerate matrix (a zero row or column) gives 0.
int GetTextAngle(float a, float b, float c, float d);

// A font size rounded to halves: fractions below 0.3 round down, below 0.8 to the half, the rest up.
float RoundFontSizeToHalf(float size);

// Whether the new word continues the previous word's line: it starts no further than one font size
// after the previous word's end (an overlap passes), neither height exceeds 1.8 times the other,
// and the gap is below two spaces of the previous word's font. False when measuring fails.
// Right-to-left text is often drawn from the right: with `rightToLeft` (the line or either word
// holds right-to-left letters) a word that stands wholly left of the previous one follows it
// leftwards, and its gap is measured from its end to the previous word's start.
bool IsSameLineWord(const nsPDFData::CTextWord* prev, const nsPDFData::CTextWord* word, GetWidthFunc measure,
                    bool rightToLeft = false);

// Whether the new line continues the previous line on the same baseline: the gap from the previous
// line's last word to the new line's first word is 0 .. one font size and below one and a half
// spaces, the two words' heights are within a factor 1.3, and the lines overlap vertically by at
// least 0.8 of the lower line. False when measuring fails or a line has no words.
bool IsLineContinuation(const nsPDFData::CTextLine* prev, const nsPDFData::CTextLine* line, GetWidthFunc measure);

// The letter spacing of a line of text (the words of one drawn line), in em: where its gaps between
// letters are all alike, from a tenth of an em to just under a space (wider spacing looks like single
// letters set apart by spaces), and every other gap stands clearly wider (a word gap); else 0.
float LetterSpacing(const std::vector<nsPDFData::CTextWord*>& words);

// Joins the pieces of words that letter spacing `track` (LetterSpacing) set apart, a title or a
// header in spaced letters: neighbouring words of one style on one baseline a letter gap apart
// become one. Returns how many pieces were joined (each moved to `removed`).
size_t JoinTrackedLetters(nsPDFData::CTextLine* line, float track, std::vector<nsPDFData::CTextWord*>& removed);

// Joins the pieces of words in a line: a word that continues the one before it in the line's list
// (same style and baseline, touching it on either side, closer than a word space of one drawn
// string) takes its characters and boxes, in page order, and leaves the line; a word that a blank
// drawn before it sets apart (one of `afterBlank`, sorted) stays a word, however close. Two pieces
// with Arabic letters of a line whose blanks the text pass told from its gaps (both of `byGaps`,
// sorted: Nastaliq) may stand up to kCascadeEm above or below one another and apart by a gap short
// of a jump. The words
// taken out are added to `removed` (the caller deletes them). Returns how many were joined.
size_t JoinWordPieces(nsPDFData::CTextLine* line, std::vector<nsPDFData::CTextWord*>& removed,
                      const std::vector<const nsPDFData::CTextWord*>& afterBlank = {},
                      const std::vector<const nsPDFData::CTextWord*>& byGaps = {});

// Removes from the new word the characters already shown at the same place (same character, the
// boxes overlapping by more than 0.7 of the smaller box on both axes) by a word of the page's flows
// near it or of the current line. The word's box shrinks to its remaining characters. Returns
// whether anything was removed.
bool RemoveRepeatedChars(nsPDFData::CTextPage* page, nsPDFData::CTextLine* line, nsPDFData::CTextWord* word);

// Gives every character box (and the word's box) the measured size of its character; x and y stay.
void MeasureWordChars(nsPDFData::CTextWord* word, GetWidthFunc measure);

// The union of the boxes of the line's words, in order; the empty bounds for a line without words.
nsPDFData::CLayout GetLineBox(const nsPDFData::CTextLine* line);

// Appends the word's four names to the page's font substitutions unless a record of the same PDF
// name is already there.
void AddFontSubstitution(const nsPDFData::CTextWord* word, nsPDFData::CTextPage* page);

// The page's objects (a list sorted by top) with an index by top beside them, so that the place of
// a new flow and the first object that can reach a word are found in logarithmic time. The index
// holds the objects in the list's own order (equal tops in list order), so every place it gives is
// the one a scan or a stable sort of the list would give. Once a top or a height is not a number,
// the index is dropped and the list is scanned and sorted instead.
class CTopOrder {
 public:
  using ListIt = std::list<nsPDFData::CTextBase*>::iterator;
  struct Entry {
    ListIt it;
    int heightClass;
  };
  using Index = std::multimap<float, Entry>;

  // The list must be sorted by top (CompareByTop) and must change only through this object.
  explicit CTopOrder(std::list<nsPDFData::CTextBase*>& objects);

  // Inserts the object after every object whose top is not below its own: the place a stable sort
  // by top would give it when appended. Returns its place in the list; `slot` receives its entry in
  // the index, for Refile.
  ListIt Insert(nsPDFData::CTextBase* object, Index::iterator& slot);

  // Puts the object at `it` (its entry `slot`), whose top or height has changed, where a stable sort
  // of the list by top puts it.
  void Refile(ListIt it, Index::iterator& slot);

  // An object of the list (or its end) before which every object ends above `top`: its top plus its
  // height is less than `top`.
  ListIt FirstReaching(float top) const;

 private:
  // Heights up to 1, up to 2, up to 4, ... up to 2^30, and the rest: the tops of each class bound
  // where the objects of that class can reach.
  static constexpr int kHeightClasses = 32;
  static int HeightClass(float height);
  static bool Usable(const nsPDFData::CTextBase* object);
  Index::iterator Index1(ListIt it, Index::iterator next);
  void Drop();

  std::list<nsPDFData::CTextBase*>& m_objects;
  Index m_index;
  std::multiset<float> m_tops[kHeightClasses];
  bool m_indexed = true;
};
