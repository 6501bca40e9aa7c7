#include "common/Seams.h"

#include <vector>

namespace {
// Made on first use: seams register during static initialisation, in any order.
std::vector<SeamReset>& Resets()
{
    static std::vector<SeamReset> resets;
    return resets;
}
} // namespace

bool RegisterSeam(SeamReset reset)
{
    Resets().push_back(reset);
    return true;
}

void ResetSeams()
{
    for (const SeamReset reset : Resets())
        reset();
}
