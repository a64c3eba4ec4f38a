#pragma once

#include <stdexcept>

// A packet that could not go out: no socket, no address for the host text,
// or a datagram the network refused. what() is the message the user sees.
class SendError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
