#pragma once
#include <string>

#include "tools/tvxpack/authoring/Recording.h"

// A spoken word for a word that has no recording yet, synthesised by espeak-ng's library with its
// Polish voice. Throws std::runtime_error when the library or its Polish voice cannot be used.
// The library keeps global state, so calls from several threads are taken one at a time.
Audio SpeakPolish(const std::string& utf8Word);
