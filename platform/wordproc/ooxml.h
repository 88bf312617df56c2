// Small helpers over pugixml for WordprocessingML: element order within property containers,
// document-order walks and the names of the namespaces and relationship types used here.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace wordproc::ooxml
{

inline constexpr const char* NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* NS_R =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* REL_BASE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr const char* CT_MAIN =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// Schema orders of the property containers this code writes into.
extern const std::vector<std::string> ORDER_RPR;
extern const std::vector<std::string> ORDER_PPR;
extern const std::vector<std::string> ORDER_SECTPR;
extern const std::vector<std::string> ORDER_SETTINGS;

// The child `name` of `parent`, created at its place in `order` when missing.
pugi::xml_node child(pugi::xml_node parent, const char* name,
                     const std::vector<std::string>& order);
// Inserts `node` (a copy) into `parent` at its place in `order`, replacing a child of that name.
pugi::xml_node putChild(pugi::xml_node parent, pugi::xml_node node,
                        const std::vector<std::string>& order);

// Removes the header and footer references of a section's properties.
void dropHeaderFooterRefs(pugi::xml_node sectPr);

// Pre-order successor of `n` inside `root` (descending into children when `descend`).
pugi::xml_node next(pugi::xml_node n, pugi::xml_node root, bool descend = true);

// Parses XML keeping single whitespace text (a blank inside w:t); the declaration is dropped
// and written anew by serialize().
bool parse(pugi::xml_document& doc, const std::string& text);
std::string serialize(const pugi::xml_document& doc);

} // namespace wordproc::ooxml
