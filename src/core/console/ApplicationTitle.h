#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The application title of an executable's file name (no folder): the name
// cut before its first '.', all but its first character lower-cased
// ("MyTool.Setup.exe" -> "Mytool"). The window caption and the per-user
// settings folder both bear it.
QString applicationTitleOfName(QStringView fileName);

// The same rule for a file name in bytes, as Linux names files: read as
// UTF-8; a name in no encoding has only its ASCII letters lower-cased, every
// other byte kept.
QByteArray applicationTitleOfName(QByteArrayView fileName);

// The same for the file a path names, whichever of '/' and '\\' ends its
// folder.
QString applicationTitleOfPath(const QString& executablePath);
