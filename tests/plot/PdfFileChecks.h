#pragma once

// Reading back the PDF files of the plot writer: the structure an outside
// reader relies on (cross-reference offsets, stream lengths, CR LF line
// ends), the content streams, and the length of their paths.

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace pdftest {

// The text cut at every CR LF; what follows the last one is the last element.
inline std::vector<std::string> CrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    lines.push_back(text.substr(at));
    return lines;
}

// What is wrong with the file's frame, empty when nothing is: every line
// ends in CR LF, startxref names the table, every entry of the table the
// start of its object, and every stream's length object its length.
inline std::vector<std::string> StructureProblems(const std::string& pdf)
{
    std::vector<std::string> problems;
    for (size_t i = pdf.find('\n'); i != std::string::npos; i = pdf.find('\n', i + 1))
        if (i == 0 || pdf[i - 1] != '\r') {
            problems.push_back("a bare line feed at " + std::to_string(i));
            break;
        }
    const size_t startxref = pdf.rfind("startxref\r\n");
    const size_t xref = pdf.rfind("\r\nxref\r\n");
    if (startxref == std::string::npos || xref == std::string::npos)
        return {"no cross-reference table"};
    if (std::strtoull(pdf.c_str() + startxref + 11, nullptr, 10) != xref + 2)
        problems.push_back("startxref does not name the table");
    const std::vector<std::string> table = CrLfLines(pdf.substr(xref + 2));
    const int count = std::atoi(table[1].c_str() + 2);
    for (int n = 1; n < count && n + 2 < static_cast<int>(table.size()); ++n) {
        const size_t offset = std::strtoull(table[n + 2].c_str(), nullptr, 10);
        const std::string head = std::to_string(n) + " 0 obj\r\n";
        if (offset > pdf.size() || pdf.compare(offset, head.size(), head) != 0)
            problems.push_back("entry " + std::to_string(n) + " misses its object");
    }
    const std::regex stream("<< /Length (\\d+) 0 R >>\r\nstream\r\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), stream); it != std::sregex_iterator(); ++it) {
        const size_t start = static_cast<size_t>(it->position()) + it->length();
        const size_t end = pdf.find("endstream\r\n", start);
        const std::string head = "\r\n" + (*it)[1].str() + " 0 obj\r\n";
        const size_t object = pdf.find(head);
        if (end == std::string::npos || object == std::string::npos ||
            std::strtoull(pdf.c_str() + object + head.size(), nullptr, 10) != end - start)
            problems.push_back("stream length object " + (*it)[1].str() + " is wrong");
    }
    return problems;
}

// The content streams, first page first.
inline std::vector<std::string> ContentStreams(const std::string& pdf)
{
    std::vector<std::string> streams;
    for (size_t at = pdf.find("stream\r\n"); at != std::string::npos; at = pdf.find("stream\r\n", at)) {
        at += 8;
        const size_t end = pdf.find("endstream", at);
        if (end == std::string::npos)
            break;
        streams.push_back(pdf.substr(at, end - at));
        at = end + 9;
    }
    return streams;
}

// The most moveto and lineto items one path of the stream holds between strokes.
inline size_t LongestPath(const std::string& stream)
{
    size_t longest = 0;
    size_t items = 0;
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        if (stream[i] == ' ' && (stream[i + 1] == 'm' || stream[i + 1] == 'l') &&
            (i + 2 == stream.size() || stream[i + 2] == ' ' || stream[i + 2] == '\r'))
            ++items;
        else if (stream[i] == 'S' && (i == 0 || stream[i - 1] == '\n'))
            items = 0;
        longest = std::max(longest, items);
    }
    return longest;
}

// How many strokes the stream holds.
inline int Strokes(const std::string& stream)
{
    int n = 0;
    for (size_t at = stream.find("\r\nS\r\n"); at != std::string::npos; at = stream.find("\r\nS\r\n", at + 1))
        ++n;
    return n;
}

}  // namespace pdftest
