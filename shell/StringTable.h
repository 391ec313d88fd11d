// The application's string table: English texts looked up by key ("IDS_...", "IDC_...", "Use Bold").
// A key the table does not hold returns the key itself, so a missing text shows as its key and a
// text that is not a key (an already localised title) passes through unchanged.
//
// Texts are UTF-8. Placeholders follow the screens' own rules: "%@" marks an argument, "xx" in
// "IDS_DAMAGEDFILES" is replaced by the kind of file ("PDF", "image"), "***" and "xxx" in
// "IDS_DETECTING" / "IDS_ANALYZING" are the page number and the page count. The help-menu and
// web-site address keys hold no address (the features are off): callers treat an empty text as
// "no address".
#pragma once

#include <string>

// The text of the key, or the key itself when the table has no such key.
std::string LoadString(const std::string& key);

// Whether the table holds the key.
bool HasString(const std::string& key);
