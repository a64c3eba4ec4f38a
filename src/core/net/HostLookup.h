#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>

// The first IPv4 address of a host name, from the system's resolver through
// Qt; nothing when the name has none. With an application object the wait
// dispatches events, and `stop` is asked at each pass: once it holds, the
// lookup is left to run on and SendStopped is thrown. Each call has its own
// state, so a lookup started from an event handler while another waits does
// not disturb it.
std::optional<std::uint32_t> lookUpIPv4(const QByteArray& name, const std::function<bool()>& stop);
