// The data model of a package as the code generator reads it from its JSON model files: one package file (names,
// prefixes, versions, the ordered class and entity lists, publications, database operations) and one file per
// family of entities. Texts are UTF-8; every name and literal is kept as the model spells it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace codegen {

// The error of a bad model: the file, and the entity and attribute (or operation) it concerns.
struct ModelError {
    std::string message;
};

// An attribute that a child copies from its parent when the parent is set ("NOTIF_ID" from "NOTIF_ID").
struct CopiedAttribute {
    std::string attribute;        // the child's
    std::string parentAttribute;  // the parent's
};

// A relationship end, on its association attribute.
struct Association {
    bool parent = false;  // the one-to-many end; otherwise the child's reference to its parent
    std::string inverseEntity;
    std::string inverseAttribute;
    std::string foreignKey;  // child side: the foreign-key attribute ("PDV1FK")
    std::string cascade;     // empty: the builder's default for the side
    // The relationship leads to the parent in cascades (both ends of it say so); false only for a relationship
    // without cascade ("none" at both ends).
    bool cascadeParent = true;
    // Child side: the parent's identifying attributes this row carries, copied without dirty marking.
    std::vector<CopiedAttribute> copies;
};

struct Attribute {
    std::string name;
    int id = 0;
    std::string type;     // a ZYRDataType name: "string", "string?", "long", "bigString?", "PDV", "ORIGINS*"
    std::string sqlType;  // "varchar(40)", "decimal(20,0)" ...
    // Absent, "" and "none" differ: no column at all, an empty column name, a flag that is not stored.
    std::optional<std::string> column;
    std::string shortName;
    std::string sqlDefault;
    int length = -1;
    int precision = 0;
    int scale = 0;
    std::string defaultValue = "null";
    bool defaultIsNull = false;
    std::string defaultKey;
    bool key = false;
    int scheme = 0;
    bool syncParameter = false;
    int personalization = 3;
    bool encrypted = false;
    std::optional<Association> association;

    // Only a trailing '?' makes a type nullable: a list ("ORIGINS*") is not.
    bool nullable() const { return !type.empty() && type.back() == '?'; }
};

struct Parameter {
    std::string name;
    std::string type;  // a ZYRDataType name the binder knows ("date?", "decimal"), or "<STRUCTURE>*" for an operation
    // The argument may be nil although the declared type is not nullable: the C++ argument is optional and a nil
    // binds NULL, while the metadata keeps the declared type.
    bool acceptsNil = false;
};

// A named, typed column of a result-set finder's rows ("x.CODIGMES", "string").
struct ResultColumn {
    std::string name;
    std::string type;
};

// The return type of a finder that answers typed rows instead of objects.
inline constexpr const char* kQueryResultSetType = "com.tarvik.persistence.QueryResultSet";

// One of the model's own queries and operations, in model order (their metadata ids are 1, 2, 3 ...).
struct Operation {
    int id = 0;
    std::string name;
    std::string kind;  // "query" (static), "create", "update", "delete" or "instance" (system classes' others)
    bool isDefault = false;
    std::string returns = "void";
    std::vector<Parameter> parameters;
    // Queries: the condition and ORDER BY tail, verbatim; the placeholders' parameters in order (a name may come
    // back); single: the query gives one object.
    std::string where;
    std::string orderBy;
    std::vector<std::string> bind;
    // Parameters the finder takes but binds to no placeholder, as its model states it (a channel the caller passes
    // that the statement does not filter on).
    std::vector<std::string> unused;
    bool single = false;
    std::optional<std::string> select;  // the select list as the model states it, checked against the derived one
    // The stored text as the model states it, used as it stands instead of the derived one (system entities, whose
    // finders keep texts of their own).
    std::optional<std::string> text;
    bool inMetadata = true;  // false: a finder the class offers that its metadata does not list
    // A child's finder of its parent's rows (get<R>s_for_<PARENT>): the role it follows ("NOTIFICATION1"); its
    // text is derived, its one parameter is the parent's key.
    std::string relationship;
    // The other entities whose tables a stated text reads; their columns are checked once they are generated.
    std::vector<std::string> reads;
    // A result-set finder (countBy..., maxBy...): its select list is the model's aggregate expression and its rows
    // have these columns, in select-list order.
    std::vector<ResultColumn> columns;

    bool resultSet() const { return returns == kQueryResultSetType; }
};

struct Index {
    std::string name;
    std::vector<std::string> attributes;
    bool unique = false;
    // The index's columns, as a catalogue-level entry states them (empty: taken from the attributes).
    std::vector<std::string> columns;
};

struct Entity {
    std::string file;  // the model file it came from
    std::string name;
    int id = -1;
    // "replicated", "local", "pullQuery", "syncParameters", "system", "subscription", "structure",
    // "personalizationParameters" (the class of the package's personalisation keys; its table is the client-key
    // table in which the client keys are stored)
    std::string kind;
    std::string base;  // system entities: the runtime base class ("ZYRKeyGenerator")
    // System entities and structures with irregular classes: the object-layer class template the generated class
    // derives from, over the class itself ("ZYRGeneratedLogRecord"); baseAccessors: it serves every field, so no
    // accessors are generated.
    std::string generatedBase;
    bool baseAccessors = false;
    std::string table;
    std::string group;
    std::vector<std::string> keys;
    std::string keyClass;
    bool allowPending = false;
    bool clientOnly = false;
    bool superClassDefined = true;
    bool fixedTable = false;  // the table does not follow the naming rule ("zyr_sis_subscription")
    std::string root;         // companions: the root entity
    // The columns are the data model's own names, not the generated sequence ("key_name", "user").
    bool fixedColumns = false;
    // Catalogue-level entries have no attribute list yet: nothing is generated for them.
    bool hasAttributes = false;
    std::vector<Attribute> attributes;
    std::vector<Index> indexes;
    std::vector<Operation> operations;
    // The plain operations of a replicated entity, as its model states them: "supported" (the template's form),
    // "unsupported" (refused as an unrecognised operation) or "base" (the base class's own, no override; for an
    // entity without operations of that kind).
    std::string plainCreate = "unsupported";
    std::string plainUpdate = "unsupported";
    std::string plainDelete = "unsupported";
    // What the operation-parameter getters catch while reading the record ("all").
    std::string parameterGetters = "all";
    // Overrides of the package's switches for this entity (absent: the package's).
    std::optional<std::string> roleNaming;
    std::optional<bool> backReferenceOnLoad;
    // The order in which the stored attributes take the generated columns, when it is not the declaration order
    // (a composite key's attributes declared last but holding the first columns); empty: declaration order.
    std::vector<std::string> columnOrder;
    // The SQL types of the texts are the model's own (varchar(n) of the length itself as well as four bytes a
    // character), not derived from the length.
    bool statedSqlTypes = false;
    // Local entities whose texts the caller supplies into columns stated exactly as wide as the texts may be: a text
    // that does not fit its column is refused before create and update instead of being cut (a cut key names another
    // row). Absent: the base's create and update.
    bool refuseWideTexts = false;
    // Local children whose parent finder tests the foreign key bare ("x."FK"=?"). Absent: in brackets, as the
    // replicated children's test stands after their pending filter ("( x."FK"=?)").
    bool bareChildTest = false;
    // Local entities whose key the caller supplies: refresh of a new object reads the row its key names and raises
    // the object-not-found error when there is none. Absent: the base's refresh, which leaves a new object alone.
    bool refreshNewObjects = false;
    // The generic operations the metadata lists after the model's own, in this order, when they are not the kind's
    // (a client-only local entity that is written on the device lists "save" and no "_pk"); absent: the kind's
    // list. Local entities, and replicated ones whose rows are the calls of another entity's operation (their
    // metadata lists "create" and no finders beyond findAll).
    std::optional<std::vector<std::string>> operationTail;
    // A server-range key generator (system entity on ZYRKeyGenerator): the error code its generateId raises while no
    // synchronised range has room; 0: the object-layer template's own code.
    int keyRangeErrorCode = 0;
    // Another entity this one is built exactly like, differing in names, ids, tables and groups only (the task
    // load control mirrors the notification's); the checker holds the two to it. Empty: no twin.
    std::string twinOf;

    // A local entity whose key has several attributes: its key class (a structure of the package) serves find,
    // load and _pk.
    bool compositeKey() const { return kind == "local" && keys.size() > 1; }
    bool isEntityKind() const {
        return kind != "subscription" && kind != "structure" && kind != "personalizationParameters";
    }
    const Attribute* attribute(const std::string& attributeName) const;
};

struct Publication {
    std::string name;
    int count = 0;
    std::vector<std::string> members;
};

// A one-to-many relationship of the catalogue, named at both ends.
struct Relationship {
    std::string parent;
    std::string parentEnd;
    std::string child;
    std::string childEnd;
    std::string foreignKey;
    std::string cascade;  // the parent end's cascade ("save,create,update,delete" or "none")
};

struct DatabaseOperation {
    std::string name;
    std::string returns = "void";
    std::vector<Parameter> parameters;
};

struct Family {
    std::string name;  // the generated files' base name ("PdvLoadControl")
    std::string file;
    std::vector<std::string> entities;  // in file order
    bool emitted = true;                // false: read and checked, but no files are written for it
};

struct Package {
    std::string file;
    std::string name;             // "KOLVA"
    std::string cppNamespace;     // "kolva"
    std::string classPrefix;      // "ZYR_KOLVA"
    std::string tablePrefix;      // "kolva_1_0_"
    std::string versionedPrefix;  // "KOLVA:1.0"
    std::string databaseName;     // "kolva1_0"
    std::string databaseClass;    // "ZYR_KOLVAKOLVADB"
    std::string version;          // "1.0"
    int protocolVersion = 0;
    std::vector<std::string> classes;   // class names, in package order
    std::vector<std::string> entities;  // entity names, in package order
    std::vector<Publication> publications;
    std::vector<Relationship> relationships;
    std::vector<DatabaseOperation> operations;
    // How a child names its reference to its parent: "numbered" (the parent's name without underscores and "1",
    // NOTIFICATION1) or "bare" (without the "1": ACTION); and whether a parent that loads its children gives each
    // of them the back-reference. Entities may override both.
    std::string roleNaming = "numbered";
    bool backReferenceOnLoad = true;

    std::vector<Family> families;
    std::vector<Entity> all;  // every entity of every family, in family and file order

    const Entity* entity(const std::string& entityName) const;
    // The family file that declares the entity, or nullptr.
    const Family* familyOf(const std::string& entityName) const;
    std::string roleNamingOf(const Entity& e) const { return e.roleNaming.value_or(roleNaming); }
    bool backReferenceOnLoadOf(const Entity& e) const { return e.backReferenceOnLoad.value_or(backReferenceOnLoad); }
    std::string className(const Entity& entity) const { return classPrefix + entity.name; }
};

}  // namespace codegen
