#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

// Makes one read-change-write of a file (the settings file) exclusive
// between processes: held from before the read to after the write, so that
// two copies ending together do not lose each other's additions.
//
// On Linux it is an flock() on the file written (a
// symbolic link's target), or on its folder while there is no file yet:
// nothing is made or removed beside the file, and a lock goes with the
// process that held it. The lock is checked, once had, to be still on what
// is at that path, else taken anew: a save renames a new file over the old
// one. Where neither can be opened, nothing can be written there, and
// nothing is locked.
// On Windows it is a QLockFile on "<file>.lock".
class FileLock
{
public:
    static constexpr std::chrono::milliseconds kWait{10000};

    FileLock(); // holds nothing
    // Waits up to `wait` while another process holds the lock; then throws
    // std::runtime_error "Unable to write to <full path of the file
    // written>: locked by another process".
    explicit FileLock(const std::filesystem::path& file, std::chrono::milliseconds wait = kWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const;

private:
    struct Held; // what each system holds the lock by
    std::unique_ptr<Held> m_held;
};
