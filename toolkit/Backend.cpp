#include "toolkit/Backend.h"

#include "toolkit/Exception.h"

namespace {
Backend* g_backend = nullptr;
}

Backend& CurrentBackend() {
    if (!g_backend) throw Exception("No toolkit backend is installed");
    return *g_backend;
}

Backend* CurrentBackendOrNull() {
    return g_backend;
}

void SetCurrentBackend(Backend* backend) {
    g_backend = backend;
}
