// Feeds arbitrary bytes to the readers of the journal's dates, times and amounts. Whatever
// they accept must be a real value, and the journal's own spelling of it must read back as
// the same value.
#include "journal/JournalValues.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace JournalValues;
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));

    const Dates dates = ParseDate(text);
    if (dates.count < 0 || dates.count > 2)
        std::abort();
    for (int i = 0; i < dates.count; ++i) {
        const QDate& date = dates.candidates[size_t(i)];
        const QByteArray written = date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        const Dates again = ParseDate(written);
        if (!date.isValid() || again.count == 0 ||
            (again.candidates[0] != date && again.candidates[1] != date))
            std::abort();
    }

    if (const std::optional<TimeOfDay> time = ParseTime(text)) {
        const std::optional<TimeOfDay> again =
            ParseTime(time->time.toString(QStringLiteral("HH:mm:ss")).toLatin1());
        if (!time->time.isValid() || !again || again->time != time->time)
            std::abort();
    }

    if (const std::optional<qint64> amount = ParseAmount(text)) {
        const qint64 magnitude = *amount < 0 ? -*amount : *amount;
        const QByteArray written = QStringLiteral("%1%2,%3")
                                       .arg(*amount < 0 ? "-" : "")
                                       .arg(magnitude / 10000)
                                       .arg(magnitude % 10000, 4, 10, QLatin1Char('0'))
                                       .toLatin1();
        if (ParseAmount(written) != amount)
            std::abort();
    }
    return 0;
}
