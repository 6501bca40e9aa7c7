#include "print/TPrnDialogoResult.h"
