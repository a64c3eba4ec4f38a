#pragma once

#include <QObject>
#include <QString>

// Tells when standard output is a pipe whose last reader has gone (the end of
// `Arvale --listen | head -1`), at once rather than at the next line. Elsewhere,
// and on Windows, a failed write is the only sign.
class OutputWatch : public QObject
{
    Q_OBJECT
public:
    explicit OutputWatch(QObject* parent = nullptr);

Q_SIGNALS:
    // The system's reason, as a write would give it.
    void gone(const QString& reason);
};
