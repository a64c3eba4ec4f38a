#pragma once

#include <QCoreApplication>
#include <QString>
#include <QTest>

#include <functional>

// Moves the calling process into a network namespace of its own with only a
// loopback interface, up. Whatever a test then sends or looks up cannot leave
// the machine, and a name the hosts file does not know fails at once instead
// of asking the system's name server. Call before any thread is started.
// False, with the reason, when the system does not allow it.
bool EnterLoopbackNamespace(QString* reason);

// True once EnterLoopbackNamespace has succeeded.
bool InLoopbackNamespace();

// Runs the function in a network namespace of its own whose loopback is
// down, where a send to 127.0.0.1 is refused, then comes back. Sockets keep
// the namespace they were made in. False when the system does not allow it.
bool RunWithLoopbackDown(const std::function<void()>& function);

// A machine on the namespace's own network that never answers: a veth pair
// v0/v1 with 10.250.0.1/24 on v0, both up, and nothing at kSilentNeighbour,
// so that a request to it goes out and no reply ever comes. Linux only; call
// inside the loopback namespace. False, with the reason, when it cannot be made.
inline constexpr const char* kSilentNeighbour = "10.250.0.9";
bool AddSilentNeighbour(QString* reason);

// The address of the i-th of many machines that answer, from 127.0.1.1 on:
// loopback answers for the whole of 127/8, echo requests and TCP alike (a
// closed port's refusal is an answer too).
QByteArray AnsweringLoopbackAddress(int i);

// Whether the namespace's ping sockets admit this process's group
// (net.ipv4.ping_group_range). True once the range is as asked; a user
// namespace maps only the user's own group, so there it can open the range
// to it but not close it again. Linux only.
bool AdmitToPingSockets(bool admit);

// A test main that enters the namespace first: a user namespace can only be
// entered while the process has one thread, so before the application starts.
#define ARVALE_LOOPBACK_TEST_MAIN(TestObject)                                                      \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QString reason;                                                                            \
        const bool isolated = EnterLoopbackNamespace(&reason);                                     \
        QCoreApplication app(argc, argv);                                                          \
        if (!isolated)                                                                             \
            qWarning("running on the host's loopback: %s", qPrintable(reason));                    \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
