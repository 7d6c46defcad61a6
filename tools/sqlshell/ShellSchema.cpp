/*
 * Turns catalog descriptions of tables, indexes and publications back into SQL text. Each index
 * falls into one kind: primary, unique and foreign keys are written inside CREATE TABLE by
 * createTableText, and createIndexesText writes the others as separate statements, so the two
 * together cover an index exactly once. Names go through sqlIdentifier and column lists through
 * keyColumns; indexLine alone shows table and index names unquoted, for display. The functions
 * only read their arguments and return new strings.
 */
#include "ShellSchema.h"

#include <strings.h>

#include <cctype>

namespace {

bool isForeignKey(const CVTableDescription::Index& ix) {
    return (ix.flags & kCVApiIndexForeignKey) != 0;
}
bool isUniqueKey(const CVTableDescription::Index& ix) {
    // Primary and foreign keys are ruled out first, so that an index which also carries the unique
    // key flag is not written twice.
    return !ix.primary && !isForeignKey(ix) && (ix.flags & kCVApiIndexUniqueKey) != 0;
}

std::string keyColumns(const CVTableDescription::Index& ix) {
    std::string out = "(";
    for (size_t i = 0; i < ix.columns.size(); ++i) {
        out += (i == 0 ? "" : ", ") + sqlIdentifier(ix.columns[i]);
        // descending may be shorter than columns; a column without an entry counts as ascending.
        // Columns a and b with only b descending give (a, b DESC).
        if (i < ix.descending.size() && ix.descending[i])
            out += " DESC";
    }
    return out + ")";
}

// Matches both names regardless of case. The pointer leads into all and holds only as long as that
// vector is not changed; null means no such index.
const CVTableDescription::Index* findIndex(const std::vector<CVTableDescription>& all, const std::string& table,
                                           const std::string& index) {
    for (const auto& t : all)
        if (strcasecmp(t.name.c_str(), table.c_str()) == 0)
            for (const auto& ix : t.indexes)
                if (strcasecmp(ix.name.c_str(), index.c_str()) == 0)
                    return &ix;
    return nullptr;
}

}  // namespace

std::string sqlIdentifier(const std::string& name) {
    // A bare name starts with a letter (a byte from 0xC0 on starts a UTF-8 one): "_pc" or "1a" need quotes.
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    // An empty name has first 0, is not plain and comes out as a pair of quotes.
    bool plain = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 0xC0;
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80))
            plain = false;
    // A keyword is quoted even though its characters are plain, since bare it would be read as
    // part of the syntax.
    if (plain && !cvApiIsKeyword(name.data(), name.size()))
        return name;
    return "\"" + name + "\"";
}

std::string sqlTypeName(const CVTableDescription::Column& column) {
    switch (column.dataType) {
        case kCVSmallint:
            return "smallint";
        case kCVInteger:
            return "integer";
        case kCVNumeric:
            // The low byte of size is the precision and the bits above it are the scale: 522 is 2
            // * 256 + 10 and gives numeric(10,2).
            return "numeric(" + std::to_string(column.size & 0xFF) + "," + std::to_string(column.size >> 8) + ")";
        case kCVFloat:
            return "real";
        case kCVDouble:
            return "double";
        case kCVDate:
            return "date";
        case kCVVarchar:
            return "varchar(" + std::to_string(column.size) + ")";
        case kCVLongVarchar:
            return "long varchar";
        case kCVBinary:
            return "binary(" + std::to_string(column.size) + ")";
        case kCVLongBinary:
            return "long binary";
        case kCVTimestampType:
            return "timestamp";
        case kCVTime:
            return "time";
        case kCVGeometry:
            return "st_geometry";
        case kCVTinyint:
            return "tinyint";
        case kCVBigint:
            return "bigint";
        case kCVUnsignedInt:
            return "unsigned int";
        case kCVUnsignedSmallint:
            return "unsigned smallint";
        case kCVUnsignedBigint:
            return "unsigned bigint";
        case kCVBit:
            return "bit";
        case kCVTimestampTz:
            return "timestamp with time zone";
        case kCVUniqueIdentifier:
            return "uniqueidentifier";
        default:
            // A type without a case here keeps the name the description itself carries.
            return column.type;
    }
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string defaultClauseText(const std::string& described) {
    // The catalog describes a default as text for people: a constant in quotes as it stands, newid without
    // its parentheses, a global autoincrement with its partition size after it. Each becomes the SQL that
    // makes the same default again.
    if (described.size() >= 2 && described.front() == '\'' && described.back() == '\'') {
        std::string sql = "'";
        // Runs over the text between the outer quotes only. A quote inside is doubled, so 'it's'
        // becomes 'it''s'. A backslash is rewritten only if x and two hex digits follow before the
        // closing quote: '\x41' becomes '\x5Cx41', which reads back as the same four characters.
        for (size_t i = 1; i + 1 < described.size(); ++i) {
            const char c = described[i];
            if (c == '\'') {
                sql += "''";
            } else if (c == '\\' && i + 3 < described.size() - 1 && (described[i + 1] == 'x' || described[i + 1] == 'X') &&
                       isHexDigit(described[i + 2]) && isHexDigit(described[i + 3])) {
                sql += "\\x5C";  // a backslash the reader would take for the start of a \xHH escape
            } else {
                sql += c;
            }
        }
        return sql + "'";
    }
    if (described == "newid")
        return "newid()";
    // The blank at the end is part of the match, so the text without a partition size passes
    // through unchanged. "global autoincrement 1000" becomes "global autoincrement (1000)".
    const std::string global = "global autoincrement ";
    if (described.compare(0, global.size(), global) == 0)
        return "global autoincrement (" + described.substr(global.size()) + ")";
    return described;
}

std::string createTableText(const CVTableDescription& t, const std::vector<CVTableDescription>& all) {
    // Columns, keys and the synchronisation clause are gathered first, so that the commas can be
    // placed between them with none after the last.
    std::vector<std::string> items;
    for (const auto& c : t.columns) {
        std::string item = sqlIdentifier(c.name) + " " + sqlTypeName(c);
        item += c.nullable ? " NULL" : " NOT NULL";
        if (!c.defaultText.empty())
            item += " DEFAULT " + defaultClauseText(c.defaultText);
        items.push_back(std::move(item));
    }
    for (const auto& ix : t.indexes) {
        if (ix.primary) {
            items.push_back("PRIMARY KEY " + keyColumns(ix));
        } else if (isUniqueKey(ix)) {
            // A unique key that bears the table's own name, in any case, is written without a
            // CONSTRAINT name.
            std::string named =
                strcasecmp(ix.name.c_str(), t.name.c_str()) == 0 ? "" : "CONSTRAINT " + sqlIdentifier(ix.name) + " ";
            items.push_back(named + "UNIQUE " + keyColumns(ix));
        } else if (isForeignKey(ix)) {
            std::string item = (ix.flags & kCVApiIndexFkNullable) != 0 ? "" : "NOT NULL ";
            item += "FOREIGN KEY " + sqlIdentifier(ix.name) + " " + keyColumns(ix) + " REFERENCES " +
                    sqlIdentifier(ix.foreignTable);
            // The referenced columns are listed only when all contains the other table and its
            // index; otherwise REFERENCES names the table alone.
            if (const auto* referenced = findIndex(all, ix.foreignTable, ix.foreignIndex))
                item += " " + keyColumns(*referenced);
            if ((ix.flags & kCVApiIndexFkCheckOnCommit) != 0)
                item += " CHECK ON COMMIT";
            items.push_back(std::move(item));
        }
    }
    // At most one clause is written; if several flags are set, the first tested wins.
    if ((t.flags & kCVApiTableNoSync) != 0)
        items.emplace_back("SYNCHRONIZE OFF");
    else if ((t.flags & kCVApiTableAllSync) != 0)
        items.emplace_back("SYNCHRONIZE ALL");
    else if ((t.flags & kCVApiTableDownloadOnly) != 0)
        items.emplace_back("SYNCHRONIZE DOWNLOAD");
    std::string out = "CREATE TABLE " + sqlIdentifier(t.name) + " (\n";
    for (size_t i = 0; i < items.size(); ++i)
        out += "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return out + ");\n";
}

// Gives one statement per line, or an empty string when the table has only keys. The unique flag
// tested here is a different one from that of a unique key.
std::string createIndexesText(const CVTableDescription& t) {
    std::string out;
    for (const auto& ix : t.indexes) {
        if (ix.primary || isUniqueKey(ix) || isForeignKey(ix))
            continue;
        out += std::string("CREATE ") + ((ix.flags & kCVApiIndexUnique) != 0 ? "UNIQUE " : "") + "INDEX " +
               sqlIdentifier(ix.name) + " ON " + sqlIdentifier(t.name) + " " + keyColumns(ix) + ";\n";
    }
    return out;
}

// An article is a table name and an optional condition, which is copied as it stands: CREATE
// PUBLICATION p (TABLE a, TABLE b WHERE x > 1);
std::string createPublicationText(const CVPublicationDescription& p) {
    std::string out = "CREATE PUBLICATION " + sqlIdentifier(p.name) + " (";
    for (size_t i = 0; i < p.articles.size(); ++i) {
        out += (i == 0 ? "TABLE " : ", TABLE ") + sqlIdentifier(p.articles[i].first);
        if (!p.articles[i].second.empty())
            out += " WHERE " + p.articles[i].second;
    }
    return out + ");\n";
}

// Each kind brings its own leading blank, so a plain index still has a single blank before its
// columns: t.ix (a), but t.ix unique (a).
std::string indexLine(const CVTableDescription& t, const CVTableDescription::Index& ix) {
    std::string kind = ix.primary                            ? " primary key"
                       : isForeignKey(ix)                    ? " foreign key"
                       : isUniqueKey(ix)                     ? " unique key"
                       : (ix.flags & kCVApiIndexUnique) != 0 ? " unique"
                                                             : "";
    return t.name + "." + ix.name + kind + " " + keyColumns(ix);
}
