// One save's read-change-write of a settings file, as the program makes it,
// for the test of processes that save at the same moment.
//
//   settings_updater <file> <key> <hold µs> [--bound]
//       waits for a line on standard input, loads the file for update, adds
//       [MacList] <key>=added, holds for the given time, and writes it back.
//   settings_updater <file> --hold [--bound]
//       takes the lock, says "locked" on standard output, and holds it until
//       standard input closes.
//
// --bound: bound by permission bits, as any user is. Exit status 0, or 1
// with the error on standard error.
#include "PermissionBound.h"
#include "core/ini/IniFile.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: settings_updater <file> <key> <hold µs> [--bound]\n"
                             "       settings_updater <file> --hold [--bound]\n");
        return 2;
    }
    std::optional<PermissionBound> bound;
    if (std::strcmp(argv[argc - 1], "--bound") == 0) {
        bound.emplace();
        if (!bound->isValid()) {
            std::fprintf(stderr, "%s\n", qPrintable(bound->whyNot()));
            return 2;
        }
    }
    const std::filesystem::path file(argv[1]);
    char line[16];
    try {
        if (std::strcmp(argv[2], "--hold") == 0) {
            const FileLock lock(file);
            std::printf("locked\n");
            std::fflush(stdout);
            while (std::fgets(line, sizeof line, stdin)) {
            }
            return 0;
        }
        if (argc < 4 || !std::fgets(line, sizeof line, stdin)) {
            return 2;
        }
        IniFile profile(file, IniFile::ForUpdate);
        profile.writeString("MacList", QByteArray(argv[2]), "added");
        std::this_thread::sleep_for(std::chrono::microseconds(std::atol(argv[3])));
        profile.flush();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
