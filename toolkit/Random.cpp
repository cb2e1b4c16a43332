#include "toolkit/Random.h"

namespace {
uint32_t g_state = 1;
}

void RandSeed(uint32_t seed) {
    g_state = seed;
}

uint32_t RandState() {
    return g_state;
}

int Rand() {
    // Unsigned arithmetic wraps modulo 2^32, which is the rule's modulus.
    g_state = g_state * 22695477u + 1u;
    return static_cast<int>((g_state >> 16) & 32767u);
}

int RandomInt(int n) {
    if (n <= 0) return 0;
    return Rand() % n;
}
