// Pages left out of a PDF that is rearranged in place and written again whole: nothing of such a
// page may stay in the written file. Its page object, content, resources and annotations go when
// nothing the written file keeps leads to them any more (the writer then leaves them out with the
// other unused objects), so every way back to them is cut:
//   - links on the pages kept that lead to a page left out are taken off their page, and other
//     annotations lose an action that goes there; an annotation kept whose /P names a page left out
//     names its own page instead;
//   - the form's fields lose the widgets of the pages left out, and a field left without a widget
//     goes from its parent (and from the calculation order) too; a widget kept, or a field above
//     it, loses a /Parent that is no field dictionary (KeptParts.h);
//   - named destinations (the catalogue's /Dests and the /Names /Dests tree) that lead to a page left
//     out are removed, the tree's /Limits made to fit what stays;
//   - outline items that lead to a page left out go when they have no items below them, and lose
//     their destination when they do; the counts are made to fit;
//   - an open action that goes to a page left out is removed;
//   - the structure tree loses the elements whose content lies only on pages left out (with their
//     alternate texts, and the forms they name), the content of the elements that stay that lies on
//     those pages, and the parent tree's and ID tree's entries for what went; the rest keeps its
//     order;
//   - any other reference, anywhere the file still reaches, to a page left out, to one of its
//     annotations or fields, or to a node of the page tree that was replaced (whose kids list the
//     pages left out) is removed (a dictionary entry) or made null (an array element).
// Everything that reaches the pages kept stays as it is: their links (to pages kept), fields,
// annotations, and the resources they share with pages left out (PageResources.h prunes those).
// Every walk goes to the bottom of what it walks (page tree, fields, outline, name and number trees,
// structure tree, nested direct values), however deep, with stacks of its own.
//
// Both functions throw MuPDF errors: call them inside fz_try, holding no C++ objects with
// destructors.
#pragma once

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

// What belongs to the pages kept and to those left out, by object number (made by NoteLeftOutPages,
// released with fz_free of `mark`).
struct CLeftOutPages {
  unsigned char* mark = nullptr;
  int length = 0;
  int leftOut = 0;  // how many pages are left out
};

// Notes, before the page tree is replaced, the document's pages (`pages`, every page in the order
// of the tree, `listed[i]` nonzero for the pages that stay), the nodes of the tree above them and
// the annotations of each page. A page object listed once as kept and once as left out is kept.
void NoteLeftOutPages(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, const unsigned char* listed,
                      int count, CLeftOutPages* noted);

// Cuts, once the new page tree is in place, every way to what NoteLeftOutPages noted as left out
// (see the head of this file). `kept` are the pages of the new tree (`keptCount` of them). Does
// nothing when no page is left out.
void CutLeftOutPages(fz_context* ctx, pdf_document* doc, CLeftOutPages* noted, pdf_obj* const* kept, int keptCount);
