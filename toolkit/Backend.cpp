/*
 * Holds the current backend as a plain pointer it does not own, and the base class's font
 * configuration and input state. CurrentBackend throws until SetCurrentBackend has been given a
 * backend, while CurrentBackendOrNull lets a caller test for one.
 */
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

Backend::~Backend() {
    if (fontConfiguration_ && releaseFontConfiguration_) releaseFontConfiguration_(fontConfiguration_);
}

void Backend::SetFontConfiguration(_FcConfig* referenced, void (*release)(_FcConfig*)) {
    // The old reference goes back through the release function stored with it, so this must
    // precede both assignments.
    if (fontConfiguration_ && releaseFontConfiguration_) releaseFontConfiguration_(fontConfiguration_);
    fontConfiguration_ = referenced;
    releaseFontConfiguration_ = release;
}

Backend::InputEvent Backend::CurrentInput() {
    if (delivering_) return input_;
    return {InputDevice::None, Now()};
}

// Saving the outer state here lets deliveries nest, provided they end in reverse order.
DeliveringInput::DeliveringInput(Backend& backend, Backend::InputDevice device, double time)
    : backend_(backend), savedDelivering_(backend.delivering_), saved_(backend.input_) {
    backend_.delivering_ = true;
    backend_.input_ = {device, time};
}

DeliveringInput::~DeliveringInput() {
    backend_.delivering_ = savedDelivering_;
    backend_.input_ = saved_;
}
