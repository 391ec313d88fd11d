// Copying pages from one MuPDF PDF document into another (split, combine): the page itself through
// a graft map, then its annotations - links, notes and their pop-ups, stamps, form field widgets -
// made to fit the document they land in.
//
// Every annotation is copied with what it draws (its appearance streams, shared with the pages
// through the same graft map) and points at its new page (/P). A link to a page that is not in the
// new document is left out; a link to one that is leads to that page (named destinations are
// written out as explicit ones, for the new document has no names). A widget's field comes along
// with the chain of its parent fields (as far as each /Parent is a field dictionary: KeptParts.h),
// each holding as kids only what was copied, and the topmost field goes into the new document's
// /AcroForm /Fields, with the form's default resources and appearance settings. The layers an
// annotation is drawn in (/OC) are those of the pages' copies. References between annotations
// (/Popup, /IRT, a pop-up's /Parent) lead to the copies on the same output page; one to an
// annotation or field that is not copied is dropped.
// Nothing is ever copied that leads to the source's page tree, outlines or catalogue.
//
// CopyPageObject and CopyPageAnnotations throw MuPDF errors: call them inside fz_try, holding no
// C++ objects with destructors.
#pragma once

#include <string>
#include <unordered_set>

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_graft_map pdf_graft_map;
typedef struct pdf_obj pdf_obj;
}

// Adds to the graft map's document a copy of page `index` (from 0) of `src` - contents, resources,
// page boxes, rotation, user unit and transparency group, without annotations - and returns the
// source page object (borrowed) and the new page's object number. The copy is not in the page tree
// yet: the caller puts the copies there at once (nsMuLimits::SetBalancedPageTree).
pdf_obj* CopyPageObject(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_document* src, int index,
                        int* dstNum);

// Copies the annotations of `count` source pages (`srcPages`, from CopyPageObject) onto their copies
// (object numbers `dstNums` in `dst`), through the map the pages were copied with. An annotation
// that cannot be read is left out (the number is returned); throws only when the copy cannot start.
int CopyPageAnnotations(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_document* src,
                        pdf_obj* const* srcPages, const int* dstNums, int count);

// Number of entries of the form's /Fields of `doc` (0 without a form; -1 when it cannot be read).
// Call inside no fz_try.
int FormFieldCount(fz_context* ctx, pdf_document* doc);

// Gives the fields that copies of pages added to the form of `dst` (its /Fields from entry
// `fieldsBefore` on) fully qualified names of their own where a field of the form has that name
// already: the field that gives the first part of the name (a named top-level field, or the first
// named field below an unnamed one) becomes "name+1", or "name+2" ..., the first that no field has.
// Two fields of one name copied together are one field to a viewer, as they were in their file, and
// get the same new name. `names` holds the first parts of the form's names before the copy (UTF-8)
// and gets those of the copy as they end. Call inside no fz_try.
void RenameCopiedFields(fz_context* ctx, pdf_document* dst, int fieldsBefore, std::unordered_set<std::string>& names);
