#pragma once

#include <QString>

#include "rtl/DateTime.h"

// Numbers and dates in the server's messages. The server writes them in its
// own fixed Spanish (Colombia) settings, not the client user's, so a message
// reads the same whichever thread or session produced it.
namespace appserver {

QString numberText(double value);       // "10", "2,5"
QString dateText(rtl::DateTime value);  // "04/08/2025"

}  // namespace appserver
