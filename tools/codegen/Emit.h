// Writes the C++ of a checked model: per family one header and one source (the classes of the family, their
// constant tables and the few member bodies that are not one line), and per package one header and one source
// (the package binding, the class and entity order, the publications and the delegate registration).
//
// Names. A class is the package's class prefix and the entity name (ZYR_KOLVAPDV_LDCTRL). Members are named
// after the model: attribute getters by the attribute name and setters by "set" and the name with a capital first
// letter; queries and operations by their model names. One rule mangles names that C++ or the object root takes:
// a name that is a C++ keyword or alternative token, or one of "id", "description", "hash", "isEqual",
// "className", "toString", "info" and "state", gets a trailing underscore ("id" gives id_ and setId_, "delete"
// gives delete_, "and" gives and_); a name reserved to the implementation (an underscore and a capital letter, or
// two underscores, at its start) loses its leading underscores and takes the trailing one ("_BY" gives BY_).
#pragma once

#include <string>
#include <vector>

#include "codegen/Model.h"

namespace codegen {

struct GeneratedFile {
    std::string name;  // the file name, without folder
    std::string text;
};

// The name of a member for a model name (the rule above).
std::string memberName(const std::string& name);

// includePrefix is the folder the generated headers are included from ("packages/kolva").
std::vector<GeneratedFile> emitFamily(const Package& package, const Family& family, const std::string& includePrefix);
std::vector<GeneratedFile> emitPackage(const Package& package, const std::string& includePrefix);
// The base name of the package files ("KolvaPackage").
std::string packageFileName(const Package& package);

}  // namespace codegen
