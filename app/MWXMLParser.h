// The promotion configuration document and the process's copy of it.
//
// The document: a root element "xmlRoot" with one child element per language, named by its code
// ("en", "de", "zh-Hans"), and inside each one child element per key whose text is the value. The
// keys used are "WebURLR" (the link), "PictureR" (the picture's address) and "imagesizeR" (its size
// in bytes, decimal). The document is read with pugixml, which expands no entity beyond the five
// predefined ones and the numeric references and loads nothing from outside; a document that carries
// a document type declaration is refused all the same.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace pugi {
class xml_node;
}

using PromotionConfig = QMap<QString, QString>;

extern const char kConfigWebURL[];      // "WebURLR"
extern const char kConfigPicture[];     // "PictureR"
extern const char kConfigImageSize[];   // "imagesizeR"

class MWXMLParser {
 public:
  // The keys found for the language the user prefers, each falling back to the "en" element. A
  // document that does not parse, has another root, holds a DTD or has no language element gives an
  // empty map. `preferredLanguages`: the user's languages in order of preference ("de-DE", "de").
  static PromotionConfig getConfigInfo(const QByteArray& data, const QStringList& preferredLanguages);

  // The trimmed text of the first child element named `key` of `localized`, else of `fallback`;
  // nothing when neither has one.
  static std::optional<QString> getElementValue(const char* key, const pugi::xml_node& localized, const pugi::xml_node& fallback);

  // The first name of `names` that the preferred languages choose: each language in order, first
  // exactly, then with its trailing subtags dropped ("zh-Hans-CN", "zh-Hans", "zh"); case and "_"
  // against "-" do not count. Empty when none matches.
  static QString PreferredLocalization(const QStringList& names, const QStringList& preferredLanguages);
};

// The configuration read at this start (empty until one arrived).
void SetConfigInfo(const PromotionConfig& info);
PromotionConfig GetConfigInfo();
