#include "rtl/DateFormat.h"
