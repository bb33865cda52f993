#pragma once

// The structure of an IGES file as the writers must lay it out, checked
// with gtest expectations: lines of 80 characters ending CR LF (the last
// without), sections S, G, D, P and T in that order, each numbered from 1,
// two directory lines per entity with its type on both, the parameter
// pointer and line count of each entity matching the parameter lines that
// carry its directory pointer, every record starting with its type and
// ending with ";", colour fields that point at colour definitions, and the
// terminate line's counts. What it read comes back for further checks.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace igestest {

// Lines as a test expects them: text filled with blanks to the columns; a
// text line with its section letter and number; a parameter line of an
// entity's directory pointer and its own number.
inline std::string Filled(const std::string& text, size_t columns)
{
    return text + std::string(columns > text.size() ? columns - text.size() : 0, ' ');
}

inline std::string TextLine(const std::string& text, const char* numbered)
{
    return Filled(text, 72) + numbered;
}

inline std::string ParameterLine(const std::string& text, int directory, int number)
{
    char end[20];
    std::snprintf(end, sizeof end, "%7dP%07d", directory, number);
    return Filled(text, 65) + end;
}

// Lines joined, each ended CR LF.
inline std::string CrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

struct IgesEntity {
    int type = 0;
    int parameterPointer = 0;
    int status = 0;
    int weight = 0;
    int color = 0;
    int parameterLines = 0;
    int form = 0;
    std::string label;
    std::string parameters;  // the record's parameter texts joined, fill taken off
};

struct IgesFile {
    std::vector<std::string> start;   // columns 1 to 72 of each line
    std::vector<std::string> global;
    std::vector<IgesEntity> entities;
    int parameterLines = 0;

    int Count(int type) const
    {
        int n = 0;
        for (const IgesEntity& e : entities)
            n += e.type == type ? 1 : 0;
        return n;
    }
};

inline int FieldAt(const std::string& line, size_t column, size_t width = 8)
{
    const std::string text = line.substr(column, width);
    int value = 0;
    char rest = 0;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d%c", &value, &rest), 1) << "field [" << text << "] of " << line;
    return value;
}

inline std::string Numbered(char section, int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%07d", section, n);
    return text;
}

// Checks the bytes of a whole file; where names it in failures.
inline IgesFile CheckIgesStructure(const std::string& bytes, const std::string& where)
{
    SCOPED_TRACE(where);
    IgesFile file;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_FALSE(bytes.ends_with("\r\n")) << "a line end after the terminate line";
    if (lines.empty()) {
        ADD_FAILURE() << "empty file";
        return file;
    }
    const std::string order = "SGDPT";
    size_t section = 0;
    int number = 0;
    std::vector<std::string> directory, parameters;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.size() != 80 || line.find('\n') != std::string::npos) {
            ADD_FAILURE() << "line " << i + 1 << " of " << line.size() << " characters: " << line;
            continue;
        }
        const size_t s = order.find(line[72]);
        if (s == std::string::npos || s < section) {
            ADD_FAILURE() << "line " << i + 1 << " out of section order: " << line;
            continue;
        }
        if (s != section)
            number = 0;
        section = s;
        EXPECT_EQ(line.substr(72), Numbered(line[72], ++number)) << "line " << i + 1;
        const std::string text = line.substr(0, 72);
        switch (line[72]) {
        case 'S': file.start.push_back(text); break;
        case 'G': file.global.push_back(text); break;
        case 'D': directory.push_back(line); break;
        case 'P': parameters.push_back(line); break;
        default: break;
        }
    }
    EXPECT_EQ(lines.back()[72], 'T') << "the last line is not the terminate line";
    char terminate[81];
    std::snprintf(terminate, sizeof terminate, "S%07dG%07dD%07dP%07d%40sT0000001", static_cast<int>(file.start.size()),
                  static_cast<int>(file.global.size()), static_cast<int>(directory.size()),
                  static_cast<int>(parameters.size()), "");
    EXPECT_EQ(lines.back(), terminate);
    EXPECT_EQ(directory.size() % 2, 0u);
    file.parameterLines = static_cast<int>(parameters.size());

    int nextParameter = 1;
    for (size_t d = 0; d + 1 < directory.size(); d += 2) {
        const std::string& first = directory[d];
        const std::string& second = directory[d + 1];
        IgesEntity e;
        e.type = FieldAt(first, 0);
        EXPECT_EQ(FieldAt(second, 0), e.type) << second;
        e.parameterPointer = FieldAt(first, 8);
        e.status = FieldAt(first, 64);
        e.weight = FieldAt(second, 8);
        e.color = FieldAt(second, 16);
        e.parameterLines = FieldAt(second, 24);
        e.form = FieldAt(second, 32);
        e.label = second.substr(56, 8);
        const int pointer = static_cast<int>(d) + 1;
        EXPECT_EQ(e.parameterPointer, nextParameter) << "entity at D" << pointer;
        EXPECT_GE(e.parameterLines, 1) << "entity at D" << pointer;
        for (int k = 0; k < e.parameterLines; ++k) {
            const size_t p = static_cast<size_t>(e.parameterPointer - 1 + k);
            if (p >= parameters.size()) {
                ADD_FAILURE() << "entity at D" << pointer << " runs past the parameter lines";
                break;
            }
            const std::string& line = parameters[p];
            EXPECT_EQ(line[64], ' ') << "parameters pass column 64: " << line;
            EXPECT_EQ(FieldAt(line, 65, 7), pointer) << line;
            const std::string text = line.substr(0, 64);
            e.parameters += text.substr(0, text.find_last_not_of(' ') + 1);
        }
        nextParameter = e.parameterPointer + e.parameterLines;
        EXPECT_TRUE(e.parameters.starts_with(std::to_string(e.type) + ",")) << e.parameters;
        EXPECT_TRUE(e.parameters.ends_with(";")) << e.parameters;
        file.entities.push_back(e);
    }
    EXPECT_EQ(nextParameter - 1, file.parameterLines) << "parameter lines no entity owns";
    // A negative colour field names a colour definition's first directory line.
    for (const IgesEntity& e : file.entities) {
        if (e.color >= 0)
            continue;
        const size_t index = static_cast<size_t>(-e.color - 1) / 2;
        const bool odd = (-e.color) % 2 == 1;
        EXPECT_TRUE(odd && index < file.entities.size() && file.entities[index].type == 314)
            << "colour field " << e.color << " of a " << e.type;
    }
    return file;
}

}  // namespace igestest
