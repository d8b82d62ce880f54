#pragma once

#include <string>
#include <vector>

namespace test_files {

// The records of a command's --format tsv output, after its header row: each
// one's fields, split at the tabs.
inline std::vector<std::vector<std::string>> tsv_rows(const std::string& tsv) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = tsv.find('\n') + 1;
    for (std::size_t end; (end = tsv.find('\n', at)) != std::string::npos; at = end + 1) {
        std::vector<std::string> row;
        const std::string line = tsv.substr(at, end - at);
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            row.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) {
                break;
            }
            from = tab + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace test_files
