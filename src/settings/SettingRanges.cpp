/*
 * Reads numeric settings and refuses a number outside its key's bounds by throwing AppError.
 * ReadStored turns the stored text into a StoredNumber and RangeError judges it; single reads
 * reach both through InRange, and the check of the whole table calls them directly, so the two
 * paths agree on bounds and message. Text that is no number counts as not set and is not refused.
 */
#include "settings/SettingRanges.h"

#include "common/AppError.h"
#include "settings/Settings.h"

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

// Called once toInt has failed, so true here means a whole number too large for an int:
// "99999999999" passes, while "12a", a lone sign and empty text do not.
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

StoredNumber ReadStored(const QString& key, ZeroReads zero)
{
    StoredNumber stored;
    stored.text = ConfigRead(key).trimmed();
    bool ok = false;
    stored.value = stored.text.toInt(&ok, 10);
    if (ok) {
        // With AsDefault a stored 0 counts as not set before the range is looked at, so NumCol=0
        // gives the default although its minimum is 1.
        stored.present = stored.value != 0 || zero == ZeroReads::AsValue;
        return stored;
    }
    stored.overflow = IsInteger(stored.text);
    stored.present = stored.overflow;
    return stored;
}

const SettingKey* Find(const QString& key)
{
    for (const SettingKey* known : SettingsKeys::All)
        if (known->HasRange() && known->name.compare(key, Qt::CaseInsensitive) == 0)
            return known;
    return nullptr;
}

std::optional<QString> RangeError(const SettingKey& key, const StoredNumber& stored)
{
    // The overflow flag has to be tested apart from the value, which is 0 after a failed
    // conversion and would lie within a range such as -1 to 99.
    if (!stored.present || (!stored.overflow && stored.value >= key.min && stored.value <= key.max))
        return std::nullopt;
    return QStringLiteral("A configuração %1=%2 do arquivo %3 está fora do intervalo permitido "
                          "(%4 a %5). Corrija o arquivo de configurações.")
        .arg(key.Name(), stored.text, QDir::toNativeSeparators(ConfigFileName()))
        .arg(key.min)
        .arg(key.max);
}

int InRange(const SettingKey& key, const QString& name, ZeroReads zero, int defaultValue)
{
    const StoredNumber stored = ReadStored(name, zero);
    if (const std::optional<QString> error = RangeError(key, stored))
        throw AppError(*error);
    return stored.present && !stored.overflow ? stored.value : defaultValue;
}

} // namespace

const QList<SettingRange>& SettingRanges()
{
    static const QList<SettingRange> ranges = [] {
        QList<SettingRange> list;
        for (const SettingKey* key : SettingsKeys::All)
            if (key->HasRange())
                list.append({key->Name(), key->min, key->max});
        return list;
    }();
    return ranges;
}

int GetConfigIntInRange(const QString& key, int defaultValue)
{
    const SettingKey* known = Find(key);
    Q_ASSERT_X(known, "GetConfigIntInRange", "a key without a range");
    if (!known)
        return GetConfigInt(key, defaultValue);
    // A stored 0 gives defaultValue here even for a key marked AsValue, unlike ReadSettingInRange,
    // which passes the key's own rule.
    return InRange(*known, key, ZeroReads::AsDefault, defaultValue);
}

int ReadSettingInRange(const IntKey& key)
{
    return ReadSettingInRange(key, key.numberDefault);
}

int ReadSettingInRange(const IntKey& key, int defaultValue)
{
    // The key is used directly, without Find, so keys outside SettingsKeys::All, such as
    // VelocidadeCOM1, are checked too.
    return InRange(key, key.Name(), key.zero, defaultValue);
}

void CheckSettingRanges()
{
    // The scope makes the loop judge one version of the file and spares a look at the disk per
    // key.
    const SettingsReadScope oneCheck;
    for (const SettingKey* key : SettingsKeys::All)
        if (key->HasRange())
            if (const std::optional<QString> error =
                    RangeError(*key, ReadStored(key->Name(), ZeroReads::AsDefault)))
                throw AppError(*error);
}
