#pragma once

#include "print/PrinterStatus.h"

#include <QString>

class TDirectOutput;

// What asking a printer its status came to.
struct TStatusReply
{
    enum Outcome
    {
        // The settings switch the requests off, the output cannot answer, or the printer kept
        // silent earlier in the run.
        NotAsked,
        NoAnswer,
        Answered
    };
    Outcome outcome = NotAsked;
    PrinterStatus status; // when Answered
};

// The status requests of direct mode, as the settings and the run allow them. A printer that
// does not answer (one that speaks no status, or a device that cannot be read) is asked once
// per run and from then on prints as it always did, without the wait.
class TStatusRequests
{
public:
    enum class Silence
    {
        // A printer that kept silent earlier in the run is not asked.
        Respect,
        // It is asked all the same: the operator wants to know now.
        AskAgain
    };

    // PrnStatus: on unless the settings switch it off ("Não", 0, false, no).
    static bool Enabled();
    // Asks the printer behind output, known by target (its device, address or path), while
    // Enabled(). A printer that does not answer is remembered as silent for the run; one that
    // answers is forgotten as such.
    static TStatusReply Ask(TDirectOutput& output, const QString& target, int waitMs,
                            Silence silence = Silence::Respect);
    static bool IsSilent(const QString& target);

    // How long a printer has to answer before a print or a check, and after a print's last
    // byte has reached it.
    static int BeforeWait();
    static int AfterWait();
    // Test seam: the two waits; below 0 restores the default.
    static void SetWaits(int beforeMs, int afterMs);

    // Keeps status's warning (paper near its end) for TakeWarning, the first time in the run.
    static void NoteWarning(const PrinterStatus& status);
    // The warning kept by NoteWarning, once; empty otherwise.
    static QString TakeWarning();
};
