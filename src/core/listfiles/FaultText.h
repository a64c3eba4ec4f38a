#pragma once

#include "MachineListFile.h"

#include <QString>

// Whose words a fault of a list file is said in. The command line's report
// keeps its English bytes under Chinese, for scripts that read it; the box is
// translated. Each keeps its own translation context, so that the two
// translations can never be changed together by mistake.
enum class FaultWords
{
    CommandLine, // context "ListCommand"
    Box          // context "ListFileActions"
};

// What the problem says, its text shown escaped and cut as a report line
// shows it. fromList: the text is the list's (the system's encoding), not the
// file's (UTF-8).
QString faultText(const MachineListFile::Problem& problem, bool fromList, FaultWords words);
