// Shared test fixtures: a scratch folder per test and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A fresh folder under the system temporary folder, removed after the test.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }

private:
    std::string Dir;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
// Names in a folder, sorted; empty when the folder is missing.
std::vector<std::string> ListDir(const std::string& path);
