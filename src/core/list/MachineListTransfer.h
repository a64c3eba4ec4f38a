#pragma once

#include "MachineListFile.h"

#include <QByteArray>

#include <vector>

class MachineList;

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
    // column ticks it. A name the list's encoding cannot hold is a problem of
    // its line, and its record is left out.
    static ImportResult append(MachineList& list,
                               const std::vector<MachineListFile::Record>& records);

    struct ExportResult
    {
        QByteArray csv;
        int exported = 0;
        // Entries left out; a problem's line is the entry's place, from 1.
        std::vector<MachineListFile::Problem> problems;
    };
    static ExportResult exportCsv(const MachineList& list);
};
