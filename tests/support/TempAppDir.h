#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary directory that stands in for the executable's directory, on a computer
// named "caixa01", for the length of one test.
class TempAppDir
{
public:
    TempAppDir();
    ~TempAppDir();

    QString path() const; // ends with "/"
    QString file(const QString& name) const { return path() + name; }
    QByteArray read(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    // Copies a file of tests/data into the directory.
    void copyData(const QString& dataName, const QString& name) const;

private:
    QTemporaryDir m_dir;
};

QString TestDataPath(const QString& name);
