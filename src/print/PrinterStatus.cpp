/*
 * Holds the status requests for a receipt printer, decodes the answers and puts them into words.
 * Parse relies on the answers arriving in the order of Requests(), since each byte's meaning comes
 * from its position. The message functions then rank the decoded flags, because several can be set
 * at once.
 */
#include "print/PrinterStatus.h"

namespace {

// Bits 1 and 4 set, bits 0 and 7 clear, in every answer to DLE EOT.
constexpr unsigned char kFixedMask = 0x93;
// For example, 0x1A masked with 0x93 gives 0x12 and is an answer, while the flow control byte 0x11
// gives 0x11 and is not.
constexpr unsigned char kFixedBits = 0x12;

bool Bit(unsigned char byte, int bit)
{
    return (byte >> bit) & 1;
}

} // namespace

QByteArray PrinterStatus::Requests()
{
    return QByteArray("\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9);
}

bool PrinterStatus::IsAnswer(char byte)
{
    return (static_cast<unsigned char>(byte) & kFixedMask) == kFixedBits;
}

std::optional<PrinterStatus> PrinterStatus::Parse(const QByteArray& answers)
{
    if (answers.size() != 3)
        return std::nullopt;
    for (char byte : answers)
        if (!IsAnswer(byte))
            return std::nullopt;
    const auto printer = static_cast<unsigned char>(answers[0]);
    const auto cause = static_cast<unsigned char>(answers[1]);
    const auto paper = static_cast<unsigned char>(answers[2]);
    PrinterStatus status;
    // Bit 3 means offline, hence the negation: 0x12 reads as online and 0x1A as offline.
    status.online = !Bit(printer, 3);
    status.coverOpen = Bit(cause, 2);
    status.error = Bit(cause, 6);
    // The sensor, or the printer having stopped for it: either way there is no paper.
    status.paperEnd = Bit(paper, 5) || Bit(paper, 6) || Bit(cause, 5);
    // Both paper flags can be set together, so PrinterWarningMessage also checks paperEnd.
    status.paperNearEnd = Bit(paper, 2) || Bit(paper, 3);
    return status;
}

QString PrinterStopMessage(const PrinterStatus& status)
{
    // The specific causes come before offline, since a printer stopped by one may report itself
    // offline as well, and the operator would then not learn what to mend.
    if (status.paperEnd)
        return QStringLiteral("Impressora sem papel");
    if (status.coverOpen)
        return QStringLiteral("Tampa da impressora aberta");
    if (status.error)
        return QStringLiteral("Impressora com erro");
    if (!status.online)
        return QStringLiteral("Impressora fora de linha");
    return QString();
}

QString PrinterWarningMessage(const PrinterStatus& status)
{
    return status.paperNearEnd && !status.paperEnd
               ? QStringLiteral("Papel da impressora perto do fim")
               : QString();
}

QString PrinterStatusWord(const PrinterStatus& status)
{
    // Keeps the order of PrinterStopMessage so that both name the same cause; near end comes after
    // every stop.
    if (status.paperEnd)
        return QStringLiteral("Sem papel");
    if (status.coverOpen)
        return QStringLiteral("Tampa aberta");
    if (status.error)
        return QStringLiteral("Com erro");
    if (!status.online)
        return QStringLiteral("Fora de linha");
    if (status.paperNearEnd)
        return QStringLiteral("Papel perto do fim");
    return QStringLiteral("Pronta");
}

QString PrinterSilentWord()
{
    return QStringLiteral("Sem resposta");
}

QString PrinterNotAskedWord()
{
    return QStringLiteral("Não consultada");
}
