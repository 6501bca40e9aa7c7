#pragma once

#include "print/TPrintInterrupted.h"

// A print that went out whole but that its printer, asked right after it, did not confirm:
// out of paper, cover open, offline or silent. The voucher may be on paper, so its number
// counts as used and is never printed again by itself.
class TPrintUnconfirmed : public TPrintInterrupted
{
public:
    using TPrintInterrupted::TPrintInterrupted;
};
