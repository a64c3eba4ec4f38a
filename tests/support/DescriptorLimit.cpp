/*
 * Lowers the process's soft descriptor limit on construction and restores it on destruction if the
 * lowering worked.
 */
#include "DescriptorLimit.h"

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

DescriptorLimit::DescriptorLimit(int most)
{
#ifdef Q_OS_WIN
    Q_UNUSED(most);
    m_valid = true;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    m_before = limit.rlim_cur;
    limit.rlim_cur = rlim_t(most);
    m_lowered = setrlimit(RLIMIT_NOFILE, &limit) == 0;
    m_valid = m_lowered;
#endif
}

DescriptorLimit::~DescriptorLimit()
{
#ifndef Q_OS_WIN
    if (!m_lowered)
        return;
    // Read again so that the hard limit is written back as it now stands.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(m_before);
    setrlimit(RLIMIT_NOFILE, &limit);
#endif
}
