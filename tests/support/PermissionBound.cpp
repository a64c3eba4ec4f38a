/*
 * Takes the capabilities that override file permissions away from a thread for an object's
 * lifetime, and tells whether the process has full root. The constructor lowers them through
 * setEffective and the destructor raises them again, which works because the permitted set is left
 * alone. Both must run on the same thread.
 */
#include "PermissionBound.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

// Capabilities are per thread: these calls change the caller's alone.
bool setEffective(bool on, QString* whyNot)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) {
        *whyNot = QStringLiteral("capget: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    for (const int capability : kOverrides) {
        // Each array element holds 32 capabilities: CAP_FOWNER is 3, so bit 8 of data[0].
        const unsigned bit = 1u << (capability % 32);
        __user_cap_data_struct& d = data[capability / 32];
        // Raising is masked by the permitted set, since capset refuses effective bits outside it.
        if (on)
            d.effective |= d.permitted & bit;
        else
            d.effective &= ~bit;
    }
    if (syscall(SYS_capset, &header, data) != 0) {
        *whyNot = QStringLiteral("capset: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

PermissionBound::PermissionBound()
{
    m_valid = m_lowered = setEffective(false, &m_whyNot);
}

PermissionBound::~PermissionBound()
{
    if (m_lowered) {
        QString ignored;
        setEffective(true, &ignored);
    }
}

bool canSwitchUsers(QString* whyNot)
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // The initial namespace maps every id to itself; simplified() collapses the kernel's column
    // padding.
    const bool fullMap =
        map.open(QIODevice::ReadOnly) && map.readAll().simplified() == QByteArray("0 0 4294967295");
    if (geteuid() != 0 || !fullMap)
        *whyNot = QStringLiteral("needs root outside any user namespace");
    // The result is read from the text, so whyNot must come in empty.
    return whyNot->isEmpty();
}

#else

PermissionBound::PermissionBound() : m_whyNot(QStringLiteral("Linux only")) {}

PermissionBound::~PermissionBound() = default;

bool canSwitchUsers(QString* whyNot)
{
    *whyNot = QStringLiteral("Linux only");
    return false;
}

#endif
