#include "m68k_internal.h"

void m68k_register_arith() {}
