#pragma once
#include <string>
#include <string_view>
#include <vector>

// The table of a material folder: one line per task set, as a therapist writes it in a text
// editor (material.tsv, tab-separated) or exports it from a spreadsheet (material.csv, comma or
// semicolon). A line holds the kind ("pary" or "kolekcje"), the level number and then the set's
// words, one per cell: two for a pair, two to six for a collection. Blank lines and lines whose
// first cell starts with '#' are skipped; empty cells (a spreadsheet pads short rows) are ignored;
// a first line that names neither a kind nor a level is the column headings (said in a note).
// A cell may be quoted as spreadsheets quote it ("..." with "" for a quote). The text is UTF-8
// (a byte order mark is skipped) or UTF-16 (a spreadsheet's "Unicode text", recognised by its byte
// order mark or its NUL bytes); a file that is neither is read as code page 1250, which is what a
// spreadsheet on a Polish system exports. Lines end with LF, CR LF or a lone CR. Letters written
// with their accents apart (Unicode's decomposed form, as a Mac or a phone saves names) are
// composed first.

struct TableCell {
    int column = 0;    // 1-based
    std::string text;  // UTF-8, trimmed, runs of blanks inside collapsed to one space
};

struct TableSet {
    int line = 0;   // 1-based line of the table
    int kind = 0;   // 0 pairs ("pary"), 1 collections ("kolekcje")
    int level = 0;  // 1-based, as written
    std::vector<TableCell> words;
    std::vector<std::string> cp1250;  // the words as the module's text, same order
};

struct TableProblem {
    int line = 0;    // 0: the table as a whole
    int column = 0;  // 0: the line as a whole
    std::string text;
};

struct MaterialTable {
    std::string fileName;                // "material.tsv" or "material.csv"
    std::vector<TableSet> sets;          // the lines that hold a sound set, in table order
    std::vector<TableProblem> problems;  // the problems found, in line order (the first thousand)
    size_t omittedProblems = 0;          // found beyond those
    std::vector<std::string> notes;      // things worth saying that are not problems
};

// Reads the table `bytes` of the file `fileName` (its extension picks tab or comma/semicolon) and
// checks it as a whole: kinds, level numbers (1 to 999, each kind's levels from 1 without a gap),
// the number of words, words code page 1250 cannot hold or that cannot name a file, a word twice
// in one set, a set that repeats an earlier one of its kind, and a kind without any set. Never
// throws on bad input.
MaterialTable ReadMaterialTable(const std::string& fileName, std::string_view bytes);

// The text with every letter and its combining accents composed into one character where Unicode
// has one (normalisation form C, through utf8proc); malformed UTF-8 is answered unchanged.
std::string ComposedUtf8(std::string_view utf8);

// "line 4, column 3 (C): " and the like, for the start of a message; "" for a whole-table problem.
std::string TablePlace(const std::string& fileName, int line, int column);

// The spreadsheet's name of a 1-based column: A..Z, AA, AB, ...
std::string ColumnLetters(int column);

// The two material files the module reads, in its line format: the level number left-aligned in
// a four-character field, then the words separated by one space; sets ordered by level, table
// order within a level; CP1250, lines ended by a line feed. [0] pairs, [1] collections.
std::vector<std::string> MaterialFiles(const std::vector<TableSet>& sets);

// The key a word is filed under in the archive: spaces become "_" (the module looks sounds up in
// that form), CP1250.
std::string EntryStem(const std::string& cp1250Word);
