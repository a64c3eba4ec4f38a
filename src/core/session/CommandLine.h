#pragma once

#include <QByteArray>
#include <QList>

// True when the list holds "/EXIT" in any letter case.
bool hasExitSwitch(const QList<QByteArray>& arguments);

// True when the list holds the switch (upper case) in any letter case.
bool hasSwitch(const QList<QByteArray>& arguments, const QByteArray& upperSwitch);
