/*
 * Edits one key of an INI file by reading the whole file into lines, changing or inserting a
 * single line, and writing every line back with a newline after each.
 */
#include "support/IniFile.hpp"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qor::config_server::test {

namespace {

// Strips spaces, tabs and carriage returns at both ends, so files with CRLF endings compare like
// LF files; an all-blank line becomes empty.
std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void writeLines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    // The stream is checked only once all lines are written, since a failed stream stays failed; a
    // file that cannot be opened also ends up here.
    std::ofstream out(file, std::ios::trunc);
    for (const auto& line : lines) {
        out << line << '\n';
    }
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

}  // namespace

void setIniValue(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 const std::string& value) {
    auto lines = readLines(file);
    const std::string entry = key + "=" + value;
    bool inSection = false;
    std::optional<std::size_t> insertAt;  // after the section's last entry
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trimmed(lines[i]);
        // Header names are compared without trimming inside the brackets, so "[ default ]" does
        // not match "default".
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inSection = line.substr(1, line.size() - 2) == section;
            if (inSection) {
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection || line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        const auto equals = line.find('=');
        // The matched line is replaced whole by key=value, so its indentation and anything after
        // its '=' are lost.
        if (equals != std::string::npos && trimmed(line.substr(0, equals)) == key) {
            lines[i] = entry;
            writeLines(file, lines);
            return;
        }
        // Any other line of the section, even one without '=', moves the insertion point below it;
        // a repeated header of the same section moves it into the later one.
        insertAt = i + 1;
    }
    if (insertAt) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), entry);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
    }
    writeLines(file, lines);
}

}  // namespace qor::config_server::test
