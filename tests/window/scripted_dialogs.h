#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "user_dialogs.h"

// Answers the window's dialogs from a script and records every box shown.
// A dialog that runs with no answer scripted fails the test.
class ScriptedDialogs final : public UserDialogs {
  public:
    struct Shown {
        QString kind;  // "message" or "error"
        QString caption;
        QString text;
        bool operator==(const Shown&) const = default;
    };

    // One answer for the next open or save dialog: a path, or nothing to cancel.
    // `during` runs while the dialog is up (what a person might do meanwhile).
    void answer_open(std::optional<QString> path, std::function<void()> during = {}) {
        open_answers.push_back({std::move(path), std::move(during)});
    }
    void answer_save(std::optional<QString> path) { save_answers.push_back({std::move(path), {}}); }
    // Runs while the next message box is up.
    void on_next_message(std::function<void()> during) {
        message_actions.push_back(std::move(during));
    }

    std::optional<QString> open_file(QWidget*, const QString& file_name) override {
        open_offered.push_back(file_name);
        return next(open_answers, "open");
    }
    std::optional<QString> save_file(QWidget*, const QString&) override {
        return next(save_answers, "save");
    }
    void message(QWidget*, const QString& caption, const QString& text) override {
        shown.push_back({QStringLiteral("message"), caption, text});
        if (!message_actions.empty()) {
            auto action = std::move(message_actions.front());
            message_actions.pop_front();
            if (action) {
                action();
            }
        }
    }
    void error(QWidget*, const QString& text) override {
        shown.push_back({QStringLiteral("error"), QString(), text});
    }

    std::vector<Shown> messages_of_kind(const QString& kind) const {
        std::vector<Shown> found;
        for (const auto& s : shown) {
            if (s.kind == kind) {
                found.push_back(s);
            }
        }
        return found;
    }
    std::vector<Shown> errors() const { return messages_of_kind(QStringLiteral("error")); }
    std::vector<Shown> notices() const { return messages_of_kind(QStringLiteral("message")); }
    // The texts of the error boxes shown, in order.
    std::vector<QString> error_texts() const {
        std::vector<QString> texts;
        for (const auto& e : errors()) {
            texts.push_back(e.text);
        }
        return texts;
    }
    bool script_used_up() const { return open_answers.empty() && save_answers.empty(); }

    std::vector<Shown> shown;
    std::vector<QString> open_offered;

  private:
    struct Answer {
        std::optional<QString> path;
        std::function<void()> during;
    };

    // An unscripted dialog fails the test and is cancelled: a throw would
    // run through the code under test and its error box instead.
    static std::optional<QString> next(std::deque<Answer>& answers, const char* which) {
        if (answers.empty()) {
            ADD_FAILURE() << "no answer scripted for the " << which << " dialog";
            return std::nullopt;
        }
        Answer answer = std::move(answers.front());
        answers.pop_front();
        if (answer.during) {
            answer.during();
        }
        return answer.path;
    }

    std::deque<Answer> open_answers;
    std::deque<Answer> save_answers;
    std::deque<std::function<void()>> message_actions;
};
