#include "EndRequest.h"

#include <utility>

namespace {

bool g_requested = false;

std::function<void()>& handler()
{
    static std::function<void()> h;
    return h;
}

} // namespace

namespace EndRequest {

void Request()
{
    g_requested = true;
    // A copy, so that a handler may replace itself.
    const std::function<void()> h = handler();
    if (h)
        h();
}

bool Requested()
{
    return g_requested;
}

void Reset()
{
    g_requested = false;
}

void SetHandler(std::function<void()> h)
{
    handler() = std::move(h);
}

} // namespace EndRequest
