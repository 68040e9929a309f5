// Book folders on disk: naming a new book, recognising a book, and writing a
// brand-new book so that it appears whole or not at all.
#pragma once

#include <functional>
#include <string>

namespace aq {

class TMsProject;

// The chosen path with ".aqproj" appended unless it already ends so (any case).
std::string NewBookPath(const std::string& chosen);

// Refuses a path where something already exists, with the message the writer sees.
void CheckNewBookPath(const std::string& path);

// The book's title for a new book: the folder name without its extension.
std::string BookNameOf(const std::string& path);

// The book folder of a chosen path (the folder itself or its project.xml), or
// empty when that is not a book.
std::string BookFolderOf(const std::string& path);

// Fills an empty model as a new book: "Chapter 1" holding "Scene 1".
void MakeNewBook(TMsProject& project, const std::string& title);

// Makes a new book folder at path whole or not at all: fill writes it under a
// hidden sibling name, which is then renamed to path, never over anything
// there. Failures are EMsProject naming path, never the hidden folder, which
// is removed.
void PlaceNewBookFolder(const std::string& path, const std::function<void(const std::string& hidden)>& fill);

// Writes the model as a new book at path: into a hidden sibling folder first,
// then renamed into place, so that a failure leaves nothing behind. Failures
// are EMsProject naming the book's path, never the hidden folder. On success
// the model is the book at path, saved.
void CreateBookFolder(TMsProject& project, const std::string& path);

} // namespace aq
