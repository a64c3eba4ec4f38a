#pragma once

#include <QString>

// Moves the calling process into a mount namespace of its own whose mounts
// propagate nowhere, so a test can mount over its own folders without root
// outside. The caller must already be root, in the system or in a user
// namespace (EnterLoopbackNamespace gives one). Call before any thread is
// started. False, with the reason, when the system does not allow it.
bool EnterPrivateMounts(QString* reason);

// The folder bound onto itself read-only: nothing under it can be created,
// changed or removed, whoever asks. Undo with Unmount.
bool MountReadOnly(const QString& folder, QString* reason);

// An empty tmpfs of the given size (rounded up to whole pages) over folder.
bool MountTmpfs(const QString& folder, qint64 bytes, QString* reason);

bool Unmount(const QString& folder);

// "<what> <path>: <the text of errno>", for the reasons above.
QString SystemFailure(const char* what, const QString& path = QString());
