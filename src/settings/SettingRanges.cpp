#include "settings/SettingRanges.h"

#include "common/AppError.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <optional>

namespace {

// What a stored value stands for: nothing (the reader's default), a number, or a number
// that does not fit an int at all.
struct StoredNumber
{
    bool present = false;
    int value = 0;
    bool overflow = false;
    QString text;
};

bool IsInteger(const QString& text)
{
    qsizetype i = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    return true;
}

StoredNumber ReadStored(const QString& key)
{
    StoredNumber stored;
    stored.text = ConfigRead(key).trimmed();
    bool ok = false;
    stored.value = stored.text.toInt(&ok, 10);
    if (ok) {
        stored.present = stored.value != 0;
        return stored;
    }
    stored.overflow = IsInteger(stored.text);
    stored.present = stored.overflow;
    return stored;
}

const SettingRange* Find(const QString& key)
{
    for (const SettingRange& range : SettingRanges())
        if (range.key.compare(key, Qt::CaseInsensitive) == 0)
            return &range;
    return nullptr;
}

std::optional<QString> RangeError(const SettingRange& range, const StoredNumber& stored)
{
    if (!stored.present ||
        (!stored.overflow && stored.value >= range.min && stored.value <= range.max))
        return std::nullopt;
    return QStringLiteral("A configuração %1=%2 do arquivo %3 está fora do intervalo permitido "
                          "(%4 a %5). Corrija o arquivo de configurações.")
        .arg(range.key, stored.text, QDir::toNativeSeparators(ConfigFileName()))
        .arg(range.min)
        .arg(range.max);
}

} // namespace

const QList<SettingRange>& SettingRanges()
{
    static const QList<SettingRange> ranges{
        // Characters per printed line: receipt printers have 32 to 64 columns, wide
        // printers up to 136; the program itself writes 40 or 48.
        {SettingsKeys::NumCol, 1, 255},
        // Blank lines fed before the cut. 0 reads as the default 7, so -1 is the way to
        // feed none.
        {SettingsKeys::PularLinhas, -1, 99},
        // Font size in points for the printing service.
        {SettingsKeys::TamFonte, 1, 72},
        // Written by the destination dialog: the position in its list of printers and
        // ports (-1 for none) and the kind of destination (tiWindows, tiDireta, tiCancelar).
        {SettingsKeys::PrnImpressora, -1, 999},
        {SettingsKeys::PrnTipo, 0, 2},
    };
    return ranges;
}

int GetConfigIntInRange(const QString& key, int defaultValue)
{
    const SettingRange* range = Find(key);
    Q_ASSERT_X(range, "GetConfigIntInRange", "a key without a range");
    const StoredNumber stored = ReadStored(key);
    if (range) {
        if (const std::optional<QString> error = RangeError(*range, stored))
            throw AppError(*error);
    }
    return stored.present && !stored.overflow ? stored.value : defaultValue;
}

void CheckSettingRanges()
{
    for (const SettingRange& range : SettingRanges())
        if (const std::optional<QString> error = RangeError(range, ReadStored(range.key)))
            throw AppError(*error);
}
