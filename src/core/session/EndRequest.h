#pragma once

#include <functional>

// The terminated mark: set by a request to end, tested when the message loop
// starts and after each pass. QCoreApplication::quit() before exec() is lost,
// so the mark is kept here.
namespace EndRequest {
void Request();
bool Requested();
void Reset();
// Called on each request, e.g. to quit a running event loop.
void SetHandler(std::function<void()> handler);
} // namespace EndRequest
