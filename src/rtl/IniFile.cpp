#include "rtl/IniFile.h"
