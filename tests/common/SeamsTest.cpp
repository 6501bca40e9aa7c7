#include "common/Seams.h"

#include "TempAppDir.h"
#include "common/AppInfo.h"
#include "common/AtomicFile.h"
#include "common/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Seams, OneResetPutsTheRealWorldBack)
{
    TempAppDir dir;
    SetFixedClock(QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    SetAtomicFaultHook([](AtomicStep) { return true; });
    SetComputerNameOverride(QStringLiteral("outro"));
    ResetSeams();
    EXPECT_NE(ClockNow().date().year(), 2001);
    EXPECT_NO_THROW(WriteFileAtomically(dir.file("a.txt"), "x"));
    EXPECT_NE(ComputerNameCapitalized(), QStringLiteral("Outro"));
}

} // namespace
