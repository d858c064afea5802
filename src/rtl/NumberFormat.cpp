#include "rtl/NumberFormat.h"
