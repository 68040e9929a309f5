// A new book from a plain-text draft: blank lines separate paragraphs, lines
// such as "Chapter 3" or "PART TWO" start chapters and parts, and break lines
// (only #, *, +, ~ and spaces) start new scenes.
#pragma once

#include <string>

class TMsProject;

// Fills an empty model from the draft's text (any line endings).
void ImportPlainText(TMsProject& project, const std::string& draft);
