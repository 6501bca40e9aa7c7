#include "print/TStatusRequests.h"

#include "common/Seams.h"
#include "print/TDirectOutput.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QSet>
#include <atomic>
#include <mutex>

namespace {

// Long enough for a printer on a network or a cable; a silent one costs this once per run.
constexpr int kDefaultBeforeWaitMs = 300;
// Counted from the last byte the printer took, so a long print does not run into it.
constexpr int kDefaultAfterWaitMs = 2000;
std::atomic<int> g_beforeWaitMs = kDefaultBeforeWaitMs;
std::atomic<int> g_afterWaitMs = kDefaultAfterWaitMs;

// The run's memory is shared by the window and the thread that prints an issue's vouchers.
std::mutex g_mutex;
QSet<QString> g_silent;
// Paper near its end is told once per run: the roll is changed when it ends, not sooner.
bool g_warningTold = false;
QString g_pendingWarning;

const bool g_seam = RegisterSeam([] {
    g_beforeWaitMs = kDefaultBeforeWaitMs;
    g_afterWaitMs = kDefaultAfterWaitMs;
    const std::lock_guard lock(g_mutex);
    g_silent.clear();
    g_warningTold = false;
    g_pendingWarning.clear();
});

} // namespace

bool TStatusRequests::Enabled()
{
    return ReadSetting(SettingsKeys::PrnStatus);
}

TStatusReply TStatusRequests::Ask(TDirectOutput& output, const QString& target, int waitMs,
                                  Silence silence)
{
    TStatusReply reply;
    if (!output.CanAnswer() || !Enabled() || (silence == Silence::Respect && IsSilent(target)))
        return reply;
    const std::optional<PrinterStatus> status = output.AskStatus(waitMs);
    const std::lock_guard lock(g_mutex);
    if (!status) {
        g_silent.insert(target);
        reply.outcome = TStatusReply::NoAnswer;
        return reply;
    }
    g_silent.remove(target);
    reply.outcome = TStatusReply::Answered;
    reply.status = *status;
    return reply;
}

bool TStatusRequests::IsSilent(const QString& target)
{
    const std::lock_guard lock(g_mutex);
    return g_silent.contains(target);
}

int TStatusRequests::BeforeWait()
{
    return g_beforeWaitMs;
}

int TStatusRequests::AfterWait()
{
    return g_afterWaitMs;
}

void TStatusRequests::SetWaits(int beforeMs, int afterMs)
{
    g_beforeWaitMs = beforeMs < 0 ? kDefaultBeforeWaitMs : beforeMs;
    g_afterWaitMs = afterMs < 0 ? kDefaultAfterWaitMs : afterMs;
}

void TStatusRequests::NoteWarning(const PrinterStatus& status)
{
    const QString warning = PrinterWarningMessage(status);
    const std::lock_guard lock(g_mutex);
    if (warning.isEmpty() || g_warningTold)
        return;
    g_warningTold = true;
    g_pendingWarning = warning;
}

QString TStatusRequests::TakeWarning()
{
    const std::lock_guard lock(g_mutex);
    return std::exchange(g_pendingWarning, QString());
}
