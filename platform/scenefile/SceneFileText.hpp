// Reading scene-file text, private to platform/scenefile: the file's text and parsed value
// kept together (messages need the line of a JSON pointer), and the checks that loading
// scene files and template files share.
#pragma once

#include "platform/scenefile/JsonFields.hpp"
#include "platform/scenefile/SceneFile.hpp"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace sc::scenefile {

struct ParsedFile {
    std::string path; ///< As shown in messages.
    std::string text;
    Json root;
};

/// The whole file; SceneFileError when it is missing, not a regular file, or unreadable.
std::string ReadText(const std::filesystem::path& p);
/// Parses `text`; a syntax error is a SceneFileError on `shown` at the line where it is.
ParsedFile Parse(std::string text, std::string shown);
/// `f` as a SceneFileError in `file`, with the line its pointer leads to.
SceneFileError ToError(const ParsedFile& file, const LoadFault& f);

/// Faults on the first key of `j` that is not in `allowed`, suggesting the nearest one.
void CheckKeys(const Json& j, const std::string& pointer, std::initializer_list<const char*> allowed,
               const char* what);
const std::string& RequireString(const Json& j, const std::string& pointer, const char* what);
/// Where the fields of a component entry are: beside "type" and "enabled", or under "fields"
/// (the form for a component with a field of one of those names, and the form of run reports).
struct ComponentFields {
    const Json* node;
    std::string pointer;
    bool inlineFields;
};
ComponentFields FieldsOf(const Json& entry, const std::string& pointer);

/// "unknown component type 'X'", with a hint: the new name of a renamed type, or a near one.
std::string UnknownTypeReason(const std::string& typeName);
/// " (it is now called 'Y')" when `field` (its path inside the component, "material.bounciness")
/// is what scene files once called a field of `owner` (or of a base of it); empty otherwise.
std::string RenamedFieldHint(const TypeInfo* owner, const std::string& field);
/// The same for an enumeration value that scene files once spelt otherwise, given the names the
/// field's enumeration has now.
std::string RenamedValueHint(const std::string& value, const std::vector<std::string>& names);

} // namespace sc::scenefile
