#pragma once

#include "common/AppError.h"

// A print that failed after its printer or port was opened: some of it may be on paper,
// the voucher number included, so that number must count as used.
class TPrintInterrupted : public AppError
{
public:
    using AppError::AppError;
};
