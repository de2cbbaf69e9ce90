#pragma once

#include <string>
#include <vector>

namespace qor::config_server::test {

// A Markdown file of the checkout, such as "README.md", read for the examples and tables it documents.
class MarkdownFile {
public:
    explicit MarkdownFile(const std::string& path);

    // The lines from the heading (given whole: "## A first exchange") to the next heading of any level
    // outside a code block; empty when the file has no such heading.
    std::string section(const std::string& heading) const;

    // The fenced code blocks of one language in a section, in their order, without their fences.
    std::vector<std::string> blocks(const std::string& heading, const std::string& language) const;

    // The rows of the tables in a section, header rows included, each as its trimmed cells; the rows
    // that underline a header (| --- |) are left out.
    std::vector<std::vector<std::string>> tableRows(const std::string& heading) const;

    // The texts quoted outside code blocks (see quotedIn). A quote may run over a line end, which reads as a
    // blank, as Markdown shows it.
    std::vector<std::string> quotedTexts(char quote) const;

private:
    std::string m_text;
};

// The texts quoted in a text of Markdown, in their order: with '`' the code spans, with '"' the texts in
// double quotes outside code spans.
std::vector<std::string> quotedIn(const std::string& text, char quote);

}  // namespace qor::config_server::test
