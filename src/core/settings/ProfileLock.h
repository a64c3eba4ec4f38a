#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

// Makes one read-change-write of the settings file exclusive between
// processes: held from before the read to after the write, so that two
// copies ending together do not lose each other's additions.
//
// On Linux and other Unix systems it is an flock() on "<file>.lock", beside
// the file, made when needed and removed when released. The lock is taken on
// the file found at that path and then checked to be still the one there,
// else taken anew: a holder removes it while it still holds it. Where the
// folder allows no lock file (and so no temporary file either: the file is
// then written in place), the settings file itself is locked. Where neither
// can be opened, nothing can be written there, and nothing is locked.
// On Windows it is a QLockFile on "<file>.lock".
class ProfileLock
{
public:
    static constexpr std::chrono::milliseconds kWait{10000};

    ProfileLock(); // holds nothing
    // Waits up to `wait` while another process holds the lock; then throws
    // std::runtime_error "Unable to write to <full path>: locked by another process".
    explicit ProfileLock(const std::filesystem::path& file, std::chrono::milliseconds wait = kWait);
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool isHeld() const;

private:
    struct Held; // what each system holds the lock by
    std::unique_ptr<Held> m_held;
};
