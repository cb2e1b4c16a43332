#include "store/Trail.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string LocalUser() {
    // getpwuid_r with a buffer of its own: the store may be used from more than one thread.
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return found->pw_name;
    return "uid " + std::to_string(geteuid());
}

std::string LocalHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
    return name;
}
