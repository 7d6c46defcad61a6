// Reads the JSON model files into a Package. The reader is strict: a member it does not know, a member of the
// wrong JSON type or a missing required member throws ModelError naming the file, the entity and the attribute,
// operation or index. It checks the form only; ModelCheck checks the content.
//
// Package file:
//   {"package": "KOLVA", "namespace": "kolva", "classPrefix": "ZYR_KOLVA", "tablePrefix": "kolva_1_0_",
//    "versionedPrefix": "KOLVA:1.0", "databaseName": "kolva1_0", "databaseClass": "ZYR_KOLVAKOLVADB",
//    "version": "1.0", "protocolVersion": 4,
//    "classes": [class names in order], "entities": [entity names in order],
//    "publications": [{"name": "...", "count": 2, "members": ["PDV_LDCTRL", ...]}],
//    "relationships": [{"parent", "parentEnd", "child", "childEnd", "foreignKey", "cascade"}],
//    "operations": [{"name": "...", "returns": "void", "parameters": [{"name": "...", "type": "..."}]}],
//    "roleNaming": "numbered|bare", "backReferenceOnLoad": true|false}
// Family file:
//   {"family": "PdvLoadControl", "entities": [entity, ...]}
// Entity (members other than name and kind are optional; an entity without "attributes" is a catalogue-level
// entry, for which nothing is generated):
//   {"name", "id", "kind": "replicated|local|pullQuery|syncParameters|system|subscription|structure|
//    personalizationParameters", "table", "group",
//    "keys": [...], "keyClass", "allowPending", "clientOnly", "superClassDefined", "fixedTable",
//    "fixedColumns" (the columns are the data model's own names), "root",
//    "base" (system entities: their runtime base class; without attributes they stay catalogue-level),
//    "generatedBase" (system entities with attributes, and irregular structures: the object-layer class template
//    their generated class derives from), "baseAccessors" (that template serves the fields: no accessors),
//    "plainCreate|plainUpdate|plainDelete": "supported|unsupported|base", "parameterGetters": "all",
//    "roleNaming", "backReferenceOnLoad" (overrides of the package's switches),
//    "attributes": [attribute, ...], "indexes": [{"name", "attributes": [...], "unique",
//    "columns": [...] (catalogue-level entries)}],
//    "operations": [operation, ...],
//    "companions" (a local or replicated root that the server fills per user: the reader adds its pull query,
//    subscription and synchronisation parameters after it, in the shape every such family shares):
//    {"parameter": {"length", "sqlType" (pull query and parameters), "structureSqlType" (subscription),
//                   "default" ("null"), "defaultIsNull" (true; the parameters' value)},
//     "pullQuery": {"id", "attributeIds": {"username", "remoteId", "SyncpUseridParam", "id"}},
//     "subscription": {"attributeIds": {"SyncpUserid"}},
//     "syncParameters": {"id", "attributeIds": {"SyncpUserid", "SyncpUseridUserDefined", "size_sp", "user_sp"}}}}
// Attribute: {"name", "id", "type", "sqlType", "column", "shortName", "sqlDefault", "length", "precision",
//    "scale", "default", "defaultIsNull", "defaultKey", "key", "scheme", "syncParameter", "personalization",
//    "encrypted", "association": {"side": "parent|child", "inverseEntity", "inverseAttribute", "foreignKey",
//    "cascade", "cascadeParent", "copies": [{"attribute", "parent"}] (child side)}}
//    A string's "sqlType" "LONG VARCHAR" is a long column and takes no "length".
// Operation: {"id", "name", "kind": "query|create|update|delete|instance", "default", "returns", "single",
//    "parameters": [{"name", "type"}], "where", "orderBy", "bind": [parameter names], "select",
//    "text" (a query's stored text, verbatim), "metadata" (false: a system entity's finder its metadata leaves out),
//    "relationship" (a child's finder of its parent's rows: the role; its text is derived), "reads" (the other
//    entities whose tables a stated text reads)}
//    A system entity states its whole operation list this way (queries being its static operations, instance the
//    others); they go into its metadata only and its class operations come from its generatedBase, but for the
//    queries with a stored text, which get finders of their own.
#pragma once

#include <string>

#include "codegen/Model.h"

namespace codegen {

Package readPackage(const std::string& text, const std::string& file);
// Adds the family's entities to the package.
void readFamily(Package& package, const std::string& text, const std::string& file);

}  // namespace codegen
