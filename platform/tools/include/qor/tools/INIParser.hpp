#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::tools {

// INI text: `[section]` headers, `key=value` lines, full-line `;` or `#` comments. Section and key names
// compare without regard to case; a repeated key keeps its first value.
class INIParserClass {
public:
    // Reads the whole text; clear drops the earlier content first. False when the text is no valid INI;
    // a rejected text adds nothing.
    bool parse(std::istream& stream, bool clear);
    bool getInteger(const std::string& key, int& value, const std::string& section) const;
    bool getBoolean(const std::string& key, bool& value, const std::string& section) const;
    bool getString(const std::string& key, std::string& value, const std::string& section) const;
    bool hasSection(const std::string& section) const;
    std::vector<std::string> getSections() const;  // file order, names as written
    std::vector<std::pair<std::string, std::string>> getEntries(
        const std::string& section) const;  // file order

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::unordered_map<std::string, std::size_t> keyIndex;  // lower-case key -> entry
    };

    std::size_t addSection(const std::string& name);  // the index of the new or repeated section
    static void addEntry(Section& section, const std::string& key, const std::string& value);
    const Section* findSection(const std::string& name) const;
    const std::string* findValue(const std::string& key, const std::string& section) const;

    std::vector<Section> m_sections;
    std::unordered_map<std::string, std::size_t> m_sectionIndex;  // lower-case name -> section
};

class INIParser {
public:
    // The process-wide parser.
    static INIParserClass& instance();
};

}  // namespace qor::tools
