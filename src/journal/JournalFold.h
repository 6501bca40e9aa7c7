#pragma once

#include "journal/JournalEvent.h"

// What a reader makes of the events a follower reads, taken one at a time, oldest first;
// several folds may share one follower's reading.
class JournalFold
{
public:
    virtual ~JournalFold() = default;
    // A reading from the stop begins: what was taken before is to be forgotten.
    virtual void Restart() = 0;
    virtual void Take(const JournalEvent& event) = 0;
};
