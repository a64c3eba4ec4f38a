#pragma once

#include "MachineListFile.h"

#include <QByteArray>

#include <vector>

class MachineList;
class MachineOptions;

// Machines between the list, which keeps the settings file's bytes, and list
// files, which are UTF-8.
class MachineListTransfer
{
public:
    struct ImportResult
    {
        int added = 0;
        int skipped = 0; // already in the list, or earlier in the same records
        std::vector<MachineListFile::Problem> problems;
    };
    // Appends each record whose MAC part the list does not hold yet (in any
    // case), with the check mark the record has: unticked unless a Checked
    // column ticks it, and its per-machine values. A name or value the list's
    // encoding cannot hold is a problem of its line, and its record is left out.
    static ImportResult append(MachineList& list, MachineOptions& options,
                               const std::vector<MachineListFile::Record>& records);

    struct ExportResult
    {
        QByteArray csv;
        int exported = 0;
        // Entries left out; a problem's line is the entry's place, from 1.
        std::vector<MachineListFile::Problem> problems;
    };
    // The per-machine columns only when some machine has such a value.
    static ExportResult exportCsv(const MachineList& list, const MachineOptions& options);
};
