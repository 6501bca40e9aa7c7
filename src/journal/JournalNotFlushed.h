#pragma once

#include "common/AppError.h"

// The lines are in the journal, but their flush to disk failed.
class JournalNotFlushed : public AppError
{
public:
    using AppError::AppError;
};
