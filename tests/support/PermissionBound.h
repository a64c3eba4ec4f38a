#pragma once

#include <QString>

// While it lives, the calling thread is bound by permission bits as any
// user is: the capabilities by which root passes over them (reading,
// searching, writing, changing what it does not own) are out of the thread's
// effective set, and come back when it goes. Without them to begin with (a
// user who is not root) it changes nothing. Linux only; elsewhere invalid.
class PermissionBound
{
public:
    PermissionBound();
    ~PermissionBound();
    PermissionBound(const PermissionBound&) = delete;
    PermissionBound& operator=(const PermissionBound&) = delete;

    bool isValid() const { return m_valid; }
    QString whyNot() const { return m_whyNot; }

private:
    bool m_valid = false;
    bool m_lowered = false;
    QString m_whyNot;
};

// Whether this process may run children as any user: root outside any user
// namespace (inside one, only the ids it maps exist). The reason when not.
bool canSwitchUsers(QString* whyNot);
