#pragma once

// While it lives, this process may open no descriptor numbered `most` or
// above, as under `ulimit -n most`: the soft limit is lowered, and the one
// before comes back when it goes. POSIX only; elsewhere, where no such limit
// exists, it sets nothing and is valid.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(int most);
    ~DescriptorLimit();
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
    unsigned long long m_before = 0;
    bool m_lowered = false;
};
