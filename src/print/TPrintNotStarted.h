#pragma once

#include "common/AppError.h"

// A print whose job could not even begin: nothing of it can be on paper, so a voucher's
// number goes back like one never printed.
class TPrintNotStarted : public AppError
{
public:
    using AppError::AppError;
};
