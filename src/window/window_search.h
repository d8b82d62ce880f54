#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "carving/lists/position_list.h"
#include "carving/search/signature_search.h"

class ProgressRange;
class ResultRows;
class ResultTableModel;

// The parts of the window that Find changes.
struct SearchTargets {
    ResultRows& rows;
    carving::PositionList& list;  // RichEdit1
    ProgressRange& progress;
    ResultTableModel& model;
    // Shows a status text; with paint_all, paints the whole window at once,
    // for a wait in which the window handles no events.
    std::function<void(const QString& text, bool paint_all)> show_status;
};

// What Find does with each report of the search, on the window: the progress
// range and position, the status texts, a result row and a list line for
// every occurrence, the size line at the end.
//
// Each occurrence adds its row, moves the progress bar to its offset and adds
// its list line, in that order; a batch of occurrences does so in bulk: its
// rows, the progress at its last offset, its lines. Nothing can look in
// between (the window handles no events during the scan), and moving the
// progress bar once a batch rather than once an occurrence is what lets
// millions of occurrences take well under a second.
//
// The table learns of new rows only from publish_rows(), which the caller
// runs when the search has ended, however it ended.
class WindowSearch final : public carving::SearchObserver {
  public:
    // Every row shows `type` (Edit1's text when Find began).
    WindowSearch(SearchTargets targets, std::string type, std::int64_t correction);

    void size_known(std::uint64_t size) override;
    void scan_started() override;
    carving::SearchFlow found(std::span<const std::uint64_t> offsets) override;
    void scan_finished(std::uint64_t size) override;

    void publish_rows();
    // For a search that ended with an error: publishes the rows found before
    // it and takes back the status that says Find is searching.
    void search_failed();

  private:
    SearchTargets targets_;
    std::string type_;
    bool scanning_ = false;
    std::int64_t correction_;
    std::vector<std::int64_t> positions_;  // of the batch at hand
};
