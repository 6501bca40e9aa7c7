#pragma once

#include "common/AppInfo.h"
#include "print/TClassPrinter.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

// The program's folder for a benchmark: computer caixa01 in the Brazilian locale, with the
// settings given, and FILE.TXT never handed to a viewer.
class BenchFolder
{
public:
    explicit BenchFolder(const QByteArray& settings)
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        SetAppPathOverride(m_dir.path());
        SetComputerNameOverride(QStringLiteral("caixa01"));
        QFile ini(m_dir.filePath(QStringLiteral("Caixa01.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(settings);
        ini.close();
        TClassPrinter::SetFileOpener([](const QString&) {});
    }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
