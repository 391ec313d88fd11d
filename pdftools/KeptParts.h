// What an output made of some pages of a document (rearrange, split, combine) keeps of the parts of
// the document that are not pages: its layers (optional content), its page labels, and which
// /Parent of a form widget is a field at all.
//
// Layers. A page draws content in an optional-content group (/OC in its content, its forms and
// pictures, its annotations): the catalogue's /OCProperties says which groups show, so an output
// without it shows a hidden layer. The output keeps /OCProperties restricted to the groups its
// pages name, directly or through anything they draw or carry (the groups of an optional-content
// membership dictionary too); a group only pages left out name goes from /OCGs, from the default
// configuration's and every other configuration's /ON, /OFF, /Locked, /RBGroups, /AS and /Order
// (an /Order list of a group that goes is put in its place; a label with nothing under it goes).
// An output holding every page keeps every group.
//
// Page labels. Each page of a rearranged document keeps the label it had ("iii", "A-4"): its style,
// prefix and number, wherever it moves; a label that only a page left out had goes.
//
// Every function throws MuPDF errors: call it inside fz_try, holding no C++ objects with
// destructors.
#pragma once

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

// The /OCProperties an output holding the `count` pages (page objects of `doc`) gets, as above: a
// new direct dictionary of `doc` (owned by the caller; groups are referred to as `doc`'s objects),
// whole when `everyPage`. Null when the document has no layers or the pages name none of them.
pdf_obj* KeptOptionalContent(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count, bool everyPage);

// The /OCProperties of `doc`'s catalogue with the layers of `added` (a dictionary of `doc`, as
// KeptOptionalContent makes them, brought into `doc`) after its own: a new direct dictionary
// (owned), or `added` itself (kept) when the catalogue has none. A group keeps the state it had in
// its own document's default configuration, and the default configurations' lists follow one
// another; so do the other configurations, the first with the first and so on (some readers show
// the first of them), a document with fewer giving its default configuration in place of those it
// lacks. The catalogue is not changed: the caller puts the result there once the pages that name
// the added groups are in the document.
pdf_obj* MergedOptionalContent(fz_context* ctx, pdf_document* doc, pdf_obj* added);

// The /PageLabels of a document made of the source pages `indices` (from 0, in their new order) of
// `doc`: each shows the label it shows in `doc`, in ranges as few as the labels allow. A new direct
// dictionary (owned), null when `doc` has no labels, they cannot be read, or a number cannot be
// written (beyond the integers PDF has).
pdf_obj* KeptPageLabels(fz_context* ctx, pdf_document* doc, const int* indices, int count);

// Whether `obj`, named as the /Parent of a widget or field, is a field dictionary: a dictionary
// that is no stream and has no /Type (pages, fonts, annotations and pictures have one), with a
// field's name, kind or kids. A /Parent that is not is not followed: what it leads to is no part of
// the form.
bool IsFieldParent(fz_context* ctx, pdf_obj* obj);
