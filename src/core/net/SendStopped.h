#pragma once

#include <exception>

// A send given up because the run is ending: nothing went out, and there is
// no failure to report.
class SendStopped : public std::exception
{
public:
    const char* what() const noexcept override { return "stopped"; }
};
