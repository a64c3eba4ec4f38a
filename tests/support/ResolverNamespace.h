#pragma once

#include <QByteArray>
#include <QString>

// EnterLoopbackNamespace, plus a mount namespace of its own in which
// /etc/resolv.conf holds resolvConf and host names are looked up in the hosts
// file and then by DNS alone (no caching daemon, no other name service), so
// every name the hosts file does not know goes to the name servers that
// resolvConf lists, inside the namespace. Nothing outside the process sees the
// change. Call before any thread is started. False, with the reason, when the
// system does not allow it: the process may then be half moved, so look no
// name up.
bool EnterResolverNamespace(const QByteArray& resolvConf, QString* reason);

// Puts another resolv.conf in place of the namespace's one; the C library
// reads it at its next lookup. Only after EnterResolverNamespace succeeded.
bool ReplaceResolvConf(const QByteArray& resolvConf, QString* reason);
