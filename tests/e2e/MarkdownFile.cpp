/*
 * Reads a Markdown file of the source tree whole into memory and answers questions about it line
 * by line: the text under a heading, the fenced code blocks of one language in it, its table rows,
 * and the quoted spans of its prose. Every query splits the stored text anew with lines(). blocks
 * and tableRows work on what section returns, so they only see lines up to the next heading. A
 * fence is any line that starts with three backticks, and each scan toggles a code flag on it, so
 * headings and quotes inside code blocks are not taken as such.
 */
#include "e2e/MarkdownFile.hpp"

#include <fstream>
#include <sstream>

namespace qor::config_server::test {

namespace {

// Only spaces are stripped, not tabs, and a cell of spaces alone gives the empty string. Example:
// for '  a b ', first is 2 and the last non-space is at 4, so the substring is 4 - 2 + 1 = 3
// characters, "a b".
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// getline drops each '\n', so a trailing newline adds no empty last line; a '\r' of a Windows line
// end stays in the line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        all.push_back(line);
    }
    return all;
}

// A row whose cells are all empty, or that has no cells, also counts as an underline and is
// dropped.
bool isSeparatorRow(const std::vector<std::string>& cells) {
    for (const auto& cell : cells) {
        if (cell.find_first_not_of("-: ") != std::string::npos) {
            return false;
        }
    }
    return true;
}

// The file without its fenced code blocks, every line end a blank.
std::string prose(const std::string& text) {
    std::string joined;
    bool inCode = false;
    for (const auto& line : lines(text)) {
        // Fence lines themselves, with or without a language, are never copied into the joined
        // text.
        if (line.rfind("```", 0) == 0) {
            inCode = !inCode;
        } else if (!inCode) {
            joined += line + " ";
        }
    }
    return joined;
}

}  // namespace

MarkdownFile::MarkdownFile(const std::string& path) {
    // RVQ_SOURCE_DIR joins "/" as an adjacent literal, so path is relative to the source tree; a
    // file that cannot be opened leaves m_text empty and every query returns nothing.
    std::ifstream file(RVQ_SOURCE_DIR "/" + path);
    std::stringstream content;
    content << file.rdbuf();
    m_text = content.str();
}

std::string MarkdownFile::section(const std::string& heading) const {
    std::string text;
    bool inSection = false;
    bool inCode = false;
    for (const auto& line : lines(m_text)) {
        // Any line starting with '#' outside a code block is a heading. The first one after the
        // wanted section ends the scan; otherwise the section starts only when the whole line
        // equals heading exactly.
        if (!inCode && line.rfind('#', 0) == 0) {
            if (inSection) {
                break;
            }
            inSection = line == heading;
        }
        // The fence check comes after the heading check and fence lines are still copied, so the
        // section keeps its code blocks with their fences for blocks() to find.
        if (line.rfind("```", 0) == 0) {
            inCode = !inCode;
        }
        if (inSection) {
            text += line + "\n";
        }
    }
    return text;
}

std::vector<std::string> MarkdownFile::blocks(const std::string& heading, const std::string& language) const {
    std::vector<std::string> found;
    std::string block;
    bool inWanted = false;
    bool inOther = false;
    // Each fence either closes the open block or opens a new one; only a closed wanted block is
    // kept, and a block of another language is tracked just to know its closing fence. Example:
    // with language "json", '```json' opens a wanted block, '```text' an unwanted one, and a bare
    // '```' opener matches only an empty language. A block still open at the section's end is not
    // returned.
    for (const auto& line : lines(section(heading))) {
        if (line.rfind("```", 0) != 0) {
            if (inWanted) {
                block += line + "\n";
            }
        } else if (inWanted) {
            found.push_back(block);
            inWanted = false;
        } else if (inOther) {
            inOther = false;
        } else {
            inWanted = line == "```" + language;
            inOther = !inWanted;
            block.clear();
        }
    }
    return found;
}

std::vector<std::vector<std::string>> MarkdownFile::tableRows(const std::string& heading) const {
    std::vector<std::vector<std::string>> rows;
    for (const auto& line : lines(section(heading))) {
        // Only lines that begin and end with '|' are rows; the outer pipes are cut before
        // splitting, so '| a | b |' gives the cells "a" and "b".
        if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
            continue;
        }
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1, line.size() - 2));
        for (std::string cell; std::getline(row, cell, '|');) {
            cells.push_back(trimmed(cell));
        }
        if (!isSeparatorRow(cells)) {
            rows.push_back(cells);
        }
    }
    return rows;
}

std::vector<std::string> MarkdownFile::quotedTexts(char quote) const {
    return quotedIn(prose(m_text), quote);
}

// Each backtick or double quote found is jumped to its matching twin, so a double quote inside a
// code span is skipped along with the span, and a backtick inside double quotes likewise; only
// spans opened by quote are kept. Example: in 'say "a `b`"' with '`', the double-quoted span is
// found first and nothing is kept. An opener with no partner ends the scan.
std::vector<std::string> quotedIn(const std::string& text, char quote) {
    std::vector<std::string> quoted;
    for (std::size_t at = text.find_first_of("`\""); at != std::string::npos;
         at = text.find_first_of("`\"", at)) {
        const auto end = text.find(text[at], at + 1);
        if (end == std::string::npos) {
            break;
        }
        if (text[at] == quote) {
            quoted.push_back(text.substr(at + 1, end - at - 1));
        }
        at = end + 1;
    }
    return quoted;
}

}  // namespace qor::config_server::test
