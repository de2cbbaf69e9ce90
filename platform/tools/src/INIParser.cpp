/*
 * Parses INI text into ordered sections of key/value entries and finds them ignoring case, through
 * maps from lowered names to vector indexes. parse reads each text into a staged parser and merges
 * it in, so parsing again without clearing adds new sections and keys while earlier values win.
 * The typed getters all go through findValue, which resolves the section and then the key.
 */
#include "qor/tools/INIParser.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qor::tools {

namespace {

// Passes each char as unsigned char, since tolower needs a value representable as unsigned char or
// EOF.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Strips only spaces and tabs at both ends: " a b\t" gives "a b", and an all-blank text gives an
// empty string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool INIParserClass::parse(std::istream& stream, bool clear) {
    if (clear) {
        *this = INIParserClass{};
    }
    // Read into a fresh parser so that a rejected text leaves nothing behind.
    INIParserClass staged;
    // An index, not a pointer: adding a section may move the others.
    std::size_t current = 0;
    bool inSection = false;
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string text = trim(line);
        // Comment markers count only as a line's first non-blank character; a ';' later in the
        // line stays in the value.
        if (text.empty() || text.front() == ';' || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            // A lone "[" or a header without a closing bracket rejects the whole text; "[]" opens
            // a section with an empty name.
            if (text.size() < 2 || text.back() != ']') {
                return false;
            }
            current = staged.addSection(trim(text.substr(1, text.size() - 2)));
            inSection = true;
            continue;
        }
        const auto equals = text.find('=');
        // A line without '=' or an entry before any header rejects the text; only the first '='
        // splits, so "a=b=c" gives key a and value "b=c".
        if (equals == std::string::npos || !inSection) {
            return false;
        }
        addEntry(staged.m_sections[current], trim(text.substr(0, equals)), trim(text.substr(equals + 1)));
    }
    if (stream.bad()) {
        return false;
    }
    if (m_sections.empty()) {
        *this = std::move(staged);
        return true;
    }
    // Otherwise staged sections merge by name ignoring case, and keys already present keep their
    // earlier values.
    for (const auto& section : staged.m_sections) {
        const std::size_t target = addSection(section.name);
        for (const auto& [key, value] : section.entries) {
            addEntry(m_sections[target], key, value);
        }
    }
    return true;
}

std::size_t INIParserClass::addSection(const std::string& name) {
    const auto [it, added] = m_sectionIndex.emplace(lower(name), m_sections.size());
    if (added) {
        m_sections.push_back(Section{name, {}, {}});
    }
    return it->second;
}

void INIParserClass::addEntry(Section& section, const std::string& key, const std::string& value) {
    // A key repeated in any case is dropped, so the first value in file order wins.
    if (section.keyIndex.emplace(lower(key), section.entries.size()).second) {
        section.entries.emplace_back(key, value);
    }
}

const INIParserClass::Section* INIParserClass::findSection(const std::string& name) const {
    const auto it = m_sectionIndex.find(lower(name));
    return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
}

const std::string* INIParserClass::findValue(const std::string& key, const std::string& section) const {
    const Section* found = findSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    const auto it = found->keyIndex.find(lower(key));
    return it == found->keyIndex.end() ? nullptr : &found->entries[it->second].second;
}

bool INIParserClass::getInteger(const std::string& key, int& value, const std::string& section) const {
    const std::string* text = findValue(key, section);
    // An empty value is refused here because strtol would stop at once on the terminator and read
    // 0 without error.
    if (text == nullptr || text->empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hexadecimal and leading-0 octal, so "010" reads as 8.
    const long parsed = std::strtol(text->c_str(), &end, 0);
    // Trailing text fails, as do values outside int even where long is wider, such as
    // "3000000000".
    if (errno == ERANGE || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

bool INIParserClass::getBoolean(const std::string& key, bool& value, const std::string& section) const {
    const std::string* text = findValue(key, section);
    if (text == nullptr) {
        return false;
    }
    // Matching ignores case, so "TRUE" is read; any other word returns false and leaves value
    // untouched.
    const std::string word = lower(*text);
    if (word == "true" || word == "1") {
        value = true;
        return true;
    }
    if (word == "false" || word == "0") {
        value = false;
        return true;
    }
    return false;
}

bool INIParserClass::getString(const std::string& key, std::string& value, const std::string& section) const {
    const std::string* text = findValue(key, section);
    if (text == nullptr) {
        return false;
    }
    value = *text;
    return true;
}

bool INIParserClass::hasSection(const std::string& section) const {
    return findSection(section) != nullptr;
}

std::vector<std::string> INIParserClass::getSections() const {
    std::vector<std::string> names;
    names.reserve(m_sections.size());
    for (const auto& section : m_sections) {
        names.push_back(section.name);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> INIParserClass::getEntries(
    const std::string& section) const {
    const Section* found = findSection(section);
    return found == nullptr ? std::vector<std::pair<std::string, std::string>>{} : found->entries;
}

INIParserClass& INIParser::instance() {
    static INIParserClass parser;
    return parser;
}

}  // namespace qor::tools
