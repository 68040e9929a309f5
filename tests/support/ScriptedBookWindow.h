// The window's part of the book's lifecycle, played by a test: it records what
// it is told and answers questions from a script (No when the script has run
// out); the test fires the autosave countdown itself.
#pragma once

#include "lifecycle/msBookLifecycle.h"

#include <deque>
#include <string>
#include <vector>

struct TScriptedWindow : aq::IBookPrompter, aq::IBookView, aq::IAutosaveTimer {
    std::vector<std::string> Said;
    std::deque<bool> Answers;
    std::string Status;
    const aq::TMsNode* Selected = nullptr;
    int Forgotten = 0;
    int Commits = 0;
    bool Counting = false;
    int Interval = 0;

    void Inform(const std::string& text) override { Said.push_back(text); }
    void ShowError(const std::string& text) override { Said.push_back("error: " + text); }
    bool AskYesNo(const std::string& text) override {
        Said.push_back("ask: " + text);
        if (Answers.empty()) return false;
        const bool yes = Answers.front();
        Answers.pop_front();
        return yes;
    }
    bool AskOrCancel(const std::string& caption, const std::string& text,
                     const std::string& button) override {
        return AskYesNo(caption + " | " + text + " | " + button + " / Cancel");
    }
    void CommitEdits() override { ++Commits; }
    void ForgetBook() override {
        ++Forgotten;
        Selected = nullptr;
    }
    void ShowBook(const aq::TMsNode* select) override { Selected = select; }
    void ShowStatus(const std::string& text) override { Status = text; }
    void UpdateCaption() override {}
    void Start(int milliseconds) override {
        Counting = true;
        Interval = milliseconds;
    }
    void Stop() override { Counting = false; }
};
