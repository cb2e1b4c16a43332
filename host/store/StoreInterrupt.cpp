/*
 * Keeps the flag as the counter of an event descriptor: raising adds one, and testing polls with
 * no timeout and takes nothing, so the flag stays up for every waiter until it is cleared.
 */
#include "store/StoreInterrupt.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "store/Store.h"

StoreInterrupt::StoreInterrupt() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0) throw StoreError(std::string("cannot make an event descriptor: ") + std::strerror(errno));
}

StoreInterrupt::~StoreInterrupt() {
    close(fd_);
}

void StoreInterrupt::Raise() {
    const uint64_t one = 1;
    // A full counter is raised already; nothing else can go wrong with an event descriptor.
    [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
}

void StoreInterrupt::Clear() {
    uint64_t count = 0;
    // One read takes the whole count, so a single Clear undoes several raises.
    [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
}

bool StoreInterrupt::Raised() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}
