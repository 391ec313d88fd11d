/*
 * Turns an XML document into a map of settings for the user's language. getConfigInfo checks the
 * document, lets PreferredLocalization choose among its language elements and reads each key with
 * getElementValue; a failed check returns the map still empty. The result is not stored here:
 * SetConfigInfo has to be called to keep it for GetConfigInfo.
 */
#include "app/MWXMLParser.h"

#include <pugixml.hpp>
#include <string_view>

const char kConfigWebURL[] = "WebURLR";
const char kConfigPicture[] = "PictureR";
const char kConfigImageSize[] = "imagesizeR";

namespace {

PromotionConfig g_configInfo;

QString NormalizedLanguage(QString code) { return code.replace('_', '-').trimmed().toLower(); }

}  // namespace

QString MWXMLParser::PreferredLocalization(const QStringList& names, const QStringList& preferredLanguages) {
  for (const QString& language : preferredLanguages) {
    QString wanted = NormalizedLanguage(language);
    while (!wanted.isEmpty()) {
      // Shorter forms are tried before the next language: for "de-AT", "fr" and the names "fr",
      // "de", the result is "de".
      for (const QString& name : names)
        if (NormalizedLanguage(name) == wanted) return name;
      const qsizetype cut = wanted.lastIndexOf('-');
      // Without a hyphen left, the text becomes empty and the loop ends.
      wanted = cut > 0 ? wanted.left(cut) : QString();
    }
  }
  return QString();
}

std::optional<QString> MWXMLParser::getElementValue(const char* key, const pugi::xml_node& localized, const pugi::xml_node& fallback) {
  for (const pugi::xml_node& parent : {localized, fallback}) {
    if (!parent) continue;
    const pugi::xml_node child = parent.child(key);
    // An element that is present but empty gives an empty string, which stops the search before
    // the fallback.
    if (child) return QString::fromUtf8(child.text().get()).trimmed();
  }
  return std::nullopt;
}

PromotionConfig MWXMLParser::getConfigInfo(const QByteArray& data, const QStringList& preferredLanguages) {
  PromotionConfig result;
  pugi::xml_document doc;
  // The declaration is kept as a node so that a document carrying one can be refused.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  if (!doc.load_buffer(data.constData(), static_cast<size_t>(data.size()), options)) return result;
  for (const pugi::xml_node& node : doc.children())
    if (node.type() == pugi::node_doctype) return result;
  const pugi::xml_node root = doc.document_element();
  if (std::string_view(root.name()) != "xmlRoot") return result;

  // The language elements by name, in the order the names first appear.
  QStringList names;
  for (const pugi::xml_node& child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    const QString name = QString::fromUtf8(child.name());
    if (!names.contains(name)) names.append(name);
  }
  if (names.isEmpty()) return result;
  const pugi::xml_node fallback = root.child("en");
  const QString preferred = PreferredLocalization(names, preferredLanguages);
  // The name is looked up in the document's own spelling, because child() compares exactly. Of
  // several elements with one name, it finds the first.
  const pugi::xml_node localized = preferred.isEmpty() ? fallback : root.child(preferred.toUtf8().constData());
  for (const char* key : {kConfigWebURL, kConfigPicture, kConfigImageSize}) {
    // A key found in neither element stays out of the map.
    if (const auto value = getElementValue(key, localized, fallback)) result.insert(QString::fromLatin1(key), *value);
  }
  return result;
}

void SetConfigInfo(const PromotionConfig& info) { g_configInfo = info; }
PromotionConfig GetConfigInfo() { return g_configInfo; }
