#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What a receipt printer says of itself when asked with the three real-time status requests
// (DLE EOT 1, 2 and 4): whether it is online, and what stops it or soon will.
struct PrinterStatus
{
    bool online = false;
    bool coverOpen = false;
    bool paperEnd = false;
    bool paperNearEnd = false;
    bool error = false;

    // The three requests in the order their answers come back: printer, offline cause, roll
    // paper sensor.
    static QByteArray Requests();
    // Whether byte has the fixed bits every status answer carries; anything else the printer
    // sends (flow control, automatic status) is not an answer.
    static bool IsAnswer(char byte);
    // The status the three answers give, in the order of Requests(); nullopt unless there are
    // exactly three and each is an answer.
    static std::optional<PrinterStatus> Parse(const QByteArray& answers);
};

// The operator's message for a status that must stop printing, the most useful first: paper
// end, cover open, error, offline. Empty when the printer can print.
QString PrinterStopMessage(const PrinterStatus& status);
// The warning for paper that is about to end; empty otherwise.
QString PrinterWarningMessage(const PrinterStatus& status);
// A word or two for the test page: "Pronta", "Sem papel", "Papel perto do fim", ...
QString PrinterStatusWord(const PrinterStatus& status);
// The words of the test page when the printer did not answer, or was not asked (the requests
// switched off, or a destination that cannot answer).
QString PrinterSilentWord();
QString PrinterNotAskedWord();
