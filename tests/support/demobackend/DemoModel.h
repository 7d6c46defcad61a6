// The demo back end's view of the data model: the package model files (src/packages/<package>/model/*.json) read as
// data, never through the client's generated classes, so that the server serves the tables the model declares.
//
// A table is served when its entity has a table that the client synchronises (not a client-only "co_" table) and at
// least one persistent attribute (a column that is neither empty nor "none"): the entities of families that are
// not generated yet have no attributes and wait for them. A table is laid out as the object layer creates it:
// persistent attributes in model order, every column nullable except the primary key, which is the entity's keys
// followed by its "pending" column when it has one; an entity that allows pending changes has an original-state
// copy "<table>_os" of the same layout.
//
// Errors: std::runtime_error naming the file and what is wrong (unreadable JSON, a table without a type the
// server can hold).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/syncserver/SyncTestServer.h"

namespace demobackend {

struct ModelAttribute {
    std::string name;
    std::string column;
    std::string sqlType;
    int columnNumber = -1;  // in the served table; -1: not persistent
    int length = 0;         // the model's length in characters (UTF-16 units); 0: none given
};

struct ModelEntity {
    std::string package;  // e.g. "KOLVA"
    std::string name;
    std::string kind;     // "replicated", "local", "system", "pullQuery" ...
    std::string table;
    std::string group;
    bool allowPending = false;
    std::vector<ModelAttribute> attributes;
    std::vector<std::string> keys;  // attribute names
    std::map<std::string, std::string> operations;  // name -> kind ("create", "update", "delete", ...)
    std::map<std::string, std::string> defaults;    // kind -> the default operation of that kind

    const ModelAttribute* attribute(const std::string& name) const;
    const ModelAttribute* attributeOfColumn(const std::string& column) const;
};

struct ModelPackage {
    std::string name;             // "KOLVA"
    std::string versionedPrefix;  // "KOLVA:1.0"
    std::string version;          // "1.0"
    int protocolVersion = 0;
    std::map<std::string, std::vector<std::string>> publications;  // name -> member entities
};

// The engine's column type of a model SQL type ("varchar(40)", "char(1)", "decimal(20,0)", "LONG VARCHAR",
// "tinyint" ...); std::invalid_argument for a type the server cannot hold.
testsupport::SyncColumnSchema columnOfSqlType(const std::string& column, const std::string& sqlType);

class Model {
  public:
    // Every package folder under `packagesDir` that has a model/package.json.
    static Model load(const std::filesystem::path& packagesDir);

    const std::vector<ModelPackage>& packages() const { return packages_; }
    // Entities by name; a name that two packages share needs the package.
    const ModelEntity* entity(const std::string& name, const std::string& package = {}) const;
    const ModelEntity* entityOfTable(const std::string& table) const;  // "_os" tables give their entity
    // The served tables, in model order.
    const std::vector<testsupport::SyncTableSchema>& tables() const { return tables_; }
    const testsupport::SyncTableSchema* table(const std::string& name) const;
    // The publications that carry the entity's table ("_os" copies go with their table).
    std::vector<std::string> publicationsOf(const ModelEntity& entity) const;
    bool served(const ModelEntity& entity) const { return table(entity.table) != nullptr; }

  private:
    friend struct InputsCodec;  // DemoInputs.h
    std::vector<ModelPackage> packages_;
    std::vector<ModelEntity> entities_;
    std::vector<testsupport::SyncTableSchema> tables_;
    std::map<std::string, size_t> tableIndex_;  // a table's place in tables_, by name
};

}  // namespace demobackend
