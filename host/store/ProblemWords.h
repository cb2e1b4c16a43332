#pragma once
// Why the store failed, in the window's words (Polish, UTF-8), so that a message the therapist
// reads is in one language: the store's errors carry their kind (StoreProblem) beside their
// English text, which the command line prints.
#include <exception>
#include <string>

// "dysk jest pełny; trzeba zwolnić na nim miejsce", ... for a StoreError of a known kind or one
// that could not reach its server; for any other failure, its own text.
std::string ReasonWords(const std::exception& e);
