// What the resources of pages copied or kept out of a document hold: only what the pages draw.
//
// Producers often give many pages one resource dictionary (a Writer document: one dictionary naming
// every picture of the document, on every page; others put it on the page tree's node for all pages
// to inherit). A page written without the others would carry all of it - the pictures, forms and
// fonts of pages the user left out. PruneUnusedResources gives each page, and each form, tiling
// pattern, Type 3 font, soft mask and annotation appearance it draws (at any depth), resources
// holding only the entries its content names: XObjects, fonts, graphics states, colour spaces,
// patterns, shadings and marked-content properties. Content drawn without resources of its own (a
// form or Type 3 glyph without /Resources, an annotation appearance without them) names entries of
// the resources it is drawn with, and keeps them there.
//
// Content is read with MuPDF's lexer, so names are what the interpreter looks up in the resources
// (cut at 127 bytes, a # not followed by two hex digits kept as written, as MuPDF reads the
// dictionary's keys too). A name that no key of its kind matches exactly (a name written otherwise
// in the dictionary, or missing from it; a colour space family is no resource) keeps every entry
// of that kind: another reader may find one of them under it.
//
// A dictionary is never changed in place: where entries go, the page (form, pattern, font) gets a
// new dictionary with the rest, made from the names used (a large dictionary that many pages share
// is not walked again for each of them), shared by the pages that keep the same entries of one
// dictionary. Content that cannot be read (a damaged stream, an inline image that cannot be read)
// keeps every entry of its resources; what keeping all of a dictionary draws is found once for all
// the pages that keep all of it. What no page names any more is then left out by the writer with
// the other unused objects.
//
// Throws MuPDF errors: call it inside fz_try, holding no C++ objects with destructors.
#pragma once

#include <atomic>

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

// Prunes the resources of the `count` pages (page objects of `doc`, flattened here: inherited
// attributes are put on each page) and of what they draw, as above. A raised `cancel` (may be null)
// stops it between two pages or forms (FZ_ERROR_ABORT).
void PruneUnusedResources(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count,
                          const std::atomic<bool>* cancel = nullptr);
