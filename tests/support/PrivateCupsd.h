#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A CUPS scheduler of the test's own: its configuration, spool and socket live in a
// temporary directory, and only this process (through CUPS_SERVER) talks to it. Nothing
// of the machine's printing setup is read or changed.
class PrivateCupsd
{
public:
    PrivateCupsd();
    ~PrivateCupsd();

    // Empty when the scheduler runs; otherwise why it could not be started.
    QString failure() const { return m_failure; }
    QString socketPath() const;
    // Runs lpadmin against this scheduler; returns its error output when it fails.
    QString lpadmin(const QStringList& arguments);

private:
    QString start();
    bool writeConfiguration();
    bool socketAccepts() const;

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_failure;
};
