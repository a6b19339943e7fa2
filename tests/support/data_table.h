// The tables in tests/data, which the C++ tests and the Python module's tests both read: one
// table of known answers, not a copy in each language.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace valbench::test {

// The rows of a tab-separated file, comment lines ("#...") and empty lines left out. In a field,
// \t is a tab, \0 a zero byte and \\ a backslash. An unreadable file gives no rows, which the
// tests that read it treat as a failure.
inline std::vector<std::vector<std::string>> ReadDataTable(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::FILE* file = std::fopen((std::string(VALBENCH_TEST_DATA_DIR) + "/" + name).c_str(), "rb");
    if (file == nullptr) return rows;
    std::string line;
    auto finishLine = [&] {
        if (!line.empty() && line[0] != '#') {
            std::vector<std::string> fields(1);
            for (std::size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '\t') {
                    fields.emplace_back();
                } else if (c == '\\' && i + 1 < line.size()) {
                    const char next = line[++i];
                    fields.back() += next == 't' ? '\t' : next == '0' ? '\0' : next;
                } else {
                    fields.back() += c;
                }
            }
            rows.push_back(std::move(fields));
        }
        line.clear();
    };
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            finishLine();
        } else {
            line += static_cast<char>(c);
        }
    }
    finishLine();
    std::fclose(file);
    return rows;
}

} // namespace valbench::test
