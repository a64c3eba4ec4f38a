#pragma once

#include "MachineListFile.h"

#include <QByteArray>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class MachineList;
class MachineOptions;
enum class MachineOption;

// Machines between the list, which keeps the settings file's bytes, and list
// files, which are UTF-8.
class MachineListTransfer
{
public:
    // The first of a machine's own values (given as the list keeps them) that
    // the program would refuse to use, or nothing: the wake's and the status
    // rounds' rules, which this layer does not know.
    using ValueCheck = std::function<std::optional<MachineOption>(
        const std::array<QByteArray, 4>& values)>; // in the order of MachineOptions::kTargets

    struct ImportResult
    {
        int added = 0;
        int skipped = 0; // already in the list, or earlier in the same records
        std::vector<MachineListFile::Problem> problems;
    };
    // Appends each record whose MAC part the list does not hold yet (in any
    // case), with the check mark the record has: unticked unless a Checked
    // column ticks it, and its per-machine values. A name or value the list's
    // encoding cannot hold, one longer than a read of the settings file gives
    // whole, and a value the check refuses are problems of the record's line,
    // and its record is left out.
    static ImportResult append(MachineList& list, MachineOptions& options,
                               const std::vector<MachineListFile::Record>& records,
                               const ValueCheck& check = {});

    struct ExportResult
    {
        QByteArray csv;
        int exported = 0;
        bool withPasswords = false; // some machine's SecureOn password is in it
        // Entries left out; a problem's line is the entry's place, from 1.
        std::vector<MachineListFile::Problem> problems;
    };
    // The per-machine columns only when some machine has such a value. What
    // an import would not take back is left out, a problem of its entry: a
    // MAC part that is not 12 hexadecimal digits, and what append refuses.
    static ExportResult exportCsv(const MachineList& list, const MachineOptions& options,
                                  const ValueCheck& check = {});
};
