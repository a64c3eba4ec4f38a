#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

// How a line ends: the end of the text leaves it without one.
enum class LineEnd : quint8
{
    None,
    Lf,
    Cr,
    CrLf
};

// The lines of a text, each ending at LF, CR LF or a lone CR, as every file
// the program reads has them. The next LF and the next CR are each found
// once, so a text with only one kind of line end is not searched to its end
// for the other at every line: a settings file of a million lines is read
// through here.
class LineReader
{
public:
    struct Line
    {
        qsizetype start = 0; // into the text
        qsizetype length = 0;
        LineEnd end = LineEnd::None;
    };

    // The lines of `text` from `from` on, which is a line's start.
    explicit LineReader(QByteArrayView text, qsizetype from = 0)
        : m_data(text.data()), m_pos(from), m_end(text.size())
    {}

    bool atEnd() const { return m_pos >= m_end; }
    // Where the next line starts.
    qsizetype position() const { return m_pos; }
    // The lines read so far: the number of the last one, counted from 1.
    int number() const { return m_number; }

    // Only before the end.
    Line next()
    {
        const qsizetype end = std::min(find('\n', m_nextLf), find('\r', m_nextCr));
        Line line{m_pos, end - m_pos, LineEnd::None};
        if (end == m_end) {
            m_pos = end;
        } else if (m_data[end] == '\n') {
            line.end = LineEnd::Lf;
            m_pos = end + 1;
        } else if (end + 1 < m_end && m_data[end + 1] == '\n') {
            line.end = LineEnd::CrLf;
            m_pos = end + 2;
        } else {
            line.end = LineEnd::Cr;
            m_pos = end + 1;
        }
        ++m_number;
        return line;
    }

    // The next line's text without its end; false at the end.
    bool next(QByteArrayView& text)
    {
        if (atEnd())
            return false;
        const Line line = next();
        text = QByteArrayView(m_data + line.start, line.length);
        return true;
    }

    // The bytes of the line end at `at`: 2 for CR LF, 1 for LF or a lone CR,
    // 0 where no line ends.
    static qsizetype lineEndSize(QByteArrayView text, qsizetype at)
    {
        if (at >= text.size() || (text[at] != '\r' && text[at] != '\n'))
            return 0;
        return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }

private:
    qsizetype find(char c, qsizetype& at) const
    {
        if (at < m_pos) {
            const void* found = std::memchr(m_data + m_pos, c, static_cast<size_t>(m_end - m_pos));
            at = found ? static_cast<const char*>(found) - m_data : m_end;
        }
        return at;
    }

    const char* m_data;
    qsizetype m_pos;
    qsizetype m_end;
    qsizetype m_nextLf = -1;
    qsizetype m_nextCr = -1;
    int m_number = 0;
};
