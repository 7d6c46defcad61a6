// The statements of the screens' benchmark and the files its steps pass on. The cases come from the generated
// classes (the program engine_screens_home, which links the application's libraries and with them SQLCipher, for
// the log store); the comparison (engine_screens_bench) links the engine and one SQLite library only, so that its
// SQLite side can be the system's library (SqlitePeer.h).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SqlSides.h"

namespace screensbench {

using benchsql::Value;
using benchsql::Values;

enum Package { kKolva = 0, kCmkt = 1 };

// One statement of a screen: its text, where its bound values come from and how many executions make one
// measurement.
struct Case {
    std::string name;
    Package package;
    std::string sql;
    // Each row a call's values, in placeholder order; empty: one call without values. An integer column binds
    // an integer, any other a text.
    std::string valuesSql;
    int64_t calls = 1;    // at most this many rows of valuesSql, spread over all of them
    bool gather = false;  // the first column of those rows is one call's values (an "in (?, ...)" list)
    int64_t rounds = 1;   // the calls are made this many times per execution (a screen opened again)
    Values fixed;         // without valuesSql: the one call's values
};

// What the steps pass on, as files in the run's own folder (mode 0700).
struct Files {
    std::string connections;  // the two package databases' connection texts, one a line
    std::string sqlite;       // the copy
    std::string plan;         // each case's column kinds and bound values
};

inline bool readConnections(const Files& f, std::string* kolvaText, std::string* cmktText) {
    std::ifstream in(f.connections);
    return std::getline(in, *kolvaText) && std::getline(in, *cmktText);
}

inline bool encrypted(const std::string& connection) {
    return connection.find("DBKEY=") != std::string::npos;
}

// The home program's files: the connections as above, and the cases, one a line.
inline std::string casesFile(const Files& f) {
    return f.connections + ".cases";
}

// A plan line's value: "t<text>" a text, "i<number>" an integer.
inline std::string planValue(const Value& v) {
    if (const auto* i = std::get_if<int64_t>(&v)) {
        return "i" + std::to_string(*i);
    }
    return "t" + std::get<std::string>(v);
}


inline Value parsePlanValue(const std::string& field) {
    if (field.empty() || field[0] == 't') {
        return field.empty() ? std::string() : field.substr(1);
    }
    return static_cast<int64_t>(std::atoll(field.c_str() + 1));
}

// A field of a cases line: tabs, line ends and backslashes escaped.
inline std::string escaped(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '\\') {
            out += "\\\\";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\n') {
            out += "\\n";
        } else {
            out += ch;
        }
    }
    return out;
}

inline std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

inline bool writeCases(const std::string& path, const std::vector<Case>& cases) {
    std::ofstream out(path);
    for (const Case& c : cases) {
        out << escaped(c.name) << '\t' << static_cast<int>(c.package) << '\t' << c.calls << '\t' << c.gather << '\t'
            << c.rounds << '\t' << escaped(c.sql) << '\t' << escaped(c.valuesSql);
        for (const Value& v : c.fixed) {
            out << '\t' << escaped(planValue(v));
        }
        out << '\n';
    }
    return out.good();
}

// False when the file is missing or a line is not a case.
inline bool readCases(const std::string& path, std::vector<Case>* cases) {
    std::ifstream in(path);
    if (!in) {
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) {
            fields.push_back(unescaped(field));
        }
        if (fields.size() == 6) {
            fields.emplace_back();  // a line that ends in an empty values query
        }
        if (fields.size() < 7) {
            return false;
        }
        Case c;
        c.name = fields[0];
        c.package = fields[1] == "1" ? kCmkt : kKolva;
        c.calls = std::atoll(fields[2].c_str());
        c.gather = fields[3] == "1";
        c.rounds = std::atoll(fields[4].c_str());
        c.sql = fields[5];
        c.valuesSql = fields[6];
        for (size_t i = 7; i < fields.size(); ++i) {
            c.fixed.push_back(parsePlanValue(fields[i]));
        }
        cases->push_back(std::move(c));
    }
    return true;
}

}  // namespace screensbench
