#pragma once

#include "core/listfiles/MachineListTransfer.h"

#include <filesystem>

class Session;

// The session's list in and out: list files and the neighbour table. An
// import that added anything saves the settings file by the session's save
// (lock, atomic replace); every error propagates as std::runtime_error with
// the text for the user, the list unchanged when it comes before the append.
namespace ListFiles {

// The file is read whole before the list changes: one that cannot be read
// ("Unable to read <full path>: <reason>") or is no list of a kind it knows
// ("<full path> is not a list Arvale reads: <what was seen>") adds nothing. A
// pipe or a device named as the file (/dev/stdin, a FIFO) is read to its end
// as a file is. An ethers name that is an address is looked up as a
// neighbour's, waited for at most nameWaitMs. Problems come in the order of
// their lines.
MachineListTransfer::ImportResult importFile(Session& session, const std::filesystem::path& file,
                                             int nameWaitMs, bool eventPasses);
// The same for a list file's bytes read elsewhere (standard input); `source`
// names them in the error of a file that is no list.
MachineListTransfer::ImportResult importBytes(Session& session, const QByteArray& bytes,
                                              const QByteArray& source, int nameWaitMs,
                                              bool eventPasses);
// Names by reverse lookup, each waited for at most nameWaitMs; the IP
// address where there is none. Each machine's address goes into [IpList].
MachineListTransfer::ImportResult importNeighbours(Session& session, int nameWaitMs,
                                                   bool eventPasses);
// Writes the file whole, atomically; "Unable to write to <full path>: <reason>".
// Never onto the settings file or the executable, by any of their names. A
// new file that holds a password is no more readable than the settings file.
// A pipe or a device there (/dev/stdout, a FIFO) is written in place.
MachineListTransfer::ExportResult exportFile(const Session& session,
                                             const std::filesystem::path& file);
// The CSV of the list, written nowhere.
MachineListTransfer::ExportResult exportList(const Session& session);

} // namespace ListFiles
