#include "common/widgets/RealText.h"

#include "common/AppError.h"

QString FormatRealText(double value, TRealFormat, const QString&, const QLocale& locale)
{
    return locale.toString(value, 'f', 2);
}

double ParseRealText(const QString& text, const QLocale&)
{
    throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}
