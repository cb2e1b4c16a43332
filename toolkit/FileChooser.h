#pragma once
#include <optional>
#include <string>
#include <vector>

// A modal dialog for choosing a folder or a file on disk. It shows the folder it looks into, a
// list of that folder's folders (ending in "/", ".." first for the one above) and files, and a
// field with the path that the default button takes; the path can also be typed there (absolute,
// relative to the folder shown, or from "~/", the home folder). A click on an item puts its path
// into the field; a double click on it, or Enter in the list, opens a folder and chooses a file.
// The dialog opens with the field's text selected, so a typed path replaces it; Down or Tab goes
// into the list.
// Entries whose names start with a dot are left out. Names are shown in CP1250, with '?' for
// what the code page cannot hold; the answer is always the name on disk (UTF-8).
//
// Choosing a folder, files are listed too (so a folder can be told by what it holds), and the
// default button takes the folder in the field. Choosing a file, the default button opens a
// folder that is in the field and takes a file. A path that does not lead to what is asked is
// said in the dialog, which stays open.
struct TFileChooser {
    enum class Kind { Folder, File };
    Kind kind = Kind::File;
    std::string caption;  // CP1250; the dialog's title
    // UTF-8: where it opens. A folder, or a file whose folder opens with the file selected; parts
    // that do not exist are dropped, and without any the home folder opens.
    std::string start;
    // Choosing a file: the files listed, as lower-case endings with their dot (".jpg"); empty:
    // every file. A typed path is taken whatever it ends with.
    std::vector<std::string> extensions;

    // Shows the dialog over the current application's forms and waits; the chosen path, or
    // nothing when it was cancelled (its button, Esc, its close box).
    std::optional<std::string> Execute() const;
};
