/*
 * Hands a temporary directory to the application path override while the object lives, and reads,
 * writes and copies test files inside it. A file that fails is reported with ADD_FAILURE, which
 * fails the test but lets it run on.
 */
#include "TempAppDir.h"

#include "common/AppInfo.h"

#include <QFile>
#include <gtest/gtest.h>

TempAppDir::TempAppDir()
{
    SetAppPathOverride(m_dir.path());
    SetComputerNameOverride(QStringLiteral("caixa01"));
}

TempAppDir::~TempAppDir()
{
    SetAppPathOverride(QString());
    SetComputerNameOverride(QString());
}

QString TempAppDir::path() const { return m_dir.path() + u'/'; }

QByteArray TempAppDir::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << name.toStdString();
    return f.readAll();
}

void TempAppDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
}

void TempAppDir::copyData(const QString& dataName, const QString& name) const
{
    // QFile::copy does not overwrite, so an earlier file goes first; that there was none is no
    // error.
    QFile::remove(file(name));
    if (!QFile::copy(TestDataPath(dataName), file(name)))
        ADD_FAILURE() << "cannot copy " << dataName.toStdString();
}

QString TestDataPath(const QString& name)
{
    return QStringLiteral(FICHAS_TEST_DATA) + u'/' + name;
}
