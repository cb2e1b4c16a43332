#pragma once
#include <cstdint>

// The one module-wide random generator, a linear congruential rule:
//   state = state * 22695477 + 1 (mod 2^32), value = (state >> 16) & 32767.
// It starts as if seeded with 1.
void RandSeed(uint32_t seed);
uint32_t RandState();
int Rand();            // advances the state; answers 0..32767
int RandomInt(int n);  // Rand() % n for n > 0; 0 for n <= 0, without advancing the state
